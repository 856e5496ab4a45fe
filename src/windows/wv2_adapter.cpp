#include "windows/wv2_adapter.h"

#include <shlwapi.h>

#include <set>
#include <utility>
#include <vector>

#include "core/bridge.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/serve.h"
#include "diag/diagnostics.h"
#include "shell/bridge_script.h"
#include "shell/drag_region_script.h"
#include "shell/edge_resize_script.h"
#include "windows/win32_com.h"
#include "windows/win32_main_window.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_runtime_check.h"
#include "windows/wv2_sdk.h"
#include "windows/wv2_self_check.h"

namespace tarrowin {
namespace {

// The runtime takes the view's first background colour from this variable (see
// create_environment); programs the overlay starts must not inherit it.
constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

// Page side of the transport: replies come back as separate messages, matched to their call
// by the id the shared script put in every message and the host echoes.
constexpr char kPostExpr[] = R"JS((() => {
  const pending = new Map();
  window.chrome.webview.addEventListener('message', (e) => {
    let id;
    try { id = JSON.parse(e.data).id; } catch (err) { return; }
    const done = pending.get(id);
    if (done) { pending.delete(id); done(e.data); }
  });
  return (m) => new Promise((resolve) => {
    pending.set(JSON.parse(m).id, resolve);
    window.chrome.webview.postMessage(m);
  });
})())JS";

void post_to_page(const std::string& text);

using CreateEnvironmentFn = decltype(&CreateCoreWebView2EnvironmentWithOptions);

struct WebView {
    HWND hwnd = nullptr;
    const AppConfig* config = nullptr;
    const ShellCallbacks* callbacks = nullptr;
    // How the environment was made, to make it again after the browser process is gone.
    CreateEnvironmentFn create_environment = nullptr;
    std::wstring folder;
    bool set_up = false;  // the setup callback ran (once a run, not again for a view made anew)
    // The background variable as the program was started with it (none: unset).
    std::optional<std::wstring> background_variable;
    bool background_variable_read = false;
    ComPtr<ICoreWebView2Environment> env;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    std::set<UINT64> refused_navigations;
    // The page's loads on their way: one asked of the runtime and not yet started, and those of
    // our origin started and not yet completed. While one is on its way no other is asked for
    // (a second Navigate would supersede it), and a reload wanted meanwhile waits for its end.
    bool load_asked = false;
    std::set<UINT64> loads_under_way;
    bool reload_wanted = false;
    bool memory_low = false;  // the memory target last asked of the runtime
    bool visible = true;      // the view's visibility last told the runtime (its default: visible)
    // The runtime lacks non-client regions: the page's drag regions go through the bridge.
    bool drag_by_bridge = false;
    std::vector<std::string> missing;  // optional interfaces the runtime lacks, for the log
    // Held "listen" calls are answered as every reply is, by a message carrying their id.
    HostMessages messages{post_to_page};
};
WebView g_web;  // one main window, one web view

void post_to_page(const std::string& text) {
    if (g_web.view) g_web.view->PostWebMessageAsString(to_wide(text).c_str());
}

// The system's text for the code where it has one, and the code itself.
std::string hresult_text(HRESULT hr) { return system_error_text(static_cast<DWORD>(hr)); }

void fail(const std::string& what) {
    // The player closed the window while the web view was still being set up (Alt+F4 in the
    // first second): the runtime then refuses to build on the window that is gone. That is a
    // close, and the program ends as after any other.
    if (g_web.hwnd && !IsWindow(g_web.hwnd)) return;
    internal_error("Failed to setup app: " + what);
}

std::wstring take_co_string(LPWSTR s) {
    std::wstring out = s ? s : L"";
    CoTaskMemFree(s);
    return out;
}

// Gives the process the background variable it was started with once the view that needed ours
// exists: a program the overlay starts (a link's browser, through ShellExecuteW) inherits the
// process's environment, and the Linux host likewise starts them with the environment it had.
void restore_background_variable() {
    SetEnvironmentVariableW(kBackgroundVariable,
                            g_web.background_variable ? g_web.background_variable->c_str() : nullptr);
}

// The path of a request of our origin, or nothing for any other address.
std::optional<std::string> own_path(const std::wstring& uri) {
    const std::wstring origin = kWebOrigin;
    if (uri.compare(0, origin.size(), origin) != 0) return std::nullopt;
    std::wstring rest = uri.substr(origin.size());
    if (!rest.empty() && rest[0] != L'/') return std::nullopt;
    rest = rest.substr(0, rest.find_first_of(L"?#"));
    return to_utf8(rest);
}

HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw))) return S_OK;
    const auto path = own_path(take_co_string(raw));
    if (!path) return S_OK;
    auto answer = serve_request(g_web.config->assets, g_web.config->policy, *path);
    ComPtr<IStream> stream;
    std::wstring headers;
    int status = 404;
    const wchar_t* reason = L"Not Found";
    if (answer) {
        stream.reset(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer->body.data()),
                                       static_cast<UINT>(answer->body.size())));
        headers = L"Content-Type: " + to_wide(answer->content_type);
        if (answer->csp) headers += L"\r\nContent-Security-Policy: " + to_wide(*answer->csp);
        status = 200;
        reason = L"OK";
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(g_web.env->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(),
                                                       response.put())))
        args->put_Response(response.get());
    return S_OK;
}

// Only the page of our own origin may reach the host; a message from any other document
// (a frame, or a page the view was somehow taken to) is refused and runs nothing.
bool from_own_origin(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    return SUCCEEDED(args->get_Source(&raw)) && own_path(take_co_string(raw)).has_value();
}

HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    // A message posted as anything but a string is not ours (the shared script posts only
    // strings): the runtime refuses to read it as one, and without its id it has no answer.
    if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;
    auto answer = [text = to_utf8(take_co_string(raw)), own = from_own_origin(args),
                   document = g_web.messages.document()] {
        if (!g_web.view) return;
        Win32CommandHost host(g_web.hwnd);
        const auto reply =
            handle_bridge_message(text, own, g_web.callbacks->dispatch, host, g_web.messages, document);
        if (reply) g_web.view->PostWebMessageAsString(to_wide(*reply).c_str());
    };
    // The runtime supports no nested message loop inside its event handlers (such reentrancy
    // leaves the handler on the stack for good, per "Threading model for WebView2 apps"), and a
    // command may run one (save_file's dialog): commands run from the window's queue once this
    // handler has returned. Only a full queue (10,000 messages) answers here.
    if (!post_task(g_web.hwnd, answer)) answer();
    return S_OK;
}

// Every setup call is checked: a refused one fails the start, it is never taken for success.
bool succeeded(HRESULT hr, std::string_view call) {
    if (SUCCEEDED(hr)) return true;
    fail(std::string(call) + ": " + hresult_text(hr));
    return false;
}

// Registers a new handler for one of the web view's events; the web view keeps it.
template <class H, class F>
bool subscribe(ICoreWebView2* view,
               HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(H*, EventRegistrationToken*),
               std::string_view call, F fn) {
    EventRegistrationToken token;
    const ComPtr<H> handler = make_handler<H>(std::move(fn));
    return succeeded((view->*add)(handler.get(), &token), call);
}

// The page never leaves its origin: links go through open_url, and a navigation elsewhere is
// cancelled before anything of it loads. The runtime still completes a cancelled navigation
// (unsuccessfully), so its id is remembered to keep it out of the page-load lines.
HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR raw = nullptr;
    const std::wstring uri = SUCCEEDED(args->get_Uri(&raw)) ? take_co_string(raw) : std::wstring();
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (!own_path(uri)) {
        g_web.refused_navigations.insert(id);
        return args->put_Cancel(TRUE);
    }
    g_web.load_asked = false;
    g_web.loads_under_way.insert(id);
    g_web.messages.page_started();
    g_web.callbacks->page_load(PageLoadEvent::started);
    return S_OK;
}

HRESULT load_page();

// Only a successful completion is a loaded page: the runtime also completes a navigation that
// failed, that was stopped, and one that another navigation superseded before it completed
// (IsSuccess FALSE, "ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess"). Reporting
// those as loads would tell the renderer-loss rule that a hung renderer answers again: during
// a hang, the reload sent once the hang has lasted too long supersedes the one still waiting,
// and every later report would reload again without ever being counted.
HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (g_web.refused_navigations.erase(id)) return S_OK;
    g_web.loads_under_way.erase(id);
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success) {
        g_web.reload_wanted = false;  // the page is there afresh
        g_web.callbacks->page_load(PageLoadEvent::finished);
        return S_OK;
    }
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    (void)args->get_WebErrorStatus(&status);
    // Superseded or stopped: the navigation that took its place completes for itself.
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return S_OK;
    append_log_line(page_load_failed_line(static_cast<int>(status)));
    if (std::exchange(g_web.reload_wanted, false)) (void)load_page();
    return S_OK;
}

bool configure_settings(ICoreWebView2* view) {
    ComPtr<ICoreWebView2Settings> settings;
    if (!succeeded(view->get_Settings(settings.put()), "get_Settings")) return false;
    // Zoom by keys, wheel and pinch stays off: the page zooms itself. The other browser keys
    // keep the runtime's defaults.
    if (!succeeded(settings->put_IsZoomControlEnabled(FALSE), "put_IsZoomControlEnabled") ||
        !succeeded(settings->put_IsStatusBarEnabled(FALSE), "put_IsStatusBarEnabled"))
        return false;
    ComPtr<ICoreWebView2Settings5> s5;
    if (!query(settings.get(), s5)) g_web.missing.emplace_back(kMissingSettings5);
    else if (!succeeded(s5->put_IsPinchZoomEnabled(FALSE), "put_IsPinchZoomEnabled")) return false;
    // "-webkit-app-region: drag" moves the window only with non-client regions on; a runtime too
    // old to have them gets the drag-region script, which starts the move through the bridge.
    ComPtr<ICoreWebView2Settings9> s9;
    if (!query(settings.get(), s9)) {
        g_web.drag_by_bridge = true;
        g_web.missing.emplace_back(kMissingSettings9);
    } else if (!succeeded(s9->put_IsNonClientRegionSupportEnabled(TRUE),
                          "put_IsNonClientRegionSupportEnabled")) {
        return false;
    }
    return true;
}

// Loads the page, unless a load of it is on its way already: then that one brings the page, and
// a failure of it loads again. A Navigate now would supersede it, and while the renderer hangs
// neither would complete.
HRESULT load_page() {
    if (g_web.load_asked || !g_web.loads_under_way.empty()) {
        g_web.reload_wanted = true;
        return S_OK;
    }
    const std::wstring url = std::wstring(kWebOrigin) + L"/" + to_wide(g_web.config->window.url);
    const HRESULT hr = g_web.view->Navigate(url.c_str());
    if (SUCCEEDED(hr)) g_web.load_asked = true;
    return hr;
}

void navigate_to_page() {
    if (!succeeded(load_page(), "Navigate")) return;
    if (std::exchange(g_web.set_up, true)) return;
    if (auto err = g_web.callbacks->setup()) fail(*err);
}

// While the overlay is not the active window the player is in the game, which wants every
// megabyte: the runtime is asked to keep the page's memory low (it trims caches and may page
// out; scripts keep running and the view stays on screen), and to return to normal when the
// player comes back. Runtimes before 1.0.1823 lack the setting and keep their own. It is a
// hint: a refusal leaves the view as it was and is not worth ending the program for.
void set_memory_target(bool low) {
    ComPtr<ICoreWebView2_19> v19;
    if (!g_web.view || low == g_web.memory_low || !query(g_web.view.get(), v19)) return;
    const auto level =
        low ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL;
    if (SUCCEEDED(v19->put_MemoryUsageTargetLevel(level))) g_web.memory_low = low;
}

RendererLoss loss_of(ICoreWebView2ProcessFailedEventArgs* args) {
    ComPtr<ICoreWebView2ProcessFailedEventArgs2> a2;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    if (query(args, a2)) a2->get_Reason(&reason);
    switch (reason) {
        case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY: return RendererLoss::memory_limit;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED: return RendererLoss::ended;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE: return RendererLoss::unresponsive;
        default: return RendererLoss::crashed;
    }
}

void make_web_view_anew();

// The page's renderer exited or stopped answering: the view would keep its last frame and
// take no clicks, so the page is loaded afresh (its storage lives outside the renderer),
// unless the losses come too fast. Other helper processes (GPU, utilities) the runtime
// restarts by itself, and a frame's own renderer leaves the top document alone
// (FRAME_RENDER_PROCESS_EXITED; the page has no frames).
//
// The browser process is shared by every copy of the program (one user data folder): when it
// ends, "the WebView automatically moves to the Closed state" and "the app has to recreate a new
// WebView to recover" (COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED). The view is
// made anew in the same window, from the window's queue rather than inside the runtime's
// handler, as Microsoft's sample host does (AppWindow.cpp); counted as a renderer's exit is, so
// a browser that keeps dying ends the program through the failure box.
HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
    args->get_ProcessFailedKind(&kind);
    RendererLoss why;
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            if (g_web.callbacks->renderer_lost(RendererLoss::browser_exited) &&
                !post_task(g_web.hwnd, make_web_view_anew))
                make_web_view_anew();
            return S_OK;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: why = loss_of(args); break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            why = RendererLoss::unresponsive;
            break;
        default: return S_OK;
    }
    if (g_web.callbacks->renderer_lost(why)) (void)load_page();
    return S_OK;
}

// The page is loaded only once the bridge script is in place, so its first script finds it.
bool configure(ICoreWebView2* view) {
    if (!configure_settings(view)) return false;
    const std::wstring filter = std::wstring(kWebOrigin) + L"/*";
    if (!succeeded(view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
                   "AddWebResourceRequestedFilter"))
        return false;
    const bool subscribed =
        subscribe(
            view, &ICoreWebView2::add_WebResourceRequested, "add_WebResourceRequested",
            [](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) { return on_resource(a); }) &&
        subscribe(
            view, &ICoreWebView2::add_WebMessageReceived, "add_WebMessageReceived",
            [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) { return on_message(a); }) &&
        subscribe(view, &ICoreWebView2::add_NavigationStarting, "add_NavigationStarting",
                  [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
                      return on_navigation_starting(a);
                  }) &&
        subscribe(view, &ICoreWebView2::add_NavigationCompleted, "add_NavigationCompleted",
                  [](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
                      return on_navigation_completed(a);
                  }) &&
        subscribe(
            view, &ICoreWebView2::add_ProcessFailed, "add_ProcessFailed",
            [](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) { return on_process_failed(a); }) &&
        // No second window: the page opens links through open_url.
        subscribe(
            view, &ICoreWebView2::add_NewWindowRequested, "add_NewWindowRequested",
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) { return a->put_Handled(TRUE); });
    if (!subscribed) return false;
    std::string scripts = bridge_script(kPostExpr, kVersion);
    // The web view covers the window's border: the page reports presses on it (no reply).
    constexpr char kPost[] = "(text) => window.chrome.webview.postMessage(text)";
    if (g_web.config->window.resizable) scripts += edge_resize_script(kPost);
    if (g_web.drag_by_bridge) scripts += drag_region_script(kPost);
    const std::wstring script = to_wide(scripts);
    const auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [](HRESULT hr, LPCWSTR) {
            if (succeeded(hr, "AddScriptToExecuteOnDocumentCreated")) navigate_to_page();
            return S_OK;
        });
    return succeeded(view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()),
                     "AddScriptToExecuteOnDocumentCreated");
}

// Keeps the web view the size of the window.
void resize_web_view(HWND hwnd) {
    if (!g_web.controller || hwnd != g_web.hwnd) return;
    RECT r;
    GetClientRect(hwnd, &r);
    g_web.controller->put_Bounds(r);
}

HRESULT on_controller(HRESULT hr, ICoreWebView2Controller* controller) {
    restore_background_variable();
    if (FAILED(hr) || !controller) {
        fail("the web view could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    g_web.controller = ComPtr<ICoreWebView2Controller>::retain(controller);
    ComPtr<ICoreWebView2Controller2> c2;
    if (!query(controller, c2)) g_web.missing.emplace_back(kMissingController2);
    else if (!succeeded(c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0}),
                        "put_DefaultBackgroundColor"))
        return S_OK;
    // Files dropped on the window must not reach the page (nor navigate the view to them).
    ComPtr<ICoreWebView2Controller4> c4;
    if (!query(controller, c4)) g_web.missing.emplace_back(kMissingController4);
    else if (!succeeded(c4->put_AllowExternalDrop(FALSE), "put_AllowExternalDrop")) return S_OK;
    resize_web_view(g_web.hwnd);
    if ((!IsWindowVisible(g_web.hwnd) || IsIconic(g_web.hwnd)) && SUCCEEDED(controller->put_IsVisible(FALSE)))
        g_web.visible = false;
    if (!succeeded(controller->get_CoreWebView2(g_web.view.put()), "get_CoreWebView2")) return S_OK;
    if (!g_web.view) {
        fail("the web view has no CoreWebView2");
        return S_OK;
    }
    // The runtime's libraries are loaded now; a crash filter one of them set would leave a crash
    // without its box.
    if (reclaim_win32_crash_filter()) append_log_line(kCrashFilterReclaimed);
    ComPtr<ICoreWebView2_19> v19;
    if (!query(g_web.view.get(), v19)) g_web.missing.emplace_back(kMissingWebView19);
    // The window may have lost its activation before the view existed.
    if (!configure(g_web.view.get())) return S_OK;
    set_memory_target(GetActiveWindow() != g_web.hwnd);
    LPWSTR version = nullptr;
    const std::string v =
        SUCCEEDED(g_web.env->get_BrowserVersionString(&version)) ? to_utf8(take_co_string(version)) : "";
    append_log_line(runtime_features_line("WebView2", v, g_web.missing));
    return S_OK;
}

// Starts making the environment; it completes later, from this thread's queue (on_environment).
std::optional<std::string> create_environment();

// The view after its browser process ended: let go of it and of its environment (its calls all
// fail now), and make both again as at the start, with the same folder and options; the page is
// loaded once the new view is there.
void make_web_view_anew() {
    if (!IsWindow(g_web.hwnd)) return;  // the window closed meanwhile: nothing to show it in
    let_go_of_web_view();               // closed already: no Close() on it
    if (auto err = create_environment()) fail(*err);
}

// The view in the main window, once both are there.
void create_controller() {
    if (!g_web.env || !g_web.hwnd) return;
    const auto done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(on_controller);
    (void)succeeded(g_web.env->CreateCoreWebView2Controller(g_web.hwnd, done.get()),
                    "CreateCoreWebView2Controller");
}

HRESULT on_environment(HRESULT hr, ICoreWebView2Environment* env) {
    if (FAILED(hr) || !env) {
        restore_background_variable();
        fail("the WebView2 environment could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    g_web.env = ComPtr<ICoreWebView2Environment>::retain(env);
    create_controller();
    return S_OK;
}

// A fixed per-user folder: never the executable's folder or name, so every copy of the
// program shares one profile and the page's local storage survives restarts.
std::wstring user_data_folder() {
    std::wstring base;
    if (!env_var(L"LOCALAPPDATA", &base) && !env_var(L"TEMP", &base)) return {};
    return base + L"\\" + to_wide(kProductName) + L"\\WebView2";
}

// The header's line comes from the folder scan; where the loader (which environment creation
// asks too) says otherwise, the log names both, and the loader's answer is the one that counts.
void log_runtime_check_disagreement() {
    const auto scan = find_webview2_runtime();
    const LoaderAnswer loader = ask_webview2_loader();
    if (loader.kind == LoaderAnswer::Kind::no_loader ||
        scan.has_value() == (loader.kind == LoaderAnswer::Kind::found))
        return;
    append_log_line(runtime_disagreement_line(scan ? runtime_found(to_utf8(*scan)) : runtime_not_found(),
                                              loader.kind == LoaderAnswer::Kind::found
                                                  ? runtime_found(loader.detail)
                                                  : runtime_not_found(loader.detail)));
}

std::optional<std::string> create_environment() {
    // Transparent from the view's first frame: the controller's own setting comes only once the
    // view exists, after the runtime has drawn its default white into it. The variable is read
    // when the controller is made, on every runtime version ("CoreWebView2ControllerOptions.
    // DefaultBackgroundColor", which names it as the older way and keeps it supported).
    // The player's own value comes back once the view exists (restore_background_variable).
    SetEnvironmentVariableW(kBackgroundVariable, L"00000000");
    const auto done =
        make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(on_environment);
    const HRESULT hr = g_web.create_environment(
        nullptr, g_web.folder.empty() ? nullptr : g_web.folder.c_str(), nullptr, done.get());
    if (FAILED(hr)) {
        restore_background_variable();
        return "CreateCoreWebView2EnvironmentWithOptions: " + hresult_text(hr);
    }
    return std::nullopt;
}

}  // namespace

HostMessages& page_messages() { return g_web.messages; }

void close_web_view() {
    if (g_web.controller) (void)g_web.controller->Close();  // nothing to do if it fails: it is going
    let_go_of_web_view();
}

void let_go_of_web_view() {
    g_web.view.reset();
    g_web.controller.reset();
    g_web.env.reset();
    // What belonged to that view.
    g_web.refused_navigations.clear();
    g_web.load_asked = false;
    g_web.loads_under_way.clear();
    g_web.reload_wanted = false;
    g_web.memory_low = false;
    g_web.visible = true;
    g_web.drag_by_bridge = false;
    g_web.missing.clear();
}

void follow_main_window() {
    set_resize_listener(resize_web_view);
    set_move_listener([](HWND hwnd) {
        // In windowed hosting the runtime's own windows learn nothing of a move of ours.
        if (g_web.controller && hwnd == g_web.hwnd) g_web.controller->NotifyParentWindowPositionChanged();
    });
    // The player went elsewhere, most often back to the game, or came back.
    set_activation_listener([](HWND hwnd, bool active) {
        if (hwnd == g_web.hwnd) set_memory_target(!active);
    });
    // Minimised or hidden, the page need not draw (the runtime stops rendering and may throttle).
    set_visibility_listener([](HWND hwnd, bool visible) {
        if (!g_web.controller || hwnd != g_web.hwnd || visible == g_web.visible) return;
        if (SUCCEEDED(g_web.controller->put_IsVisible(visible))) g_web.visible = visible;
    });
    // Closed before its window is destroyed, as Microsoft's sample host does (AppWindow.cpp,
    // WM_CLOSE): a controller that outlives its parent window gets failed calls, and public
    // reports (WebView2Feedback) show an occasional hang in its teardown then.
    set_close_listener([](HWND hwnd) {
        if (hwnd == g_web.hwnd) close_web_view();
    });
    // The keyboard goes on to the page (Alt+Tab, a click on the window): the window itself does
    // nothing with it.
    set_focus_listener([](HWND hwnd) {
        if (g_web.controller && hwnd == g_web.hwnd)
            (void)g_web.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    });
}

std::optional<std::string> begin_web_view(const AppConfig& config, const ShellCallbacks& callbacks) {
    std::string error;
    HMODULE loader = load_webview2_loader(&error);
    if (!loader) return error;
    log_runtime_check_disagreement();
    auto create = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) return std::string("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    g_web.config = &config;
    g_web.callbacks = &callbacks;
    g_web.create_environment = create;
    g_web.folder = user_data_folder();
    if (!g_web.background_variable_read) {
        std::wstring value;
        if (env_var(kBackgroundVariable, &value)) g_web.background_variable = value;
        g_web.background_variable_read = true;
    }
    return create_environment();
}

void place_web_view(HWND hwnd) {
    g_web.hwnd = hwnd;
    create_controller();
}

std::optional<std::string> start_web_view(HWND hwnd, const AppConfig& config,
                                          const ShellCallbacks& callbacks) {
    auto error = begin_web_view(config, callbacks);
    if (!error) place_web_view(hwnd);
    return error;
}

// The runtime's objects for the self-check (wv2_self_check.h); null before creation and after close.
ICoreWebView2Environment* web_view_environment() { return g_web.env.get(); }
ICoreWebView2Controller* web_view_controller() { return g_web.controller.get(); }
ICoreWebView2* web_view_object() { return g_web.view.get(); }

}  // namespace tarrowin
