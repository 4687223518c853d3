#pragma once

#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace wgc {

// Holds one reference to a COM or Windows Runtime interface. put() releases what
// is held before the pointer is handed out, so a failed creation leaves it empty.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        if (this != &other) {
            ComPtr copy(other);
            swap(copy);
        }
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }

    // Takes a reference of its own to a borrowed pointer.
    static ComPtr Borrow(T* ptr) noexcept {
        ComPtr result;
        result.ptr_ = ptr;
        result.AddRefHeld();
        return result;
    }
    // Takes over a reference that the caller already owns.
    static ComPtr Adopt(T* ptr) noexcept {
        ComPtr result;
        result.ptr_ = ptr;
        return result;
    }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    T** put() noexcept {
        reset();
        return &ptr_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    T* detach() noexcept { return std::exchange(ptr_, nullptr); }
    void reset() noexcept {
        if (T* old = std::exchange(ptr_, nullptr)) old->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        if (!ptr_) {
            out.reset();
            return E_POINTER;
        }
        return ptr_->QueryInterface(__uuidof(U), out.put_void());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.ptr_ == b.ptr_; }

private:
    void AddRefHeld() noexcept {
        if (ptr_) ptr_->AddRef();
    }

    T* ptr_ = nullptr;
};

}  // namespace wgc
