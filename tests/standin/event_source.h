#pragma once

#include "com_ptr.h"
#include "control_state.h"

#include <eventtoken.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace wgc::standin {

// The handlers of one event of one object. Handlers are called without the list's
// lock held, so that a handler may remove itself or others while it runs.
template <class Handler>
class EventSource {
public:
    explicit EventSource(Event event) noexcept : event_(event) {}
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    HRESULT Add(Handler* handler, EventRegistrationToken* token) noexcept {
        if (!handler || !token) return E_INVALIDARG;
        try {
            std::lock_guard lock(mutex_);
            handlers_.emplace_back(nextToken_, ComPtr<Handler>::Borrow(handler));
            token->value = nextToken_++;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        CountRegistration(event_, +1);
        return S_OK;
    }

    // An unknown token is no error: it may have been removed already.
    void Remove(EventRegistrationToken token) noexcept {
        ComPtr<Handler> removed;
        {
            std::lock_guard lock(mutex_);
            for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
                if (it->first == token.value) {
                    removed = std::move(it->second);
                    handlers_.erase(it);
                    break;
                }
            }
        }
        if (removed) CountRegistration(event_, -1);
    }

    std::vector<ComPtr<Handler>> Handlers() const {
        std::lock_guard lock(mutex_);
        std::vector<ComPtr<Handler>> handlers;
        for (const auto& entry : handlers_) handlers.push_back(entry.second);
        return handlers;
    }

private:
    Event event_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::int64_t, ComPtr<Handler>>> handlers_;
    std::int64_t nextToken_ = 1;
};

// Invokes, one after the other on the calling thread, the handlers registered when
// the raise begins, for as long as keepGoing() answers true.
template <class Handler, class Sender, class KeepGoing>
void Raise(const EventSource<Handler>& source, Step step, Sender* sender, std::uint32_t senderSerial,
           KeepGoing keepGoing) {
    for (const ComPtr<Handler>& handler : source.Handlers()) {
        if (!keepGoing()) return;
        Call call(step, {}, senderSerial);
        call.Return(handler->Invoke(sender, nullptr));
    }
}

}  // namespace wgc::standin
