// Owns one kernel handle (a file, a thread); INVALID_HANDLE_VALUE and null both mean none.
#pragma once
#include <windows.h>

#include <utility>

namespace tarrowin {

class Win32Handle {
public:
    explicit Win32Handle(HANDLE h) : h_(h) {}
    ~Win32Handle() {
        if (ok()) CloseHandle(h_);
    }
    Win32Handle(Win32Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    Win32Handle& operator=(Win32Handle&& other) noexcept {
        if (this != &other) {
            if (ok()) CloseHandle(h_);
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Closes now, for a close whose result counts.
    [[nodiscard]] bool close() { return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE h_;
};

}  // namespace tarrowin
