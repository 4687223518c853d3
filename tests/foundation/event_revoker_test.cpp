/*
 * Checks that a registration made by RegisterHandler and held by an EventRevoker is removed from
 * its source once, and is left alone when the source no longer resolves. FakeEvent numbers its
 * tokens from 1 and writes registrations and removals into the source's SourceState, which the
 * tests compare afterwards. The revoker's way back to the source is the weak reference from
 * FakeSource, which shares that state, so clearing alive makes it resolve to null.
 */
#include "event_revoker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wgc::test {
namespace {

// An event source with weak references: its registrations and removals are recorded,
// and a weak reference stops resolving once the source is gone.
struct IFakeSource : IInspectable {};

// Shared by the source and the weak references it hands out, so a flag set by a test takes effect
// in references that already exist.
struct SourceState {
    bool alive = true;
    bool refuseWeakReference = false;
    std::int64_t nextToken = 1;
    std::vector<std::int64_t> registered;
    std::vector<std::int64_t> removed;
};

class FakeWeakReference final : public abi::IWeakReference {
public:
    FakeWeakReference(IFakeSource* source, std::shared_ptr<SourceState> state) : source_(source), state_(state) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count starts at 1 for the caller of GetWeakReference, who therefore releases without
        // a prior AddRef; the last Release deletes the object.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Resolve(REFIID, IInspectable** object) override {
        *object = state_->alive ? source_ : nullptr;
        // A source that is gone gives S_OK with a null object, so the caller has to test the
        // pointer and not just the result.
        if (*object) (*object)->AddRef();
        return S_OK;
    }

private:
    ULONG references_ = 1;
    IFakeSource* source_;
    std::shared_ptr<SourceState> state_;
};

class FakeSource final : public IFakeSource, public abi::IWeakReferenceSource {
public:
    std::shared_ptr<SourceState> state = std::make_shared<SourceState>();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // With refuseWeakReference set, a registration can succeed in Add and still fail
        // afterwards.
        if (iid == __uuidof(abi::IWeakReferenceSource) && !state->refuseWeakReference) {
            *object = static_cast<abi::IWeakReferenceSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The sources live on the tests' stacks, so the counts are constants and no Release may delete
    // the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWeakReference(abi::IWeakReference** reference) override {
        *reference = new FakeWeakReference(this, state);
        return S_OK;
    }
};

struct FakeEvent {
    using Source = IFakeSource;
    using Handler = IUnknown;
    static HRESULT Add(Source* source, Handler*, EventRegistrationToken* token) {
        SourceState& state = *static_cast<FakeSource*>(source)->state;
        token->value = state.nextToken++;
        state.registered.push_back(token->value);
        return S_OK;
    }
    static HRESULT Remove(Source* source, EventRegistrationToken token) {
        static_cast<FakeSource*>(source)->state->removed.push_back(token.value);
        return E_FAIL;  // the revoker ignores the removal's result
    }
};

using Tokens = std::vector<std::int64_t>;

TEST(EventRevoker, RevokesOnceAndIsEmptyAfterwards) {
    FakeSource source;
    EventRevoker<FakeEvent> revoker;
    EXPECT_TRUE(revoker.empty());
    revoker.Store(RegisterHandler<FakeEvent>(&source, nullptr));
    EXPECT_FALSE(revoker.empty());
    revoker.Revoke();
    // A second removal would make the list {1, 1}.
    revoker.Revoke();
    EXPECT_TRUE(revoker.empty());
    EXPECT_EQ(source.state->removed, Tokens{1});
}

TEST(EventRevoker, RemovesNothingWhenTheSourceIsGone) {
    FakeSource source;
    EventRevoker<FakeEvent> revoker;
    revoker.Store(RegisterHandler<FakeEvent>(&source, nullptr));
    // The object itself still exists, so a removal that reached it by another way would show in
    // the list.
    source.state->alive = false;
    revoker.Revoke();
    EXPECT_TRUE(revoker.empty());
    EXPECT_TRUE(source.state->removed.empty());
}

TEST(EventRevoker, DestructionRevokes) {
    FakeSource source;
    {
        EventRevoker<FakeEvent> revoker;
        revoker.Store(RegisterHandler<FakeEvent>(&source, nullptr));
    }
    EXPECT_EQ(source.state->removed, Tokens{1});
}

TEST(EventRevoker, SecondRegistrationReplacesAndRevokesTheFirst) {
    FakeSource source;
    EventRevoker<FakeEvent> revoker;
    revoker.Store(RegisterHandler<FakeEvent>(&source, nullptr));
    revoker.Store(RegisterHandler<FakeEvent>(&source, nullptr));
    // The second Store has removed token 1, while token 2 stays registered until Revoke.
    EXPECT_EQ(source.state->removed, Tokens{1});
    revoker.Revoke();
    EXPECT_EQ(source.state->removed, (Tokens{1, 2}));
}

TEST(EventRevoker, RegistrationWithoutWeakReferenceIsUndone) {
    FakeSource source;
    source.state->refuseWeakReference = true;
    // Add has already given out token 1 when the weak reference is refused. The caller gets
    // nothing to revoke with, so RegisterHandler must remove the token before it throws.
    EXPECT_THROW(RegisterHandler<FakeEvent>(&source, nullptr), HResultError);
    EXPECT_EQ(source.state->registered, Tokens{1});
    EXPECT_EQ(source.state->removed, Tokens{1});
}

}  // namespace
}  // namespace wgc::test

// Stands at global scope because the macro specialises a template declared there.
__CRT_UUID_DECL(wgc::test::IFakeSource, 0x6b1f3a0e, 0x2d4c, 0x4f1e, 0x9a, 0x61, 0x0c, 0x3e, 0x5b, 0x77, 0x18, 0x42)
