// The support probe of the stand-in build, through the exported function alone.
#include "journal_reading.h"
#include "library_api.h"
#include "standin_controls.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace wgc::test {
namespace {

using standin::Kind;

class SupportProbe : public ::testing::Test {
protected:
    void SetUp() override { standin::Reset(); }
    // Checks after each test, including those where a step was made to fail, that the probe
    // released its factories and strings.
    void TearDown() override {
        EXPECT_EQ(standin::LiveObjects(Kind::ActivationFactory), 0);
        EXPECT_EQ(standin::LiveObjects(Kind::String), 0);
    }

    LibraryApi api{L"libvorla-wgc-standin.dll"};
};

// Runs first in the program: once the process has a multithreaded apartment,
// every thread without an apartment of its own belongs to it.
TEST_F(SupportProbe, HostThreadWithoutApartmentJoinsTheMtaOnceAndRetries) {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // The test means nothing on a thread that already has an apartment, so it stops here if
    // another test or the host has set one up.
    ASSERT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);

    EXPECT_TRUE(api.isSupported());

    const auto journal = standin::Journal();
    // The first activation finds no apartment, the process then gets its multithreaded one, and
    // the second activation succeeds and leads to the contract question.
    EXPECT_EQ(StepsOf(journal), (std::vector<Step>{Step::ActivateApiInformation, Step::CoIncrementMTAUsage,
                                                   Step::ActivateApiInformation, Step::IsApiContractPresent}))
        << Describe(journal);
    // Guards the indexing of the entries below.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].result, CO_E_NOTINITIALIZED);
    EXPECT_EQ(journal[0].args, "Windows.Foundation.Metadata.ApiInformation");
    EXPECT_EQ(journal[2].result, S_OK);
    EXPECT_EQ(journal[3].args, "Windows.Foundation.UniversalApiContract major=8");
    // Each step ran on the calling thread, so the probe used no helper thread.
    EXPECT_EQ(EntriesOn(journal, GetCurrentThreadId()).size(), journal.size());
    ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
    EXPECT_EQ(type, APTTYPE_MTA);

    // The apartment outlasts the first probe, so a second one activates straight away and must not
    // join again.
    standin::ClearJournal();
    EXPECT_TRUE(api.isSupported());
    EXPECT_EQ(CountOf(standin::Journal(), Step::CoIncrementMTAUsage), 0);
}

TEST_F(SupportProbe, TrueFromContractEightOn) {
    struct Case {
        int contractVersion;
        bool supported;
    };
    // 7 and 8 lie on either side of the limit, 0 and 19 far from it. The same library object
    // answers all five, so an answer remembered from an earlier call would fail here.
    for (const Case& c : {Case{0, false}, Case{7, false}, Case{8, true}, Case{9, true}, Case{19, true}}) {
        standin::SetContractVersion(c.contractVersion);
        EXPECT_EQ(api.isSupported(), c.supported) << "contract version " << c.contractVersion;
    }
}

TEST_F(SupportProbe, FalseWhenActivationOrTheCallFails) {
    struct Case {
        const char* name;
        void (*arrange)();
        // The exact number of tries the probe may make: two activations only when a join succeeded
        // between them, and a join only after CO_E_NOTINITIALIZED.
        int activations;
        int mtaJoins;
    };
    const Case cases[] = {
        {"activation fails", [] { standin::FailStep(Step::ActivateApiInformation, REGDB_E_CLASSNOTREG); }, 1, 0},
        {"activation gives no factory", [] { standin::SucceedWithoutObject(Step::ActivateApiInformation); }, 1, 0},
        {"the call fails", [] { standin::FailStep(Step::IsApiContractPresent, E_ACCESSDENIED); }, 1, 0},
        {"joining the MTA fails",
         [] {
             // A failure set this way lasts for later calls of the step too, as the last case
             // shows: one setting makes both of its activations fail.
             standin::FailStep(Step::ActivateApiInformation, CO_E_NOTINITIALIZED);
             standin::FailStep(Step::CoIncrementMTAUsage, E_OUTOFMEMORY);
         },
         1, 1},
        {"the retry finds no apartment either",
         [] { standin::FailStep(Step::ActivateApiInformation, CO_E_NOTINITIALIZED); }, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the failures of the case before, which would otherwise add to this one's.
        standin::Reset();
        c.arrange();
        EXPECT_FALSE(api.isSupported());
        const auto journal = standin::Journal();
        EXPECT_EQ(CountOf(journal, Step::ActivateApiInformation), c.activations) << Describe(journal);
        EXPECT_EQ(CountOf(journal, Step::CoIncrementMTAUsage), c.mtaJoins);
    }
    // The counter-check: with no failure arranged the same library object answers true, so the
    // failures above left nothing behind.
    standin::Reset();
    EXPECT_TRUE(api.isSupported());
}

}  // namespace
}  // namespace wgc::test
