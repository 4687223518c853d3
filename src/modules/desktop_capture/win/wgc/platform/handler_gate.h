#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace wgc {

// The one way from an event delegate to its target. The platform may still be
// running a handler on one of its threads while the target is being destroyed;
// Close() shuts the gate and waits for calls in progress, after which no call
// reaches the target.
template <class Target>
class HandlerGate {
public:
    explicit HandlerGate(Target* target) noexcept : target_(target) {}

    // Calls fn(target) unless the gate is closed. Exceptions pass through.
    template <class Fn>
    void Call(Fn&& fn) {
        Target* target;
        {
            std::lock_guard lock(mutex_);
            target = target_;
            if (!target) return;
            ++callsInProgress_;
        }
        struct Leave {
            HandlerGate* gate;
            ~Leave() {
                std::lock_guard lock(gate->mutex_);
                if (--gate->callsInProgress_ == 0) gate->idle_.notify_all();
            }
        } leave{this};
        fn(*target);
    }

    void Close() noexcept {
        std::unique_lock lock(mutex_);
        target_ = nullptr;
        idle_.wait(lock, [this] { return callsInProgress_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    Target* target_;
    int callsInProgress_ = 0;
};

}  // namespace wgc
