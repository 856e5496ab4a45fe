// Our stand-in for the WebView2 SDK header, for builds without the SDK (this machine). It
// declares only what the adapter uses, with the same names and call shapes, so the adapter's
// source builds against either; the interface identities and layouts are our own and match
// only the stand-in runtime (tests/windows/standin_runtime.cpp), never the real one.
#pragma once
#include <objidl.h>
#include <windows.h>

// Filled in by the add_* methods of ICoreWebView2 when a handler is registered.
typedef struct EventRegistrationToken {
    __int64 value;
} EventRegistrationToken;

// Passed by value to put_DefaultBackgroundColor, so the field order A, R, G, B is part of the
// call's layout.
typedef struct COREWEBVIEW2_COLOR {
    BYTE A, R, G, B;
} COREWEBVIEW2_COLOR;

// The only value declared, and the one passed to AddWebResourceRequestedFilter.
typedef enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0 } COREWEBVIEW2_WEB_RESOURCE_CONTEXT;

// Declared ahead because the handlers' Invoke signatures and the getters below name these types
// before they are defined.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

// Declares the struct first, then attaches a GUID to it with mingw's __CRT_UUID_DECL. Adding `n`
// to the first field gives each interface its own identity. `n` must stay unique, and each
// identity must match the runtime that implements these interfaces.
#define TW_STANDIN_INTERFACE(name, base, n) \
    struct name;                            \
    __CRT_UUID_DECL(name, 0x7a5e0000 + n, 0x7a5e, 0x4e11, 0x9c, 0x3b, 0x54, 0x41, 0x4e, 0x44, 0x49, 0x4e)

TW_STANDIN_INTERFACE(ICoreWebView2Settings, IUnknown, 1);
// Methods are pure virtual, so their declaration order fixes the vtable slots the runtime calls
// through. Reordering or inserting a method here changes the layout.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings, 2);
// A derived interface adds its slots after those of its base. The adapter obtains it from an
// ICoreWebView2Settings by QueryInterface, for example through query in win32_com.h.
struct ICoreWebView2Settings3 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2Settings9, ICoreWebView2Settings3, 3);
struct ICoreWebView2Settings9 : ICoreWebView2Settings3 {
    virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL) = 0;
};

TW_STANDIN_INTERFACE(ICoreWebView2WebResourceRequest, IUnknown, 4);
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2WebResourceResponse, IUnknown, 5);
// Has no methods of its own. It is only created by CreateWebResourceResponse and handed back
// through put_Response.
struct ICoreWebView2WebResourceResponse : IUnknown {};
TW_STANDIN_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, 6);
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, 7);
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2NavigationStartingEventArgs, IUnknown, 8);
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {};
TW_STANDIN_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, IUnknown, 9);
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {};

// Generates a handler interface with one pure virtual Invoke taking the listed parameters.
// ComHandler in win32_com.h specializes on decltype(&I::Invoke) to implement it around a
// std::function.
#define TW_STANDIN_HANDLER(name, n, ...)                                   \
    TW_STANDIN_INTERFACE(name, IUnknown, n);                               \
    struct name : IUnknown {                                               \
        virtual HRESULT STDMETHODCALLTYPE Invoke(__VA_ARGS__) = 0;         \
    }

// Completion handlers receive the call's HRESULT and then the object it created.
TW_STANDIN_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 10, HRESULT, ICoreWebView2Environment*);
TW_STANDIN_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 11, HRESULT, ICoreWebView2Controller*);
TW_STANDIN_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, 12, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*);
TW_STANDIN_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, 13, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*);
TW_STANDIN_HANDLER(ICoreWebView2NavigationStartingEventHandler, 14, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*);
TW_STANDIN_HANDLER(ICoreWebView2NavigationCompletedEventHandler, 15, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*);
// Receives the HRESULT and a string pointer.
TW_STANDIN_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 16, HRESULT, LPCWSTR);

TW_STANDIN_INTERFACE(ICoreWebView2, IUnknown, 17);
struct ICoreWebView2 : IUnknown {
    // Yields the base settings interface. Settings3 and Settings9 are reached from it by
    // QueryInterface.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                              EventRegistrationToken* token) = 0;
};

TW_STANDIN_INTERFACE(ICoreWebView2Controller, IUnknown, 18);
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};
TW_STANDIN_INTERFACE(ICoreWebView2Controller2, ICoreWebView2Controller, 19);
// Reached from an ICoreWebView2Controller by QueryInterface, so its slot follows the base
// interface's two.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};

TW_STANDIN_INTERFACE(ICoreWebView2Environment, IUnknown, 20);
struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // Wraps a stream, status, reason and header text into a response that is later handed to
    // put_Response.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

// Exported by the loader library, which the adapter loads at run time.
STDAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                IUnknown* environmentOptions,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
