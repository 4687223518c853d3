/*
 * Follows the reference count of a CountedObject through each way a ComPtr can gain, share, pass
 * on or drop a reference.
 */
#include "com_ptr.h"
#include "counted_object.h"

#include <gtest/gtest.h>

namespace wgc::test {
namespace {

TEST(ComPtr, HoldsExactlyOneReference) {
    CountedObject object;
    {
        // Adopt takes over the reference already made, while Borrow adds its own, which gives 2.
        auto adopted = ComPtr<IUnknown>::Adopt(object.NewReference());
        auto borrowed = ComPtr<IUnknown>::Borrow(&object);
        EXPECT_EQ(object.references(), 2);
        ComPtr<IUnknown> copy = borrowed;
        EXPECT_EQ(object.references(), 3);
        ComPtr<IUnknown> moved = std::move(copy);
        EXPECT_EQ(object.references(), 3);
        EXPECT_FALSE(copy);
        // The first assignment adds a reference, making 4; assigning a pointer to itself must
        // leave that unchanged.
        copy = moved;
        copy = copy;
        EXPECT_EQ(object.references(), 4);
    }
    EXPECT_EQ(object.references(), 0);
}

TEST(ComPtr, PutReleasesWhatWasHeldBeforeHandingOutTheSlot) {
    CountedObject first;
    CountedObject second;
    auto pointer = ComPtr<IUnknown>::Adopt(first.NewReference());
    IUnknown** slot = pointer.put();
    // The old reference must go first, since writing to the slot would otherwise lose it.
    EXPECT_EQ(first.references(), 0);
    EXPECT_EQ(*slot, nullptr);
    *slot = second.NewReference();
    pointer.reset();
    EXPECT_EQ(second.references(), 0);
}

TEST(ComPtr, AsQueriesAndReportsFailure) {
    CountedObject object;
    auto pointer = ComPtr<IUnknown>::Adopt(object.NewReference());
    ComPtr<IUnknown> same;
    EXPECT_EQ(pointer.As(same), S_OK);
    EXPECT_EQ(object.references(), 2);
    ComPtr<IAgileObject> other;
    EXPECT_EQ(pointer.As(other), E_NOINTERFACE);
    EXPECT_FALSE(other);
    ComPtr<IUnknown> empty;
    EXPECT_EQ(empty.As(same), E_POINTER);
    // A failed query also empties its target, which drops the count from 2 to 1.
    EXPECT_FALSE(same);
    EXPECT_EQ(object.references(), 1);
}

}  // namespace
}  // namespace wgc::test
