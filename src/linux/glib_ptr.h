// Ownership for GLib: one owning pointer for GObjects, and C-callback state that is owned by
// the GLib object or source it belongs to, freed by its own type's destructor.
#pragma once
#include <glib-object.h>

#include <memory>

namespace tarrowin {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
// Holds one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller was given (a "transfer full" result).
template <class T>
[[nodiscard]] GObjectPtr<T> adopt_object(T* object) {
    return GObjectPtr<T>(object);
}

// Owners for GLib's plain allocations and boxed values: a string or array from g_malloc, an
// error, bytes, a parsed URI.
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
template <class T = gchar>
using GFreePtr = std::unique_ptr<T, GFree>;
struct GErrorFree {
    void operator()(GError* e) const {
        if (e) g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct GBytesUnref {
    void operator()(GBytes* b) const {
        if (b) g_bytes_unref(b);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
struct GUriUnref {
    void operator()(GUri* u) const {
        if (u) g_uri_unref(u);
    }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

// A GError out-parameter that owns what the call left in it.
class GErrorOut {
public:
    GErrorOut() = default;
    ~GErrorOut() { GErrorFree{}(error_); }
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    [[nodiscard]] GError** out() { return &error_; }
    [[nodiscard]] const GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

template <class T>
void delete_owned(gpointer data) {
    delete static_cast<T*>(data);
}

// Connects `handler` to `signal` of `instance` with `state` as its data; the state lives as
// long as the connection.
template <class T>
gulong connect_owned(gpointer instance, const char* signal, GCallback handler, std::unique_ptr<T> state) {
    return g_signal_connect_data(
        instance, signal, handler, state.release(), +[](gpointer data, GClosure*) { delete_owned<T>(data); },
        GConnectFlags{});
}

// Attaches `state` to `object` under `key`; it lives as long as the object.
template <class T>
T* set_owned_data(GObject* object, const char* key, std::unique_ptr<T> state) {
    T* raw = state.get();
    g_object_set_data_full(object, key, state.release(), delete_owned<T>);
    return raw;
}

// Runs `run` with `state` once from the main loop at `priority`; the state is freed after.
template <class T>
void run_once_idle(std::unique_ptr<T> state, void (*run)(T&), gint priority = G_PRIORITY_DEFAULT_IDLE) {
    struct Job {
        std::unique_ptr<T> state;
        void (*run)(T&);
    };
    g_idle_add_full(
        priority,
        +[](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            job->run(*job->state);
            return G_SOURCE_REMOVE;
        },
        new Job{std::move(state), run}, delete_owned<Job>);
}

}  // namespace tarrowin
