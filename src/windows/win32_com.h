// Hand-written COM completion and event handlers (mingw has no WRL): a handler interface `I`
// whose Invoke forwards to a function object. Exceptions never cross back into the runtime.
#pragma once
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "diag/diagnostics.h"
#include "windows/wv2_sdk.h"

namespace tarrowin {

template <class I, class Sig>
class ComHandler;

template <class I, class... A>
class ComHandler<I, HRESULT (STDMETHODCALLTYPE I::*)(A...)> final : public I {
public:
    explicit ComHandler(std::function<HRESULT(A...)> fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == iid_of<I>() || riid == iid_of<IUnknown>()) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A... args) override {
        try {
            return fn_(args...);
        } catch (const std::exception& e) {
            internal_error(e.what());
        } catch (...) {
            internal_error("unknown exception in a WebView2 handler");
        }
        return E_FAIL;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::function<HRESULT(A...)> fn_;
};

// Owns one COM reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    // Takes over a reference the caller owns (a new object's first one).
    [[nodiscard]] static ComPtr adopt(T* p) {
        ComPtr out;
        out.p_ = p;
        return out;
    }
    // Takes a reference of its own to an object someone else holds (a handler's argument).
    [[nodiscard]] static ComPtr retain(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() {
        reset();
        return &p_;
    }
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A new handler for interface `I`, its one reference owned by the result.
template <class I, class F>
[[nodiscard]] ComPtr<I> make_handler(F fn) {
    return ComPtr<I>::adopt(new ComHandler<I, decltype(&I::Invoke)>(std::move(fn)));
}

// Asks `from` for interface `I`; empty when it has none (an older runtime, for example).
template <class I, class From>
bool query(From* from, ComPtr<I>& out) {
    return SUCCEEDED(from->QueryInterface(iid_of<I>(), reinterpret_cast<void**>(out.put()))) && out;
}

}  // namespace tarrowin
