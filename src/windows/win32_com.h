// Hand-written COM completion and event handlers (mingw has no WRL): a handler interface `I`
// whose Invoke forwards to a function object. Exceptions never cross back into the runtime.
#pragma once
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>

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

// A new handler (reference count 1) for interface `I`; the caller releases it after passing it.
template <class I, class F>
I* make_handler(F fn) {
    return new ComHandler<I, decltype(&I::Invoke)>(std::move(fn));
}

// Owns one COM reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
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

// Asks `from` for interface `I`; empty when it has none (an older runtime, for example).
template <class I, class From>
bool query(From* from, ComPtr<I>& out) {
    return SUCCEEDED(from->QueryInterface(iid_of<I>(), reinterpret_cast<void**>(out.put()))) && out;
}

}  // namespace tarrowin
