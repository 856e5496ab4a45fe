#include "windows/wv2_adapter.h"

#include <shlwapi.h>

#include <utility>

#include "core/bridge.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/product.h"
#include "core/serve.h"
#include "diag/diagnostics.h"
#include "shell/bridge_script.h"
#include "shell/drag_region_script.h"
#include "shell/edge_resize_script.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_runtime_check.h"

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

// The system's text for the code where it has one, and the code itself.
std::string hresult_text(HRESULT hr) { return system_error_text(static_cast<DWORD>(hr)); }

std::wstring take_co_string(LPWSTR s) {
    std::wstring out = s ? s : L"";
    CoTaskMemFree(s);
    return out;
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

// Only the page of our own origin may reach the host; a message from any other document
// (a frame, or a page the view was somehow taken to) is refused and runs nothing.
bool from_own_origin(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    return SUCCEEDED(args->get_Source(&raw)) && own_path(take_co_string(raw)).has_value();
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

}  // namespace

// A function object that calls `fn` with this object while it lives, and does nothing (S_OK for
// the runtime) once it is gone.
template <class F>
auto WebView2View::guarded(F fn) const {
    return [self = self_, fn](auto&&... args) -> HRESULT {
        if (WebView2View* me = *self) return fn(*me, std::forward<decltype(args)>(args)...);
        return S_OK;
    };
}

WebView2View::WebView2View(const AppConfig& config, const ShellCallbacks& callbacks)
    : config_(config), callbacks_(callbacks) {
    std::wstring value;
    if (env_var(kBackgroundVariable, &value)) background_variable_ = value;
}

WebView2View::~WebView2View() {
    close();
    *self_ = nullptr;
}

void WebView2View::fail(const std::string& what) const {
    // The player closed the window while the web view was still being set up (Alt+F4 in the
    // first second): the runtime then refuses to build on the window that is gone. That is a
    // close, and the program ends as after any other.
    if (hwnd_ && !IsWindow(hwnd_)) return;
    internal_error("Failed to setup app: " + what);
}

// Every setup call is checked: a refused one fails the start, it is never taken for success.
bool WebView2View::succeeded(HRESULT hr, std::string_view call) const {
    if (SUCCEEDED(hr)) return true;
    fail(std::string(call) + ": " + hresult_text(hr));
    return false;
}

// Gives the process the background variable it was started with once the view that needed ours
// exists: a program the overlay starts (a link's browser, through ShellExecuteW) inherits the
// process's environment, and the Linux host likewise starts them with the environment it had.
void WebView2View::restore_background_variable() const {
    SetEnvironmentVariableW(kBackgroundVariable,
                            background_variable_ ? background_variable_->c_str() : nullptr);
}

void WebView2View::post_to_page(const std::string& text) {
    if (view_) view_->PostWebMessageAsString(to_wide(text).c_str());
}

HRESULT WebView2View::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw))) return S_OK;
    const auto path = own_path(take_co_string(raw));
    if (!path || !env_) return S_OK;
    auto answer = serve_request(config_.assets, config_.policy, *path);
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
    if (SUCCEEDED(
            env_->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(), response.put())))
        args->put_Response(response.get());
    return S_OK;
}

HRESULT WebView2View::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    // A message posted as anything but a string is not ours (the shared script posts only
    // strings): the runtime refuses to read it as one, and without its id it has no answer.
    if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;
    auto answer = [self = self_, text = to_utf8(take_co_string(raw)), own = from_own_origin(args),
                   document = messages_.document()] {
        WebView2View* me = *self;
        if (!me || !me->view_) return;
        Win32CommandHost host(me->hwnd_);
        const auto reply =
            handle_bridge_message(text, own, me->callbacks_.dispatch, host, me->messages_, document);
        // The command may have closed the window, and this object with it.
        if (reply && *self && me->view_) me->view_->PostWebMessageAsString(to_wide(*reply).c_str());
    };
    // The runtime supports no nested message loop inside its event handlers (such reentrancy
    // leaves the handler on the stack for good, per "Threading model for WebView2 apps"), and a
    // command may run one (save_file's dialog): commands run from the window's queue once this
    // handler has returned. Only a full queue (10,000 messages) answers here.
    if (!post_task(hwnd_, answer)) answer();
    return S_OK;
}

// Registers a new handler for one of the web view's events; the web view keeps it.
template <class H, class F>
bool WebView2View::subscribe(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(H*, EventRegistrationToken*),
                             std::string_view call, F fn) {
    EventRegistrationToken token;
    const ComPtr<H> handler = make_handler<H>(guarded(std::move(fn)));
    return succeeded((view_.get()->*add)(handler.get(), &token), call);
}

// The page never leaves its origin: links go through open_url, and a navigation elsewhere is
// cancelled before anything of it loads. The runtime still completes a cancelled navigation
// (unsuccessfully), so its id is remembered to keep it out of the page-load lines.
HRESULT WebView2View::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR raw = nullptr;
    const std::wstring uri = SUCCEEDED(args->get_Uri(&raw)) ? take_co_string(raw) : std::wstring();
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (!own_path(uri)) {
        refused_navigations_.insert(id);
        return args->put_Cancel(TRUE);
    }
    load_asked_ = false;
    loads_under_way_.insert(id);
    messages_.page_started();
    callbacks_.page_load(PageLoadEvent::started);
    return S_OK;
}

// Only a successful completion is a loaded page: the runtime also completes a navigation that
// failed, that was stopped, and one that another navigation superseded before it completed
// (IsSuccess FALSE, "ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess"). Reporting
// those as loads would tell the renderer-loss rule that a hung renderer answers again: during
// a hang, the reload sent once the hang has lasted too long supersedes the one still waiting,
// and every later report would reload again without ever being counted.
HRESULT WebView2View::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (refused_navigations_.erase(id)) return S_OK;
    loads_under_way_.erase(id);
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success) {
        reload_wanted_ = false;  // the page is there afresh
        callbacks_.page_load(PageLoadEvent::finished);
        return S_OK;
    }
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    (void)args->get_WebErrorStatus(&status);
    // Superseded or stopped: the navigation that took its place completes for itself.
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return S_OK;
    append_log_line(page_load_failed_line(static_cast<int>(status)));
    if (std::exchange(reload_wanted_, false)) (void)load_page();
    return S_OK;
}

bool WebView2View::configure_settings() {
    ComPtr<ICoreWebView2Settings> settings;
    if (!succeeded(view_->get_Settings(settings.put()), "get_Settings")) return false;
    // Zoom by keys, wheel and pinch stays off: the page zooms itself. The other browser keys
    // keep the runtime's defaults.
    if (!succeeded(settings->put_IsZoomControlEnabled(FALSE), "put_IsZoomControlEnabled") ||
        !succeeded(settings->put_IsStatusBarEnabled(FALSE), "put_IsStatusBarEnabled"))
        return false;
    ComPtr<ICoreWebView2Settings5> s5;
    if (!query(settings.get(), s5)) missing_.emplace_back(kMissingSettings5);
    else if (!succeeded(s5->put_IsPinchZoomEnabled(FALSE), "put_IsPinchZoomEnabled")) return false;
    // "-webkit-app-region: drag" moves the window only with non-client regions on; a runtime too
    // old to have them gets the drag-region script, which starts the move through the bridge.
    ComPtr<ICoreWebView2Settings9> s9;
    if (!query(settings.get(), s9)) {
        drag_by_bridge_ = true;
        missing_.emplace_back(kMissingSettings9);
    } else if (!succeeded(s9->put_IsNonClientRegionSupportEnabled(TRUE),
                          "put_IsNonClientRegionSupportEnabled")) {
        return false;
    }
    return true;
}

// Loads the page, unless a load of it is on its way already: then that one brings the page, and
// a failure of it loads again. A Navigate now would supersede it, and while the renderer hangs
// neither would complete.
HRESULT WebView2View::load_page() {
    if (load_asked_ || !loads_under_way_.empty()) {
        reload_wanted_ = true;
        return S_OK;
    }
    const std::wstring url = std::wstring(kWebOrigin) + L"/" + to_wide(config_.window.url);
    const HRESULT hr = view_->Navigate(url.c_str());
    if (SUCCEEDED(hr)) load_asked_ = true;
    return hr;
}

void WebView2View::navigate_to_page() {
    if (!succeeded(load_page(), "Navigate")) return;
    if (std::exchange(set_up_, true)) return;
    if (auto err = callbacks_.setup()) fail(*err);
}

// While the overlay is not the active window the player is in the game, which wants every
// megabyte: the runtime is asked to keep the page's memory low (it trims caches and may page
// out; scripts keep running and the view stays on screen), and to return to normal when the
// player comes back. Runtimes before 1.0.1823 lack the setting and keep their own. It is a
// hint: a refusal leaves the view as it was and is not worth ending the program for.
void WebView2View::set_memory_target(bool low) {
    ComPtr<ICoreWebView2_19> v19;
    if (!view_ || low == memory_low_ || !query(view_.get(), v19)) return;
    const auto level =
        low ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL;
    if (SUCCEEDED(v19->put_MemoryUsageTargetLevel(level))) memory_low_ = low;
}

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
HRESULT WebView2View::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
    args->get_ProcessFailedKind(&kind);
    RendererLoss why;
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            if (callbacks_.renderer_lost(RendererLoss::browser_exited)) {
                auto anew = [self = self_] {
                    if (WebView2View* me = *self) me->make_anew();
                };
                if (!post_task(hwnd_, anew)) anew();
            }
            return S_OK;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: why = loss_of(args); break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            why = RendererLoss::unresponsive;
            break;
        default: return S_OK;
    }
    if (callbacks_.renderer_lost(why)) (void)load_page();
    return S_OK;
}

// The page is loaded only once the bridge script is in place, so its first script finds it.
bool WebView2View::configure() {
    if (!configure_settings()) return false;
    const std::wstring filter = std::wstring(kWebOrigin) + L"/*";
    if (!succeeded(
            view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
            "AddWebResourceRequestedFilter"))
        return false;
    const bool subscribed =
        subscribe(&ICoreWebView2::add_WebResourceRequested, "add_WebResourceRequested",
                  [](WebView2View& me, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) {
                      return me.on_resource(a);
                  }) &&
        subscribe(&ICoreWebView2::add_WebMessageReceived, "add_WebMessageReceived",
                  [](WebView2View& me, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
                      return me.on_message(a);
                  }) &&
        subscribe(&ICoreWebView2::add_NavigationStarting, "add_NavigationStarting",
                  [](WebView2View& me, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
                      return me.on_navigation_starting(a);
                  }) &&
        subscribe(&ICoreWebView2::add_NavigationCompleted, "add_NavigationCompleted",
                  [](WebView2View& me, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
                      return me.on_navigation_completed(a);
                  }) &&
        subscribe(&ICoreWebView2::add_ProcessFailed, "add_ProcessFailed",
                  [](WebView2View& me, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) {
                      return me.on_process_failed(a);
                  }) &&
        // No second window: the page opens links through open_url.
        subscribe(&ICoreWebView2::add_NewWindowRequested, "add_NewWindowRequested",
                  [](WebView2View&, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
                      return a->put_Handled(TRUE);
                  });
    if (!subscribed) return false;
    std::string scripts = bridge_script(kPostExpr, kVersion);
    // The web view covers the window's border: the page reports presses on it (no reply).
    constexpr char kPost[] = "(text) => window.chrome.webview.postMessage(text)";
    if (config_.window.resizable) scripts += edge_resize_script(kPost);
    if (drag_by_bridge_) scripts += drag_region_script(kPost);
    const std::wstring script = to_wide(scripts);
    const auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        guarded([](WebView2View& me, HRESULT hr, LPCWSTR) {
            if (me.succeeded(hr, "AddScriptToExecuteOnDocumentCreated")) me.navigate_to_page();
            return S_OK;
        }));
    return succeeded(view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()),
                     "AddScriptToExecuteOnDocumentCreated");
}

HRESULT WebView2View::on_controller(HRESULT hr, ICoreWebView2Controller* controller) {
    restore_background_variable();
    if (FAILED(hr) || !controller) {
        fail("the web view could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
    ComPtr<ICoreWebView2Controller2> c2;
    if (!query(controller, c2)) missing_.emplace_back(kMissingController2);
    else if (!succeeded(c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0}),
                        "put_DefaultBackgroundColor"))
        return S_OK;
    // Files dropped on the window must not reach the page (nor navigate the view to them).
    ComPtr<ICoreWebView2Controller4> c4;
    if (!query(controller, c4)) missing_.emplace_back(kMissingController4);
    else if (!succeeded(c4->put_AllowExternalDrop(FALSE), "put_AllowExternalDrop")) return S_OK;
    resized(hwnd_);
    if ((!IsWindowVisible(hwnd_) || IsIconic(hwnd_)) && SUCCEEDED(controller->put_IsVisible(FALSE)))
        visible_ = false;
    if (!succeeded(controller->get_CoreWebView2(view_.put()), "get_CoreWebView2")) return S_OK;
    if (!view_) {
        fail("the web view has no CoreWebView2");
        return S_OK;
    }
    // The runtime's libraries are loaded now; a crash filter one of them set would leave a crash
    // without its box.
    if (reclaim_win32_crash_filter()) append_log_line(kCrashFilterReclaimed);
    ComPtr<ICoreWebView2_19> v19;
    if (!query(view_.get(), v19)) missing_.emplace_back(kMissingWebView19);
    if (!configure()) return S_OK;
    // The window may have lost its activation before the view existed.
    set_memory_target(GetActiveWindow() != hwnd_);
    LPWSTR version = nullptr;
    const std::string v =
        SUCCEEDED(env_->get_BrowserVersionString(&version)) ? to_utf8(take_co_string(version)) : "";
    append_log_line(runtime_features_line("WebView2", v, missing_));
    return S_OK;
}

// The view in the main window, once both are there.
void WebView2View::create_controller() {
    if (!env_ || !hwnd_) return;
    const auto done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(guarded(
        [](WebView2View& me, HRESULT hr, ICoreWebView2Controller* c) { return me.on_controller(hr, c); }));
    (void)succeeded(env_->CreateCoreWebView2Controller(hwnd_, done.get()), "CreateCoreWebView2Controller");
}

HRESULT WebView2View::on_environment(HRESULT hr, ICoreWebView2Environment* env) {
    if (FAILED(hr) || !env) {
        restore_background_variable();
        fail("the WebView2 environment could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    env_ = ComPtr<ICoreWebView2Environment>::retain(env);
    create_controller();
    return S_OK;
}

// Starts making the environment; it completes later, from this thread's queue (on_environment).
std::optional<std::string> WebView2View::create_environment() {
    // Transparent from the view's first frame: the controller's own setting comes only once the
    // view exists, after the runtime has drawn its default white into it. The variable is read
    // when the controller is made, on every runtime version ("CoreWebView2ControllerOptions.
    // DefaultBackgroundColor", which names it as the older way and keeps it supported).
    // The player's own value comes back once the view exists (restore_background_variable).
    SetEnvironmentVariableW(kBackgroundVariable, L"00000000");
    const auto done = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        guarded([](WebView2View& me, HRESULT hr, ICoreWebView2Environment* env) {
            return me.on_environment(hr, env);
        }));
    const HRESULT hr =
        create_environment_(nullptr, folder_.empty() ? nullptr : folder_.c_str(), nullptr, done.get());
    if (FAILED(hr)) {
        restore_background_variable();
        return "CreateCoreWebView2EnvironmentWithOptions: " + hresult_text(hr);
    }
    return std::nullopt;
}

// The view after its browser process ended: let go of it and of its environment (its calls all
// fail now; it is closed already, so no Close() on it), and make both again as at the start,
// with the same folder and options; the page is loaded once the new view is there.
void WebView2View::make_anew() {
    if (!IsWindow(hwnd_)) return;  // the window closed meanwhile: nothing to show it in
    let_go();
    if (auto err = create_environment()) fail(*err);
}

void WebView2View::let_go() {
    view_.reset();
    controller_.reset();
    env_.reset();
    // What belonged to that view.
    refused_navigations_.clear();
    load_asked_ = false;
    loads_under_way_.clear();
    reload_wanted_ = false;
    memory_low_ = false;
    visible_ = true;
    drag_by_bridge_ = false;
    missing_.clear();
}

void WebView2View::close() {
    if (controller_) (void)controller_->Close();  // nothing to do if it fails: it is going
    let_go();
}

std::optional<std::string> WebView2View::begin() {
    std::string error;
    HMODULE loader = load_webview2_loader(&error);
    if (!loader) return error;
    log_runtime_check_disagreement();
    create_environment_ = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create_environment_)
        return std::string("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    folder_ = user_data_folder();
    return create_environment();
}

void WebView2View::place(HWND hwnd) {
    hwnd_ = hwnd;
    create_controller();
}

// Keeps the web view the size of the window. Minimised, the window's client area is 0 x 0 and no
// WM_SIZE comes here (see win32_main_window.cpp).
void WebView2View::resized(HWND hwnd) {
    if (!controller_ || hwnd != hwnd_) return;
    RECT r;
    GetClientRect(hwnd, &r);
    controller_->put_Bounds(r);
}

// In windowed hosting the runtime's own windows learn nothing of a move of ours; it places its
// tooltips and menus from where it last heard the window was.
void WebView2View::moved(HWND hwnd) {
    if (controller_ && hwnd == hwnd_) controller_->NotifyParentWindowPositionChanged();
}

// The player went elsewhere, most often back to the game, or came back.
void WebView2View::activated(HWND hwnd, bool active) {
    if (hwnd == hwnd_) set_memory_target(!active);
}

// Minimised or hidden, the page need not draw (the runtime stops rendering and may throttle).
void WebView2View::visibility_changed(HWND hwnd, bool visible) {
    if (!controller_ || hwnd != hwnd_ || visible == visible_) return;
    if (SUCCEEDED(controller_->put_IsVisible(visible))) visible_ = visible;
}

// The keyboard goes on to the page (Alt+Tab, a click on the window): the window itself does
// nothing with it.
void WebView2View::focused(HWND hwnd) {
    if (controller_ && hwnd == hwnd_)
        (void)controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// Closed before its window is destroyed, as Microsoft's sample host does (AppWindow.cpp,
// WM_CLOSE): a controller that outlives its parent window gets failed calls, and public reports
// (WebView2Feedback) show an occasional hang in its teardown then.
void WebView2View::closing(HWND hwnd) {
    if (hwnd == hwnd_) close();
}

WebView2View* web_view_of(HWND hwnd) { return dynamic_cast<WebView2View*>(window_state(hwnd)); }

}  // namespace tarrowin
