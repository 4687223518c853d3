/*
 * Keeps the list of live objects through which controls find and count them. Construction assigns
 * a serial, Publish enters the finished object, and destruction removes it, all under one mutex.
 * Lookups take their strong references under that mutex too.
 */
#include "object_base.h"

#include "winrt_strings.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace wgc::standin {
namespace {

struct LiveObjectList {
    std::mutex mutex;
    std::vector<ObjectBase*> objects;
    std::uint32_t nextSerial = 1;
};

// Never destroyed: threads of the stand-in may still use it while the process exits.
LiveObjectList& List() {
    static LiveObjectList* list = new LiveObjectList;
    return *list;
}

}  // namespace

ObjectBase::ObjectBase(Kind kind) : kind_(kind) {
    std::lock_guard lock(List().mutex);
    serial_ = List().nextSerial++;
}

ObjectBase::~ObjectBase() {
    // An object whose derived constructor threw was never published; searching for it would yield
    // end(), which must not be erased.
    if (!published_) return;
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    list.objects.erase(std::find(list.objects.begin(), list.objects.end(), this));
}

void Publish(ObjectBase& object) {
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    list.objects.push_back(&object);
    object.published_ = true;
}

ObjectBase* TakeNewestLive(Kind kind) {
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    for (auto it = list.objects.rbegin(); it != list.objects.rend(); ++it) {
        // An object whose count has reached 0 may still be listed, but its destructor waits for
        // this mutex, so it can be examined; TryAddStrong then refuses it and the search moves on
        // to an older one.
        if ((*it)->kind() == kind && (*it)->lifetime()->TryAddStrong()) return *it;
    }
    return nullptr;
}

std::vector<ObjectBase*> TakeAllLive(Kind kind) {
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    std::vector<ObjectBase*> taken;
    for (ObjectBase* object : list.objects) {
        if (object->kind() == kind && object->lifetime()->TryAddStrong()) taken.push_back(object);
    }
    return taken;
}

int LiveObjects(Kind kind) {
    // Strings are not ObjectBase objects and have their own count.
    if (kind == Kind::String) return LiveStrings();
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    return static_cast<int>(
        std::count_if(list.objects.begin(), list.objects.end(), [&](ObjectBase* o) { return o->kind() == kind; }));
}

int ClosedObjects(Kind kind) {
    LiveObjectList& list = List();
    std::lock_guard lock(list.mutex);
    return static_cast<int>(std::count_if(list.objects.begin(), list.objects.end(),
                                          [&](ObjectBase* o) { return o->kind() == kind && o->closed(); }));
}

}  // namespace wgc::standin
