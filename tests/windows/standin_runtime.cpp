// A stand-in for the WebView2 runtime's loader library, for tests on machines without the
// runtime. Built as WebView2Loader.dll, it creates environment, controller and web view objects
// that record what the adapter asks of them and call its handlers when a test says so.
#include <WebView2.h>
#include <shlwapi.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "windows/win_text.h"

using tarrowin::to_utf8;
using tarrowin::to_wide;

namespace {

// The IUnknown part shared by every stand-in object: it answers for its interface `I` and for
// the interfaces `I` derives from (`Bases`).
template <class I, class... Bases>
struct Object : I {
    std::atomic<ULONG> refs{1};
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        const bool ours = riid == __uuidof(I) || riid == __uuidof(IUnknown) || ((riid == __uuidof(Bases)) || ...);
        *out = ours ? static_cast<I*>(this) : nullptr;
        if (!ours) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
    virtual ~Object() = default;
};

LPWSTR co_string(const std::wstring& s) {
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    return p;
}

nlohmann::json g_record = nlohmann::json::object();  // what the adapter asked for
ICoreWebView2WebResourceRequestedEventHandler* g_on_resource = nullptr;
ICoreWebView2WebMessageReceivedEventHandler* g_on_message = nullptr;
ICoreWebView2NavigationStartingEventHandler* g_on_starting = nullptr;
ICoreWebView2NavigationCompletedEventHandler* g_on_completed = nullptr;
ICoreWebView2* g_view = nullptr;

struct Settings final : Object<ICoreWebView2Settings9, ICoreWebView2Settings3, ICoreWebView2Settings> {
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { g_record["zoomControl"] = !!v; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { g_record["statusBar"] = !!v; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override { g_record["acceleratorKeys"] = !!v; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL v) override { g_record["nonClientRegions"] = !!v; return S_OK; }
};

template <class H>
void keep(H*& slot, H* h, EventRegistrationToken* token) {
    h->AddRef();
    slot = h;
    if (token) token->value = 1;
}

struct View final : Object<ICoreWebView2> {
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        *out = new Settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override { g_record["navigate"] = to_utf8(uri); return S_OK; }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        g_record["scripts"].push_back(to_utf8(script));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        g_record["posted"].push_back(to_utf8(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        g_record["postedStrings"].push_back(to_utf8(text));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) override { keep(g_on_message, h, t); return S_OK; }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        g_record["filters"].push_back(to_utf8(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override { keep(g_on_resource, h, t); return S_OK; }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override { keep(g_on_starting, h, t); return S_OK; }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override { keep(g_on_completed, h, t); return S_OK; }
};

struct Controller final : Object<ICoreWebView2Controller2, ICoreWebView2Controller> {
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
        g_record["bounds"] = {r.left, r.top, r.right, r.bottom};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        if (!g_view) g_view = new View;
        g_view->AddRef();
        *out = g_view;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
        g_record["background"] = {c.A, c.R, c.G, c.B};
        return S_OK;
    }
};

struct Response final : Object<ICoreWebView2WebResourceResponse> {
    nlohmann::json data;
};

struct Environment final : Object<ICoreWebView2Environment> {
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
        g_record["parentIsWindow"] = IsWindow(parent) != FALSE;
        auto* c = new Controller;
        h->Invoke(S_OK, c);
        c->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** out) override {
        auto* r = new Response;
        std::string body;
        if (content) {
            char buf[65536];
            ULONG n = 0;
            while (SUCCEEDED(content->Read(buf, sizeof buf, &n)) && n) body.append(buf, n);
        }
        r->data = {{"status", status}, {"reason", to_utf8(reason)}, {"headers", to_utf8(headers)}, {"body", body}};
        *out = r;
        return S_OK;
    }
};

struct Request final : Object<ICoreWebView2WebResourceRequest> {
    std::wstring uri;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { *out = co_string(uri); return S_OK; }
};
struct RequestArgs final : Object<ICoreWebView2WebResourceRequestedEventArgs> {
    Request* request = new Request;
    Response* response = nullptr;
    ~RequestArgs() override {
        request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        request->AddRef();
        *out = request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
        r->AddRef();
        response = static_cast<Response*>(r);
        return S_OK;
    }
};
struct MessageArgs final : Object<ICoreWebView2WebMessageReceivedEventArgs> {
    std::wstring text;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override { *out = co_string(text); return S_OK; }
};
struct StartingArgs final : Object<ICoreWebView2NavigationStartingEventArgs> {};
struct CompletedArgs final : Object<ICoreWebView2NavigationCompletedEventArgs> {};

int give(const std::string& s, char* out, int cap) {
    if (static_cast<int>(s.size()) < cap) memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
    g_record["userDataFolder"] = user_data_folder ? to_utf8(user_data_folder) : "";
    auto* env = new Environment;
    h->Invoke(S_OK, env);
    env->Release();
    return S_OK;
}

// What the adapter asked for so far, as JSON; returns the length (copied when it fits).
__declspec(dllexport) int StandIn_Record(char* out, int cap) { return give(g_record.dump(), out, cap); }

// A request of the page; the answer as JSON {status, reason, headers, body} or null.
__declspec(dllexport) int StandIn_Request(const wchar_t* uri, char* out, int cap) {
    auto* args = new RequestArgs;
    args->request->uri = uri;
    if (g_on_resource) g_on_resource->Invoke(g_view, args);
    const std::string answer = args->response ? args->response->data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "null";
    args->Release();
    return give(answer, out, cap);
}

// A web message from the page.
__declspec(dllexport) void StandIn_WebMessage(const wchar_t* text) {
    auto* args = new MessageArgs;
    args->text = text;
    if (g_on_message) g_on_message->Invoke(g_view, args);
    args->Release();
}

// Navigation events: 0 started, 1 completed.
__declspec(dllexport) void StandIn_Navigation(int phase) {
    if (phase == 0 && g_on_starting) {
        auto* a = new StartingArgs;
        g_on_starting->Invoke(g_view, a);
        a->Release();
    }
    if (phase == 1 && g_on_completed) {
        auto* a = new CompletedArgs;
        g_on_completed->Invoke(g_view, a);
        a->Release();
    }
}
}
