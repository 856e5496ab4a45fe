// A stand-in for the WebView2 runtime's loader library, for tests on machines without the
// runtime. Built as WebView2Loader.dll against the SDK's own header, it implements the real
// interfaces (through their C vtables, so only the methods the adapter may call need bodies)
// and holds the adapter to what the real runtime demands:
// - an environment is created only on a thread inside a single-threaded COM apartment
//   (CO_E_NOTINITIALIZED without one, RPC_E_CHANGED_MODE in a multi-threaded one);
// - every object answers only on that thread (RPC_E_WRONG_THREAD elsewhere), and every
//   completion and event handler is called on it, later, from its message queue;
// - a call the adapter makes that the stand-in does not implement is recorded, as is any
//   call a test asked to fail, so tests see both.
// Tests drive it through the StandIn_* exports at the end.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "windows/win32_text.h"

using tarrowin::to_utf8;
using tarrowin::to_wide;

namespace {

nlohmann::json g_record = nlohmann::json::object();  // what the adapter asked for
std::map<std::string, HRESULT> g_failures;           // calls a test made fail
DWORD g_thread = 0;                                  // the runtime's (creating) thread
HWND g_queue = nullptr;                              // its message-only window
std::deque<std::function<void()>> g_jobs;

constexpr UINT kRunJob = WM_APP + 0x57;

void note(const char* list, const std::string& what) { g_record[list].push_back(what); }

// Work the real runtime does later, on the creating thread, from that thread's message loop.
void later(std::function<void()> job) {
    g_jobs.push_back(std::move(job));
    PostMessageW(g_queue, kRunJob, 0, 0);
}

LRESULT CALLBACK queue_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunJob && !g_jobs.empty()) {
        auto job = std::move(g_jobs.front());
        g_jobs.pop_front();
        job();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// --- objects ------------------------------------------------------------------------------
// Every object starts with its C vtable pointer, as a COM object does; the rest is ours.
struct Base {
    const void* vtbl = nullptr;
    std::atomic<ULONG> refs{1};
    const char* name = "";
    std::vector<const IID*> iids;
    void (*destroy)(Base*) = nullptr;
};

template <class T>
T* self(void* This) {
    return static_cast<T*>(static_cast<Base*>(This));
}

HRESULT STDMETHODCALLTYPE base_query(Base* This, REFIID riid, void** out) {
    bool ours = riid == IID_IUnknown;
    for (const IID* iid : This->iids) ours = ours || riid == *iid;
    *out = ours ? This : nullptr;
    if (!ours) return E_NOINTERFACE;
    ++This->refs;
    return S_OK;
}
ULONG STDMETHODCALLTYPE base_add_ref(Base* This) { return ++This->refs; }
ULONG STDMETHODCALLTYPE base_release(Base* This) {
    const ULONG n = --This->refs;
    if (!n) {
        // The runtime's objects live in the host's apartment: the last reference must go while
        // that apartment is still there.
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        note(SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? "released" : "releasedOutsideApartment",
             This->name);
        This->destroy(This);
    }
    return n;
}

// Slot N of any vtable that has no body here. On x64 every method shares one calling
// convention and the caller cleans up, so one shape serves every signature.
template <std::size_t N>
HRESULT STDMETHODCALLTYPE unimplemented(Base* This) {
    note("unimplemented", std::string(This->name) + " slot " + std::to_string(N));
    return E_NOTIMPL;
}
template <std::size_t... N>
std::array<void*, sizeof...(N)> stub_slots(std::index_sequence<N...>) {
    return {reinterpret_cast<void*>(&unimplemented<N>)...};
}

// A vtable whose every method is unimplemented but IUnknown's; `fill` sets the real bodies.
template <class Vtbl, class Fill>
const Vtbl* make_vtable(Fill fill) {
    constexpr std::size_t n = sizeof(Vtbl) / sizeof(void*);
    static_assert(n * sizeof(void*) == sizeof(Vtbl));
    static const auto stubs = stub_slots(std::make_index_sequence<n>{});
    auto* v = new Vtbl;
    auto** slots = reinterpret_cast<void**>(v);
    for (std::size_t i = 0; i < n; ++i) slots[i] = stubs[i];
    slots[0] = reinterpret_cast<void*>(&base_query);
    slots[1] = reinterpret_cast<void*>(&base_add_ref);
    slots[2] = reinterpret_cast<void*>(&base_release);
    fill(*v);
    return v;
}

template <class T>
T* make(const char* name, const void* vtbl, std::vector<const IID*> iids) {
    auto* t = new T;
    t->vtbl = vtbl;
    t->name = name;
    t->iids = std::move(iids);
    t->destroy = [](Base* b) { delete static_cast<T*>(b); };
    return t;
}

template <class I>
ULONG release(I* p) {
    return p ? reinterpret_cast<IUnknown*>(p)->lpVtbl->Release(reinterpret_cast<IUnknown*>(p)) : 0;
}
template <class I>
void add_ref(I* p) {
    reinterpret_cast<IUnknown*>(p)->lpVtbl->AddRef(reinterpret_cast<IUnknown*>(p));
}

// What the real runtime refuses of any call, and the failures a test asked for.
bool g_closed = false;  // the controller was closed: every later call fails
HRESULT refusal(const char* call, bool of_closed_view = true) {
    if (GetCurrentThreadId() != g_thread) {
        note("wrongThread", call);
        return RPC_E_WRONG_THREAD;
    }
    if (g_closed && of_closed_view) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const auto f = g_failures.find(call);
    return f == g_failures.end() ? S_OK : f->second;
}
#define REFUSE_OR_GO(call)             \
    if (HRESULT hr_ = refusal(call)) { \
        note("failed", call);          \
        return hr_;                    \
    }
// An event's arguments stay readable inside its handler after the view closed (a browser
// process's exit closes it before the handler runs).
#define REFUSE_ARGS_OR_GO(call)               \
    if (HRESULT hr_ = refusal(call, false)) { \
        note("failed", call);                 \
        return hr_;                           \
    }

LPWSTR co_string(const std::wstring& s) {
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    return p;
}

// Event handlers the adapter registered, kept as the runtime keeps them.
struct Handlers {
    ICoreWebView2WebResourceRequestedEventHandler* resource = nullptr;
    ICoreWebView2WebMessageReceivedEventHandler* message = nullptr;
    ICoreWebView2NavigationStartingEventHandler* starting = nullptr;
    ICoreWebView2NavigationCompletedEventHandler* completed = nullptr;
    ICoreWebView2NewWindowRequestedEventHandler* new_window = nullptr;
    ICoreWebView2ProcessFailedEventHandler* process_failed = nullptr;
} g_handlers;
int g_renderer_losses = 0;  // renderer crashes still to come, one after each page load
// TARROWIN_STANDIN_MINIMAL: an old runtime, whose objects answer only their base interfaces.
bool g_minimal = false;
// The interfaces an object answers: all of them, or only the first (the base) for an old runtime.
std::vector<const IID*> answered(std::initializer_list<const IID*> all) {
    if (g_minimal) return {*all.begin()};
    return all;
}

template <class H>
HRESULT keep(const char* call, H*& slot, H* h, EventRegistrationToken* token) {
    REFUSE_OR_GO(call);
    if (!h || !token) return E_INVALIDARG;
    add_ref(h);
    release(slot);
    slot = h;
    token->value = 1;
    note("subscribed", call);
    return S_OK;
}

// Settings: one object answers for ICoreWebView2Settings up to ICoreWebView2Settings9.
struct Settings : Base {};
const ICoreWebView2Settings9Vtbl* settings_vtable() {
    static const auto* table = make_vtable<ICoreWebView2Settings9Vtbl>([](ICoreWebView2Settings9Vtbl& v) {
        v.put_IsZoomControlEnabled = [](ICoreWebView2Settings9*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_IsZoomControlEnabled");
            g_record["settings"]["zoomControl"] = !!b;
            return S_OK;
        };
        v.put_IsStatusBarEnabled = [](ICoreWebView2Settings9*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_IsStatusBarEnabled");
            g_record["settings"]["statusBar"] = !!b;
            return S_OK;
        };
        v.put_AreBrowserAcceleratorKeysEnabled = [](ICoreWebView2Settings9*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_AreBrowserAcceleratorKeysEnabled");
            g_record["settings"]["acceleratorKeys"] = !!b;
            return S_OK;
        };
        v.put_IsPinchZoomEnabled = [](ICoreWebView2Settings9*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_IsPinchZoomEnabled");
            g_record["settings"]["pinchZoom"] = !!b;
            return S_OK;
        };
        v.put_IsNonClientRegionSupportEnabled = [](ICoreWebView2Settings9*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_IsNonClientRegionSupportEnabled");
            g_record["settings"]["nonClientRegions"] = !!b;
            return S_OK;
        };
    });
    return table;
}

struct Response : Base {
    nlohmann::json data;
};
const ICoreWebView2WebResourceResponseVtbl* response_vtable() {
    static const auto* table = make_vtable<ICoreWebView2WebResourceResponseVtbl>([](auto&) {});
    return table;
}

struct Request : Base {
    std::wstring uri;
};
const ICoreWebView2WebResourceRequestVtbl* request_vtable() {
    static const auto* table =
        make_vtable<ICoreWebView2WebResourceRequestVtbl>([](ICoreWebView2WebResourceRequestVtbl& v) {
            v.get_Uri = [](ICoreWebView2WebResourceRequest* This, LPWSTR* out) -> HRESULT {
                REFUSE_OR_GO("WebResourceRequest.get_Uri");
                *out = co_string(self<Request>(This)->uri);
                return S_OK;
            };
        });
    return table;
}

struct RequestArgs : Base {
    Request* request = nullptr;
    Response* response = nullptr;
    ~RequestArgs() {
        release(request);
        release(response);
    }
};
const ICoreWebView2WebResourceRequestedEventArgsVtbl* request_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2WebResourceRequestedEventArgsVtbl>(
        [](ICoreWebView2WebResourceRequestedEventArgsVtbl& v) {
            v.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* This,
                               ICoreWebView2WebResourceRequest** out) -> HRESULT {
                REFUSE_OR_GO("get_Request");
                auto* r = self<RequestArgs>(This)->request;
                add_ref(r);
                *out = reinterpret_cast<ICoreWebView2WebResourceRequest*>(r);
                return S_OK;
            };
            v.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* This,
                                ICoreWebView2WebResourceResponse* r) -> HRESULT {
                REFUSE_OR_GO("put_Response");
                if (r) add_ref(r);
                release(self<RequestArgs>(This)->response);
                self<RequestArgs>(This)->response = self<Response>(r);
                return S_OK;
            };
        });
    return table;
}

struct MessageArgs : Base {
    std::wstring source;
    std::wstring text;
    bool is_string = true;
};
const ICoreWebView2WebMessageReceivedEventArgsVtbl* message_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl>(
        [](ICoreWebView2WebMessageReceivedEventArgsVtbl& v) {
            v.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* This, LPWSTR* out) -> HRESULT {
                REFUSE_OR_GO("WebMessage.get_Source");
                *out = co_string(self<MessageArgs>(This)->source);
                return S_OK;
            };
            v.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* This,
                                        LPWSTR* out) -> HRESULT {
                REFUSE_OR_GO("get_WebMessageAsJson");
                const auto* m = self<MessageArgs>(This);
                *out = co_string(m->is_string ? to_wide(nlohmann::json(to_utf8(m->text)).dump()) : m->text);
                return S_OK;
            };
            // As the runtime: a message posted as anything but a string cannot be read as one.
            v.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* This,
                                            LPWSTR* out) -> HRESULT {
                REFUSE_OR_GO("TryGetWebMessageAsString");
                const auto* m = self<MessageArgs>(This);
                *out = m->is_string ? co_string(m->text) : nullptr;
                return m->is_string ? S_OK : E_INVALIDARG;
            };
        });
    return table;
}

struct StartingArgs : Base {
    std::wstring uri;
    UINT64 id = 0;
    bool cancel = false;
};
const ICoreWebView2NavigationStartingEventArgsVtbl* starting_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2NavigationStartingEventArgsVtbl>(
        [](ICoreWebView2NavigationStartingEventArgsVtbl& v) {
            v.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* This, LPWSTR* out) -> HRESULT {
                REFUSE_OR_GO("NavigationStarting.get_Uri");
                *out = co_string(self<StartingArgs>(This)->uri);
                return S_OK;
            };
            v.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* This, UINT64* out) -> HRESULT {
                REFUSE_OR_GO("NavigationStarting.get_NavigationId");
                *out = self<StartingArgs>(This)->id;
                return S_OK;
            };
            v.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL* out) -> HRESULT {
                *out = self<StartingArgs>(This)->cancel;
                return S_OK;
            };
            v.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL b) -> HRESULT {
                REFUSE_OR_GO("put_Cancel");
                self<StartingArgs>(This)->cancel = b;
                return S_OK;
            };
        });
    return table;
}

struct CompletedArgs : Base {
    UINT64 id = 0;
    bool success = true;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
};
const ICoreWebView2NavigationCompletedEventArgsVtbl* completed_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2NavigationCompletedEventArgsVtbl>(
        [](ICoreWebView2NavigationCompletedEventArgsVtbl& v) {
            v.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* This, BOOL* out) -> HRESULT {
                *out = self<CompletedArgs>(This)->success;
                return S_OK;
            };
            v.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs* This, UINT64* out) -> HRESULT {
                REFUSE_OR_GO("NavigationCompleted.get_NavigationId");
                *out = self<CompletedArgs>(This)->id;
                return S_OK;
            };
            v.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* This,
                                      COREWEBVIEW2_WEB_ERROR_STATUS* out) -> HRESULT {
                REFUSE_OR_GO("NavigationCompleted.get_WebErrorStatus");
                *out = self<CompletedArgs>(This)->status;
                return S_OK;
            };
        });
    return table;
}

struct NewWindowArgs : Base {
    std::wstring uri;
    bool handled = false;
    bool given_window = false;
};
const ICoreWebView2NewWindowRequestedEventArgsVtbl* new_window_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2NewWindowRequestedEventArgsVtbl>(
        [](ICoreWebView2NewWindowRequestedEventArgsVtbl& v) {
            v.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* This, LPWSTR* out) -> HRESULT {
                *out = co_string(self<NewWindowArgs>(This)->uri);
                return S_OK;
            };
            v.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* This, BOOL b) -> HRESULT {
                REFUSE_OR_GO("put_Handled");
                self<NewWindowArgs>(This)->handled = b;
                return S_OK;
            };
            v.put_NewWindow = [](ICoreWebView2NewWindowRequestedEventArgs* This, ICoreWebView2*) -> HRESULT {
                self<NewWindowArgs>(This)->given_window = true;
                return S_OK;
            };
        });
    return table;
}

struct View;
View* g_view = nullptr;  // the latest controller's web view (a reference held here)

// The resource filters added, as the runtime applies them: a request raises WebResourceRequested
// only when its whole URI matches a filter's pattern, where "*" stands for any run of characters
// (none included) and "?" for one character; there are no other special characters.
std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> g_filters;
bool wildcard_match(const wchar_t* p, const wchar_t* s) {
    if (!*p) return !*s;
    if (*p == L'*') return wildcard_match(p + 1, s) || (*s && wildcard_match(p, s + 1));
    return *s && (*p == L'?' || *p == *s) && wildcard_match(p + 1, s + 1);
}
bool filtered(const std::wstring& uri) {
    for (const auto& [pattern, context] : g_filters)
        if ((context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
             context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT) &&
            wildcard_match(pattern.c_str(), uri.c_str()))
            return true;
    return false;
}

struct ProcessFailedArgs : Base {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
};
const ICoreWebView2ProcessFailedEventArgs2Vtbl* process_failed_args_vtable() {
    static const auto* table = make_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl>(
        [](ICoreWebView2ProcessFailedEventArgs2Vtbl& v) {
            v.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs2* This,
                                         COREWEBVIEW2_PROCESS_FAILED_KIND* out) -> HRESULT {
                REFUSE_ARGS_OR_GO("get_ProcessFailedKind");
                *out = self<ProcessFailedArgs>(This)->kind;
                return S_OK;
            };
            v.get_Reason = [](ICoreWebView2ProcessFailedEventArgs2* This,
                              COREWEBVIEW2_PROCESS_FAILED_REASON* out) -> HRESULT {
                REFUSE_ARGS_OR_GO("get_Reason");
                *out = self<ProcessFailedArgs>(This)->reason;
                return S_OK;
            };
        });
    return table;
}

void raise_process_failed_to(ICoreWebView2ProcessFailedEventHandler* handler, int kind, int reason) {
    auto* args = make<ProcessFailedArgs>(
        "ProcessFailedEventArgs", process_failed_args_vtable(),
        answered({&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2}));
    args->kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
    args->reason = static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(reason);
    note("processFailed", std::to_string(kind) + "/" + std::to_string(reason));
    if (handler)
        handler->lpVtbl->Invoke(handler, reinterpret_cast<ICoreWebView2*>(g_view),
                                reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
    release(args);
}
void raise_process_failed(int kind, int reason) {
    raise_process_failed_to(g_handlers.process_failed, kind, reason);
}

// The view closes (Close, or its browser process gone): its handlers are let go at once, and
// every call on it fails from then on.
void close_view() {
    g_closed = true;
    release(std::exchange(g_handlers.resource, nullptr));
    release(std::exchange(g_handlers.message, nullptr));
    release(std::exchange(g_handlers.starting, nullptr));
    release(std::exchange(g_handlers.completed, nullptr));
    release(std::exchange(g_handlers.new_window, nullptr));
    release(std::exchange(g_handlers.process_failed, nullptr));
}

// A hung renderer, as the runtime reports one: unresponsive again every `every` ms for as long
// as it hangs; a navigation started meanwhile completes only once it answers again.
struct Hang {
    bool on = false;
    DWORD ends = 0;  // GetTickCount
    UINT every = 300;
    int after_first_load_ms = 0;  // TARROWIN_STANDIN_HANG_MS: a hang that begins after the first load
} g_hang;
bool run_navigation(const std::wstring& uri);
void finish_navigation();

void CALLBACK hang_tick(HWND, UINT, UINT_PTR id, DWORD) {
    if (static_cast<LONG>(GetTickCount() - g_hang.ends) >= 0) {
        KillTimer(g_queue, id);
        g_hang.on = false;
        note("hangs", "ended");
        finish_navigation();
        return;
    }
    raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
}

void start_hang(int ms, UINT every) {
    g_hang.on = true;
    g_hang.ends = GetTickCount() + static_cast<DWORD>(ms);
    g_hang.every = every;
    note("hangs", "began");
    raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
    SetTimer(g_queue, 0x4A46, every, hang_tick);
}

// The runtime's answer to Navigate: later, from the queue.
void navigate_later(const std::wstring& uri) {
    later([uri] { run_navigation(uri); });
}

struct View : Base {
    bool document = false;  // a document is there to take messages
    std::wstring source;
    UINT64 next_navigation = 0;
    COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL memory_target = COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL;
};

int g_browser_exits = 0;  // browser process exits still to come, one after each page load
void finish_navigation();

// The browser process ended (all copies of a program with one user data folder share it): the
// view is Closed before its ProcessFailed handler hears of it, so nothing the handler calls on
// it works any more, and only a new environment brings a view back.
void exit_browser() {
    if (!g_view || g_closed) return;
    note("browserExits", "exited");
    auto* handler = std::exchange(g_handlers.process_failed, nullptr);
    close_view();
    raise_process_failed_to(handler, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
    release(handler);
}

// What the runtime does after a page has loaded, when a test or the environment asked for it.
void after_page_load() {
    if (g_hang.after_first_load_ms > 0)
        later([ms = std::exchange(g_hang.after_first_load_ms, 0)] { start_hang(ms, g_hang.every); });
    if (g_renderer_losses > 0) {
        --g_renderer_losses;
        later([] {
            raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                 COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
        });
    }
    if (g_browser_exits > 0) {
        --g_browser_exits;
        later(exit_browser);
    }
}

// The navigation under way: started and not cancelled, its document not there yet.
struct UnderWay {
    UINT64 id = 0;
    std::wstring uri;
};
std::optional<UnderWay> g_under_way;

void raise_completed(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    auto* done = make<CompletedArgs>("NavigationCompletedEventArgs", completed_args_vtable(),
                                     {&IID_ICoreWebView2NavigationCompletedEventArgs});
    done->id = id;
    done->success = success;
    done->status = status;
    if (g_handlers.completed)
        g_handlers.completed->lpVtbl->Invoke(
            g_handlers.completed, reinterpret_cast<ICoreWebView2*>(g_view),
            reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(done));
    release(done);
}

// A navigation of the view: NavigationStarting, and one a handler cancelled completes at once,
// unsuccessfully. One that goes ahead supersedes the navigation still under way, which then
// completes unsuccessfully with COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED (as the
// runtime reports a navigation the app navigated away from before it completed); the new one
// completes at once, or while the renderer hangs, once it answers again.
bool run_navigation(const std::wstring& uri) {
    auto* start = make<StartingArgs>("NavigationStartingEventArgs", starting_args_vtable(),
                                     {&IID_ICoreWebView2NavigationStartingEventArgs});
    start->uri = uri;
    const UINT64 id = start->id = ++g_view->next_navigation;
    if (g_handlers.starting)
        g_handlers.starting->lpVtbl->Invoke(
            g_handlers.starting, reinterpret_cast<ICoreWebView2*>(g_view),
            reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(start));
    const bool cancelled = start->cancel;
    release(start);
    if (cancelled) {
        note("navigations", to_utf8(uri) + " cancelled");
        raise_completed(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return false;
    }
    if (const auto old = std::exchange(g_under_way, UnderWay{id, uri})) {
        note("navigations", to_utf8(old->uri) + " superseded");
        raise_completed(old->id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    }
    g_view->document = false;  // the old one is going; the new one comes with completion
    if (!g_hang.on) finish_navigation();
    return true;
}

void finish_navigation() {
    const auto done = std::exchange(g_under_way, std::nullopt);
    if (!done || !g_view || g_closed) return;  // a closed view completes nothing
    g_view->source = done->uri;
    g_view->document = true;
    note("navigations", to_utf8(done->uri) + " loaded");
    raise_completed(done->id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    after_page_load();
}

const ICoreWebView2_19Vtbl* view_vtable() {
    static const auto* table = make_vtable<ICoreWebView2_19Vtbl>([](ICoreWebView2_19Vtbl& v) {
        v.get_Settings = [](ICoreWebView2_19*, ICoreWebView2Settings** out) -> HRESULT {
            REFUSE_OR_GO("get_Settings");
            *out = reinterpret_cast<ICoreWebView2Settings*>(
                make<Settings>("Settings", settings_vtable(),
                               answered({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                         &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                         &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6,
                                         &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8,
                                         &IID_ICoreWebView2Settings9})));
            return S_OK;
        };
        // The stand-in lives in the host's own process.
        v.get_BrowserProcessId = [](ICoreWebView2_19*, UINT32* out) -> HRESULT {
            REFUSE_OR_GO("get_BrowserProcessId");
            *out = GetCurrentProcessId();
            return S_OK;
        };
        v.get_Source = [](ICoreWebView2_19* This, LPWSTR* out) -> HRESULT {
            REFUSE_OR_GO("get_Source");
            *out = co_string(self<View>(This)->source);
            return S_OK;
        };
        v.Navigate = [](ICoreWebView2_19*, LPCWSTR uri) -> HRESULT {
            REFUSE_OR_GO("Navigate");
            if (!uri || !wcsstr(uri, L"://")) return E_INVALIDARG;
            note("navigate", to_utf8(uri));
            navigate_later(uri);
            return S_OK;
        };
        v.AddScriptToExecuteOnDocumentCreated =
            [](ICoreWebView2_19*, LPCWSTR script,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) -> HRESULT {
            REFUSE_OR_GO("AddScriptToExecuteOnDocumentCreated");
            if (!script) return E_INVALIDARG;
            note("scripts", to_utf8(script));
            if (h) {
                add_ref(h);
                later([h] {
                    const auto f = g_failures.find("AddScriptToExecuteOnDocumentCreated.completed");
                    h->lpVtbl->Invoke(h, f == g_failures.end() ? S_OK : f->second, L"script-1");
                    release(h);
                });
            }
            return S_OK;
        };
        v.PostWebMessageAsJson = [](ICoreWebView2_19*, LPCWSTR json) -> HRESULT {
            REFUSE_OR_GO("PostWebMessageAsJson");
            note("postedJson", to_utf8(json));
            return S_OK;
        };
        // A message for a document not there yet (none loaded, or the next one still on its
        // way) is dropped without a word, as the runtime does.
        v.PostWebMessageAsString = [](ICoreWebView2_19* This, LPCWSTR text) -> HRESULT {
            REFUSE_OR_GO("PostWebMessageAsString");
            note(self<View>(This)->document ? "posted" : "dropped", to_utf8(text));
            return S_OK;
        };
        v.AddWebResourceRequestedFilter = [](ICoreWebView2_19*, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
            REFUSE_OR_GO("AddWebResourceRequestedFilter");
            if (!uri) return E_INVALIDARG;
            note("filters", to_utf8(uri));
            g_filters.emplace_back(uri, context);
            return S_OK;
        };
        v.add_WebResourceRequested = [](ICoreWebView2_19*, ICoreWebView2WebResourceRequestedEventHandler* h,
                                        EventRegistrationToken* t) {
            return keep("add_WebResourceRequested", g_handlers.resource, h, t);
        };
        v.add_WebMessageReceived = [](ICoreWebView2_19*, ICoreWebView2WebMessageReceivedEventHandler* h,
                                      EventRegistrationToken* t) {
            return keep("add_WebMessageReceived", g_handlers.message, h, t);
        };
        v.add_NavigationStarting = [](ICoreWebView2_19*, ICoreWebView2NavigationStartingEventHandler* h,
                                      EventRegistrationToken* t) {
            return keep("add_NavigationStarting", g_handlers.starting, h, t);
        };
        v.add_NavigationCompleted = [](ICoreWebView2_19*, ICoreWebView2NavigationCompletedEventHandler* h,
                                       EventRegistrationToken* t) {
            return keep("add_NavigationCompleted", g_handlers.completed, h, t);
        };
        v.add_NewWindowRequested = [](ICoreWebView2_19*, ICoreWebView2NewWindowRequestedEventHandler* h,
                                      EventRegistrationToken* t) {
            return keep("add_NewWindowRequested", g_handlers.new_window, h, t);
        };
        v.add_ProcessFailed = [](ICoreWebView2_19*, ICoreWebView2ProcessFailedEventHandler* h,
                                 EventRegistrationToken* t) {
            return keep("add_ProcessFailed", g_handlers.process_failed, h, t);
        };
        v.get_MemoryUsageTargetLevel = [](ICoreWebView2_19* This,
                                          COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* out) -> HRESULT {
            REFUSE_OR_GO("get_MemoryUsageTargetLevel");
            if (!out) return E_POINTER;
            *out = self<View>(This)->memory_target;
            return S_OK;
        };
        // Every level asked for is recorded, in order; a value outside the enumeration is refused.
        v.put_MemoryUsageTargetLevel = [](ICoreWebView2_19* This,
                                          COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) -> HRESULT {
            REFUSE_OR_GO("put_MemoryUsageTargetLevel");
            if (level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL &&
                level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW)
                return E_INVALIDARG;
            self<View>(This)->memory_target = level;
            note("memoryTarget", level == COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW ? "low" : "normal");
            return S_OK;
        };
    });
    return table;
}

struct Controller : Base {
    View* view = nullptr;  // its web view, once asked for (g_view holds it)
    HWND parent = nullptr;
};
const ICoreWebView2Controller4Vtbl* controller_vtable() {
    static const auto* table = make_vtable<ICoreWebView2Controller4Vtbl>([](ICoreWebView2Controller4Vtbl& v) {
        v.put_Bounds = [](ICoreWebView2Controller4*, RECT r) -> HRESULT {
            REFUSE_OR_GO("put_Bounds");
            g_record["bounds"] = {r.left, r.top, r.right, r.bottom};
            g_record["boundsSet"] = g_record.value("boundsSet", 0) + 1;
            return S_OK;
        };
        v.get_CoreWebView2 = [](ICoreWebView2Controller4* This, ICoreWebView2** out) -> HRESULT {
            REFUSE_OR_GO("get_CoreWebView2");
            // Each controller has a view of its own (a new one after the browser process is gone).
            auto* controller = self<Controller>(This);
            if (!controller->view) {
                release(std::exchange(g_view, nullptr));
                g_under_way.reset();
                g_filters.clear();  // a view's resource filters are its own
                controller->view = g_view =
                    make<View>("CoreWebView2", view_vtable(),
                               answered({&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                                         &IID_ICoreWebView2_4, &IID_ICoreWebView2_5, &IID_ICoreWebView2_6,
                                         &IID_ICoreWebView2_7, &IID_ICoreWebView2_8, &IID_ICoreWebView2_9,
                                         &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
                                         &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
                                         &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
                                         &IID_ICoreWebView2_19}));
            }
            add_ref(controller->view);
            *out = reinterpret_cast<ICoreWebView2*>(controller->view);
            return S_OK;
        };
        v.put_DefaultBackgroundColor = [](ICoreWebView2Controller4*, COREWEBVIEW2_COLOR c) -> HRESULT {
            REFUSE_OR_GO("put_DefaultBackgroundColor");
            g_record["background"] = {c.A, c.R, c.G, c.B};
            return S_OK;
        };
        v.put_AllowExternalDrop = [](ICoreWebView2Controller4*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_AllowExternalDrop");
            g_record["externalDrop"] = !!b;
            return S_OK;
        };
        // As the runtime: the handlers are let go at once, and every call after it fails.
        // Its parent window must still be there: a controller that outlives its window gets
        // failed calls, and at times a teardown that hangs (public reports on WebView2Feedback;
        // Microsoft's sample host closes it in WM_CLOSE, before DestroyWindow).
        v.Close = [](ICoreWebView2Controller4* This) -> HRESULT {
            REFUSE_OR_GO("Close");
            if (!IsWindow(self<Controller>(This)->parent)) {
                note("failed", "Close after its parent window was destroyed");
                close_view();
                return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
            }
            g_record["closed"] = g_record.value("closed", 0) + 1;
            close_view();
            return S_OK;
        };
        // Every visibility asked for, in order.
        v.put_IsVisible = [](ICoreWebView2Controller4*, BOOL b) -> HRESULT {
            REFUSE_OR_GO("put_IsVisible");
            note("visible", b ? "visible" : "hidden");
            return S_OK;
        };
        v.MoveFocus = [](ICoreWebView2Controller4*, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
            REFUSE_OR_GO("MoveFocus");
            if (reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS) return E_INVALIDARG;
            g_record["focusMoves"] = g_record.value("focusMoves", 0) + 1;
            return S_OK;
        };
        v.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller4*) -> HRESULT {
            REFUSE_OR_GO("NotifyParentWindowPositionChanged");
            g_record["parentMoved"] = g_record.value("parentMoved", 0) + 1;
            return S_OK;
        };
    });
    return table;
}

struct Environment : Base {};
const ICoreWebView2EnvironmentVtbl* environment_vtable() {
    static const auto* table = make_vtable<ICoreWebView2EnvironmentVtbl>([](ICoreWebView2EnvironmentVtbl& v) {
        v.CreateCoreWebView2Controller =
            [](ICoreWebView2Environment*, HWND parent,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) -> HRESULT {
            REFUSE_OR_GO("CreateCoreWebView2Controller");
            if (!h) return E_INVALIDARG;
            g_record["parentIsWindow"] = IsWindow(parent) != FALSE;
            // As a module of some runtimes or of another program can: a crash filter of its own.
            if (std::getenv("TARROWIN_STANDIN_TAKE_CRASH_FILTER"))
                SetUnhandledExceptionFilter(
                    [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; });
            add_ref(h);
            // The colour the new controller starts with, before the host can set one (the
            // runtime's default is opaque white).
            wchar_t colour[32] = {};
            g_record["backgroundVariableAtController"] =
                GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", colour, 32) ? to_utf8(colour)
                                                                                          : "";
            later([h, parent] {
                auto* c = IsWindow(parent)
                              ? make<Controller>(
                                    "Controller", controller_vtable(),
                                    answered({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                                              &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4}))
                              : nullptr;
                if (c) c->parent = parent;
                h->lpVtbl->Invoke(h, c ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE),
                                  reinterpret_cast<ICoreWebView2Controller*>(c));
                release(c);
                release(h);
            });
            return S_OK;
        };
        v.get_BrowserVersionString = [](ICoreWebView2Environment*, LPWSTR* out) -> HRESULT {
            REFUSE_OR_GO("get_BrowserVersionString");
            *out = co_string(g_minimal ? L"86.0.622.38" : L"131.0.2903.86");
            return S_OK;
        };
        v.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status,
                                         LPCWSTR reason, LPCWSTR headers,
                                         ICoreWebView2WebResourceResponse** out) -> HRESULT {
            REFUSE_OR_GO("CreateWebResourceResponse");
            auto* r = make<Response>("WebResourceResponse", response_vtable(),
                                     {&IID_ICoreWebView2WebResourceResponse});
            std::string body;
            if (content) {
                char buf[65536];
                ULONG n = 0;
                while (SUCCEEDED(IStream_Read(content, buf, sizeof buf, &n)) && n) body.append(buf, n);
            }
            r->data = {{"status", status},
                       {"reason", to_utf8(reason)},
                       {"headers", to_utf8(headers)},
                       {"body", body}};
            *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(r);
            return S_OK;
        };
    });
    return table;
}

int give(const std::string& s, char* out, int cap) {
    if (static_cast<int>(s.size()) < cap) memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

// TARROWIN_STANDIN_FAIL="Call[,Call…]": those calls answer E_FAIL; TARROWIN_STANDIN_RENDERER_LOSSES=N:
// the renderer crashes after each of the next N page loads (for tests of a whole program).
// TARROWIN_STANDIN_BROWSER_EXITS=N: the browser process exits after each of the next N page loads;
// TARROWIN_STANDIN_HANG_MS=N: the renderer hangs for N ms after the first page load;
// TARROWIN_STANDIN_MINIMAL (any value): an old runtime (base interfaces only, version 86).
void read_failures_from_environment() {
    static bool read = false;  // once: a second environment (after a browser exit) goes on counting
    if (std::exchange(read, true)) return;
    if (const char* n = std::getenv("TARROWIN_STANDIN_RENDERER_LOSSES")) g_renderer_losses = std::atoi(n);
    if (const char* n = std::getenv("TARROWIN_STANDIN_BROWSER_EXITS")) g_browser_exits = std::atoi(n);
    if (const char* n = std::getenv("TARROWIN_STANDIN_HANG_MS")) g_hang.after_first_load_ms = std::atoi(n);
    g_minimal = std::getenv("TARROWIN_STANDIN_MINIMAL") != nullptr;
    const char* env = std::getenv("TARROWIN_STANDIN_FAIL");
    std::string list = env ? env : "";
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) g_failures[list.substr(at, comma - at)] = E_FAIL;
        at = comma + 1;
    }
}

// The single-threaded apartment the real runtime insists on.
HRESULT apartment_refusal() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier))) return CO_E_NOTINITIALIZED;
    if (type == APTTYPE_MTA) return RPC_E_CHANGED_MODE;
    if (type != APTTYPE_STA && type != APTTYPE_MAINSTA) return CO_E_NOTINITIALIZED;
    return S_OK;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder,
                                             ICoreWebView2EnvironmentOptions*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
    if (!h) return E_POINTER;
    if (HRESULT hr = apartment_refusal()) {
        note("refused", "CreateCoreWebView2EnvironmentWithOptions outside a single-threaded apartment");
        return hr;
    }
    // As the loader: without a runtime there is nothing to start.
    if (std::getenv("TARROWIN_STANDIN_NO_RUNTIME")) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    read_failures_from_environment();
    if (!g_queue) {
        g_thread = GetCurrentThreadId();
        WNDCLASSW cls{};
        cls.lpfnWndProc = queue_proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"StandInWebView2Queue";
        RegisterClassW(&cls);
        g_queue = CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  cls.hInstance, nullptr);
    }
    // A new environment starts a new browser process: its views answer again.
    g_closed = false;
    g_record["userDataFolder"] = user_data_folder ? to_utf8(user_data_folder) : "";
    note("environments", user_data_folder ? to_utf8(user_data_folder) : "");
    // The colour a new controller starts with, before the host can set one (the runtime's
    // default is opaque white).
    wchar_t colour[32] = {};
    g_record["backgroundVariable"] =
        GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", colour, 32) ? to_utf8(colour) : "";
    add_ref(h);
    later([h] {
        auto* env = make<Environment>("Environment", environment_vtable(), {&IID_ICoreWebView2Environment});
        h->lpVtbl->Invoke(h, S_OK, reinterpret_cast<ICoreWebView2Environment*>(env));
        release(env);
        release(h);
    });
    return S_OK;
}

// The installed runtime's version, as the real loader finds it wherever it lies;
// TARROWIN_STANDIN_NO_RUNTIME (any value): there is none.
__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = nullptr;
    if (std::getenv("TARROWIN_STANDIN_NO_RUNTIME")) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *version = co_string(std::getenv("TARROWIN_STANDIN_MINIMAL") ? L"86.0.622.38" : L"131.0.2903.86");
    return S_OK;
}

// What the adapter asked for so far, as JSON; returns the length (copied when it fits).
__declspec(dllexport) int StandIn_Record(char* out, int cap) { return give(g_record.dump(), out, cap); }

// Forgets what was recorded and the failures asked for: for a test that makes a view of its own
// and reads only what that view did (the runtime's thread and queue stay).
__declspec(dllexport) void StandIn_Reset() {
    g_record = nlohmann::json::object();
    g_failures.clear();
}

// 1 while work the runtime does later is still to come: answers in its queue, a hang going on.
__declspec(dllexport) int StandIn_Busy() { return !g_jobs.empty() || g_hang.on ? 1 : 0; }

// Makes a call of the adapter's answer `hr` from now on ("AddScriptToExecuteOnDocumentCreated.completed"
// names the completion of the script injection).
__declspec(dllexport) void StandIn_Fail(const char* call, HRESULT hr) { g_failures[call] = hr; }

// A request of the page; the answer as JSON {status, reason, headers, body} or null.
__declspec(dllexport) int StandIn_Request(const wchar_t* uri, char* out, int cap) {
    auto* args = make<RequestArgs>("WebResourceRequestedEventArgs", request_args_vtable(),
                                   {&IID_ICoreWebView2WebResourceRequestedEventArgs});
    args->request =
        make<Request>("WebResourceRequest", request_vtable(), {&IID_ICoreWebView2WebResourceRequest});
    args->request->uri = uri;
    // A request no filter takes goes to the network (for our origin: nowhere), never to the host.
    if (g_handlers.resource && filtered(uri))
        g_handlers.resource->lpVtbl->Invoke(
            g_handlers.resource, reinterpret_cast<ICoreWebView2*>(g_view),
            reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
    const std::string answer =
        args->response ? args->response->data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                       : "null";
    release(args);
    return give(answer, out, cap);
}

// A web message from the document at `source`; a null `text` stands for a message posted as a
// JSON value rather than a string (`json` then holds it).
__declspec(dllexport) void StandIn_WebMessage(const wchar_t* source, const wchar_t* text,
                                              const wchar_t* json) {
    auto* args = make<MessageArgs>("WebMessageReceivedEventArgs", message_args_vtable(),
                                   {&IID_ICoreWebView2WebMessageReceivedEventArgs});
    args->source = source;
    args->is_string = text != nullptr;
    args->text = text ? text : json;
    if (g_handlers.message)
        g_handlers.message->lpVtbl->Invoke(g_handlers.message, reinterpret_cast<ICoreWebView2*>(g_view),
                                           reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
    release(args);
}

// The page navigates (a link, a script setting location); 1 when the view went there.
__declspec(dllexport) int StandIn_Navigate(const wchar_t* uri) {
    return g_view && run_navigation(uri) ? 1 : 0;
}

// One of the runtime's processes failed (COREWEBVIEW2_PROCESS_FAILED_KIND and _REASON values).
__declspec(dllexport) void StandIn_ProcessFailed(int kind, int reason) { raise_process_failed(kind, reason); }

// The browser process exits (as when msedgewebview2.exe is ended in Task Manager).
__declspec(dllexport) void StandIn_BrowserExit() { exit_browser(); }

// The renderer hangs for `ms` milliseconds, reported unresponsive every `every_ms`.
__declspec(dllexport) void StandIn_Hang(int ms, int every_ms) { start_hang(ms, static_cast<UINT>(every_ms)); }

// The page asks for a new window (window.open, a target=_blank link); 1 when one would open.
__declspec(dllexport) int StandIn_NewWindow(const wchar_t* uri) {
    auto* args = make<NewWindowArgs>("NewWindowRequestedEventArgs", new_window_args_vtable(),
                                     {&IID_ICoreWebView2NewWindowRequestedEventArgs});
    args->uri = uri;
    if (g_handlers.new_window)
        g_handlers.new_window->lpVtbl->Invoke(
            g_handlers.new_window, reinterpret_cast<ICoreWebView2*>(g_view),
            reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args));
    const bool opens = !args->handled || args->given_window;
    release(args);
    return opens ? 1 : 0;
}
}
