# The WebView2 SDK package, restored by scripts/setup.sh from NuGet at the version pinned in
# cmake/webview2-sdk.csproj. The shipped executable compiles against its WebView2.h and ships
# its x64 WebView2Loader.dll and licence beside it.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/webview2-sdk.csproj pin REGEX "Microsoft.Web.WebView2\" Version=")
string(REGEX REPLACE ".*Version=\"\\[([0-9.]+)\\]\".*" "\\1" TARROWIN_WEBVIEW2_VERSION "${pin}")
set(TARROWIN_NUGET_PACKAGES "/var/cache/tarrowin/nuget" CACHE PATH "NuGet packages folder that scripts/setup.sh restores into")
set(TARROWIN_WEBVIEW2_SDK "${TARROWIN_NUGET_PACKAGES}/microsoft.web.webview2/${TARROWIN_WEBVIEW2_VERSION}"
    CACHE PATH "folder of the Microsoft.Web.WebView2 package")
if(NOT EXISTS ${TARROWIN_WEBVIEW2_SDK}/build/native/include/WebView2.h)
  message(FATAL_ERROR "no WebView2 SDK ${TARROWIN_WEBVIEW2_VERSION} in ${TARROWIN_WEBVIEW2_SDK}: run scripts/setup.sh")
endif()
set(WEBVIEW2_INCLUDE ${TARROWIN_WEBVIEW2_SDK}/build/native/include)
set(WEBVIEW2_LOADER_DLL ${TARROWIN_WEBVIEW2_SDK}/runtimes/win-x64/native/WebView2Loader.dll)
set(WEBVIEW2_LICENSE ${TARROWIN_WEBVIEW2_SDK}/LICENSE.txt)
set(WEBVIEW2_NOTICE ${TARROWIN_WEBVIEW2_SDK}/NOTICE.txt)
