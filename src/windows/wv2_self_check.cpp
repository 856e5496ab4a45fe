/*
 * Answers the self-check's questions from the runtime objects of a WebView2View.
 * web_view_engine_facts reads the browser version and uses has<> to probe the optional interfaces
 * of the controller, settings and view. web_view_memory gathers process ids, preferably from
 * ICoreWebView2Environment8's process list, and otherwise from the view's browser process. It then
 * adds up the working sets it can read. The iid_of specialization lets query name Environment8.
 */
#include "windows/wv2_self_check.h"

#include <psapi.h>

#include <vector>

#include "core/messages.h"
#include "windows/win32_com.h"
#include "windows/win32_handle.h"
#include "windows/win32_text.h"
#include "windows/wv2_adapter.h"

namespace tarrowin {

// Only the self-check asks for the runtime's process list.
template <>
inline const IID& iid_of<ICoreWebView2Environment8>() {
    return IID_ICoreWebView2Environment8;
}

namespace {

// A null source counts as lacking the interface; the queried pointer is released when has returns.
template <class I, class From>
bool has(From* from) {
    ComPtr<I> out;
    return from && query(from, out);
}

std::optional<std::uint64_t> working_set(DWORD pid) {
    // A process that has exited or cannot be opened gives nullopt, so it is left out of the total
    // rather than counted as zero.
    const Win32Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!process.ok() || !GetProcessMemoryInfo(process.get(), &pmc, sizeof pmc)) return std::nullopt;
    return pmc.WorkingSetSize;
}

}  // namespace

EngineCheckFacts web_view_engine_facts(const WebView2View* web) {
    EngineCheckFacts f;
    ICoreWebView2Environment* env = web ? web->environment() : nullptr;
    // With no view or no environment yet, only version_error is set and the feature list stays
    // empty.
    if (!env) {
        f.version_error = kWebViewNotMadeYet;
        return f;
    }
    LPWSTR version = nullptr;
    const HRESULT hr = env->get_BrowserVersionString(&version);
    // Both a success code and a non-empty string are needed for a version.
    if (SUCCEEDED(hr) && version && *version) f.version = "WebView2 " + to_utf8(version);
    else f.version_error = "get_BrowserVersionString: " + system_error_text(static_cast<DWORD>(hr));
    CoTaskMemFree(version);

    // The optional interfaces the program uses, and for what (wv2_adapter.cpp).
    ICoreWebView2Controller* controller = web->controller();
    ICoreWebView2* view = web->view();
    ComPtr<ICoreWebView2Settings> settings;
    // If get_Settings fails, settings stays null, and both settings features report false.
    if (view) (void)view->get_Settings(settings.put());
    f.optional_features = {
        {std::string(kFeatureController2), has<ICoreWebView2Controller2>(controller)},
        {std::string(kFeatureController4), has<ICoreWebView2Controller4>(controller)},
        {std::string(kFeatureSettings5), has<ICoreWebView2Settings5>(settings.get())},
        {std::string(kFeatureSettings9), has<ICoreWebView2Settings9>(settings.get())},
        {std::string(kFeatureWebView19), has<ICoreWebView2_19>(view)},
    };
    return f;
}

std::optional<BrowserMemory> web_view_memory(const WebView2View* web) {
    if (!web) return std::nullopt;
    std::vector<DWORD> pids;
    ComPtr<ICoreWebView2Environment8> env8;
    ComPtr<ICoreWebView2ProcessInfoCollection> infos;
    if (web->environment() && query(web->environment(), env8) &&
        SUCCEEDED(env8->GetProcessInfos(infos.put())) && infos) {
        // If get_Count fails, count stays 0 and the loop does nothing.
        UINT count = 0;
        (void)infos->get_Count(&count);
        for (UINT i = 0; i < count; ++i) {
            ComPtr<ICoreWebView2ProcessInfo> info;
            INT32 pid = 0;
            // Entries that fail are skipped; the rest are still collected.
            if (SUCCEEDED(infos->GetValueAtIndex(i, info.put())) && info &&
                SUCCEEDED(info->get_ProcessId(&pid)))
                pids.push_back(static_cast<DWORD>(pid));
        }
    }
    UINT32 browser = 0;
    // The browser process is used only when the list gave no ids at all.
    if (pids.empty() && web->view() && SUCCEEDED(web->view()->get_BrowserProcessId(&browser)) && browser)
        pids.push_back(browser);
    BrowserMemory m;
    // Unreadable processes are skipped: three ids with one exited give processes 2 and the sum of
    // the other two.
    for (const DWORD pid : pids)
        if (const auto bytes = working_set(pid)) {
            m.bytes += *bytes;
            ++m.processes;
        }
    // Returns nullopt when no process could be read, rather than a zero total.
    if (!m.processes) return std::nullopt;
    return m;
}

}  // namespace tarrowin
