// The WebView2 SDK header, as the adapter and the stand-in runtime use it under mingw-w64.
// The SDK's MIDL-generated header gives each interface an IID_<name> constant but no
// __CRT_UUID_DECL, so mingw's __uuidof cannot name its interfaces; iid_of<I>() does, for the
// interfaces listed here (a missing one fails at link time, never at run time).
#pragma once
#include <windows.h>

#include <WebView2.h>

namespace tarrowin {

template <class I>
const IID& iid_of();

#define TARROWIN_WV2_IID(I)         \
    template <>                     \
    inline const IID& iid_of<I>() { \
        return IID_##I;             \
    }
TARROWIN_WV2_IID(IUnknown)
TARROWIN_WV2_IID(ICoreWebView2_19)
TARROWIN_WV2_IID(ICoreWebView2Settings5)
TARROWIN_WV2_IID(ICoreWebView2Settings9)
TARROWIN_WV2_IID(ICoreWebView2Controller2)
TARROWIN_WV2_IID(ICoreWebView2Controller4)
TARROWIN_WV2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
TARROWIN_WV2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
TARROWIN_WV2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
TARROWIN_WV2_IID(ICoreWebView2WebResourceRequestedEventHandler)
TARROWIN_WV2_IID(ICoreWebView2WebMessageReceivedEventHandler)
TARROWIN_WV2_IID(ICoreWebView2NavigationStartingEventHandler)
TARROWIN_WV2_IID(ICoreWebView2NavigationCompletedEventHandler)
TARROWIN_WV2_IID(ICoreWebView2NewWindowRequestedEventHandler)
TARROWIN_WV2_IID(ICoreWebView2ProcessFailedEventHandler)
TARROWIN_WV2_IID(ICoreWebView2ProcessFailedEventArgs2)
#undef TARROWIN_WV2_IID

}  // namespace tarrowin
