/*
 * Runs the WebView2 web view in the main window through a chain of asynchronous steps:
 * start_web_view loads the loader library and asks for an environment, on_environment asks for a
 * controller, and on_controller sizes the view, configures it, navigates to the app's origin and
 * runs the setup callback. All of this state sits in the single global g_web, which
 * resize_web_view also reads. Requests under the origin are answered from the configured assets by
 * serve_request. Page messages go through handle_bridge_message, and each reply is posted back.
 * Failures after start are reported through internal_error.
 */
#include "windows/webview2_adapter.h"

#include <WebView2.h>
#include <shlwapi.h>

#include "core/bridge.h"
#include "core/serve.h"
#include "diag/diagnostics.h"
#include "shell/bridge_script.h"
#include "windows/com_handler.h"
#include "windows/main_window.h"
#include "windows/win_text.h"

namespace tarrowin {
namespace {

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

// hwnd, config and callbacks are set by start_web_view before creation begins. env, controller and
// view follow from the completion handlers in that order, and each stays null until its step
// succeeds.
struct WebView {
    HWND hwnd = nullptr;
    const AppConfig* config = nullptr;
    const ShellCallbacks* callbacks = nullptr;
    ComPtr<ICoreWebView2Environment> env;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
};
WebView g_web;  // one main window, one web view

std::string hresult_text(HRESULT hr) {
    char buf[32];
    wsprintfA(buf, "HRESULT 0x%08lX", static_cast<unsigned long>(hr));
    return buf;
}

void fail(const std::string& what) { internal_error("Failed to setup app: " + what); }

// Copies a COM-allocated string and frees it; a null pointer gives an empty string.
std::wstring take_co_string(LPWSTR s) {
    std::wstring out = s ? s : L"";
    CoTaskMemFree(s);
    return out;
}

// The path of a request of our origin, or nothing for any other address.
std::optional<std::string> own_path(const std::wstring& uri) {
    // Examples: the origin plus "/app/main.js?v=2" gives "/app/main.js"; the bare origin gives an
    // empty path; the origin plus "x/y" gives nothing, so an address that only starts with the
    // origin's text is not ours.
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
    // A request that cannot be read, or that has another origin, gets no response from here.
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw))) return S_OK;
    const auto path = own_path(take_co_string(raw));
    if (!path) return S_OK;
    auto answer = serve_request(g_web.config->assets, g_web.config->policy, *path);
    ComPtr<IStream> stream;
    std::wstring headers;
    // Without an answer from serve_request, the response is a 404 with no body and no headers.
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
    // If the response cannot be created, the request is left without one.
    if (SUCCEEDED(g_web.env->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(), response.put())))
        args->put_Response(response.get());
    return S_OK;
}

// Each string message is handled at once and answered by one posted string, which the page's
// transport matches to its promise by the echoed id. Messages that are not strings are dropped.
HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;
    Win32CommandHost host(g_web.hwnd);
    // The message's source is not checked on this host yet: every message counts as the app's.
    const std::string reply = handle_bridge_message(to_utf8(take_co_string(raw)), /*from_app_origin=*/true,
                                                    g_web.callbacks->dispatch, host);
    g_web.view->PostWebMessageAsString(to_wide(reply).c_str());
    return S_OK;
}

// Registers a new handler for one of the web view's events; the web view keeps it.
template <class H, class F>
void subscribe(ICoreWebView2* view, HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(H*, EventRegistrationToken*), F fn) {
    EventRegistrationToken token;
    H* handler = make_handler<H>(std::move(fn));
    (view->*add)(handler, &token);
    // Our reference is dropped right after registering. The token is discarded, so these handlers
    // stay for the web view's lifetime.
    handler->Release();
}

// Runs before Navigate in on_controller, so the bridge script is in place for the first document.
// Settings3 and Settings9 are queried separately, and their settings are skipped when the runtime
// lacks them.
void configure(ICoreWebView2* view) {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view->get_Settings(settings.put()))) {
        settings->put_IsZoomControlEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        ComPtr<ICoreWebView2Settings3> s3;
        if (query(settings.get(), s3)) s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        // "-webkit-app-region: drag" moves the window only with non-client regions on.
        ComPtr<ICoreWebView2Settings9> s9;
        if (query(settings.get(), s9)) s9->put_IsNonClientRegionSupportEnabled(TRUE);
    }
    const std::wstring script = to_wide(bridge_script(kPostExpr, kVersion));
    view->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr);
    const std::wstring filter = std::wstring(kWebOrigin) + L"/*";
    // Requests of every context under the origin go to on_resource; other addresses are not
    // filtered here.
    view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    subscribe(view, &ICoreWebView2::add_WebResourceRequested,
              [](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) { return on_resource(a); });
    subscribe(view, &ICoreWebView2::add_WebMessageReceived,
              [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) { return on_message(a); });
    subscribe(view, &ICoreWebView2::add_NavigationStarting, [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {
        g_web.callbacks->page_load(PageLoadEvent::started);
        return S_OK;
    });
    subscribe(view, &ICoreWebView2::add_NavigationCompleted, [](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
        g_web.callbacks->page_load(PageLoadEvent::finished);
        return S_OK;
    });
}

HRESULT on_controller(HRESULT hr, ICoreWebView2Controller* controller) {
    if (FAILED(hr) || !controller) {
        fail("the web view could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    // The controller is only lent to the handler, so a reference of our own is added before g_web
    // keeps it; env is treated the same way in on_environment.
    controller->AddRef();
    g_web.controller.reset(controller);
    ComPtr<ICoreWebView2Controller2> c2;
    // All four channels are zero, which gives a fully transparent default background.
    if (query(controller, c2)) c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
    resize_web_view(g_web.hwnd);
    if (FAILED(controller->get_CoreWebView2(g_web.view.put())) || !g_web.view) {
        fail("the web view has no CoreWebView2");
        return S_OK;
    }
    configure(g_web.view.get());
    // A window url of "index.html" gives the origin followed by "/index.html".
    const std::wstring url = std::wstring(kWebOrigin) + L"/" + to_wide(g_web.config->window.url);
    g_web.view->Navigate(url.c_str());
    // setup runs once navigation has begun; its error text goes to fail.
    if (auto err = g_web.callbacks->setup()) fail(*err);
    return S_OK;
}

HRESULT on_environment(HRESULT hr, ICoreWebView2Environment* env) {
    if (FAILED(hr) || !env) {
        fail("the WebView2 environment could not be created (" + hresult_text(hr) + ")");
        return S_OK;
    }
    env->AddRef();
    g_web.env.reset(env);
    auto* done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(on_controller);
    hr = env->CreateCoreWebView2Controller(g_web.hwnd, done);
    done->Release();
    if (FAILED(hr)) fail("CreateCoreWebView2Controller: " + hresult_text(hr));
    return S_OK;
}

// A fixed per-user folder: never the executable's folder or name, so every copy of the
// program shares one profile and the page's local storage survives restarts.
std::wstring user_data_folder() {
    std::wstring base;
    // LOCALAPPDATA is tried first, then TEMP. The result is empty when neither is set, and
    // start_web_view then passes no folder to the runtime.
    if (!env_var(L"LOCALAPPDATA", &base) && !env_var(L"TEMP", &base)) return {};
    return base + L"\\Tarrowin\\WebView2";
}

}  // namespace

// Does nothing before the controller exists or for any other window; otherwise the web view fills
// the whole client area.
void resize_web_view(HWND hwnd) {
    if (!g_web.controller || hwnd != g_web.hwnd) return;
    RECT r;
    GetClientRect(hwnd, &r);
    g_web.controller->put_Bounds(r);
}

// Stores hwnd and the addresses of config and callbacks in g_web, so both must outlive the web
// view. A null return means only that creation has started; later failures arrive through fail.
std::optional<std::string> start_web_view(HWND hwnd, const AppConfig& config, const ShellCallbacks& callbacks) {
    HMODULE loader = LoadLibraryW(L"WebView2Loader.dll");
    if (!loader) return "WebView2Loader.dll: " + system_error_text(GetLastError());
    using CreateFn = decltype(&CreateCoreWebView2EnvironmentWithOptions);
    auto create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) return std::string("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    g_web.hwnd = hwnd;
    g_web.config = &config;
    g_web.callbacks = &callbacks;
    const std::wstring folder = user_data_folder();
    auto* done = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(on_environment);
    const HRESULT hr = create(nullptr, folder.empty() ? nullptr : folder.c_str(), nullptr, done);
    done->Release();
    if (FAILED(hr)) return "CreateCoreWebView2EnvironmentWithOptions: " + hresult_text(hr);
    return std::nullopt;
}

}  // namespace tarrowin
