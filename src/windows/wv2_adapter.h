// The WebView2 adapter: creates the runtime's environment, controller and web view in the main
// window, serves the page's origin from the embedded assets, carries the bridge over web
// messages and reports page loads. Builds against the WebView2 SDK's header, or against our
// stand-in of it where the SDK cannot be had.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/host_messages.h"
#include "core/shell.h"
#include "windows/win32_com.h"
#include "windows/win32_main_window.h"
#include "windows/wv2_sdk.h"

namespace tarrowin {

// The page's fixed origin: a host name the adapter answers itself (no request leaves the machine).
inline constexpr wchar_t kWebOrigin[] = L"http://tarrowin.localhost";

// The web view of the main window and all it needs, given to the window as its state
// (give_window_state): it follows the window's events (keeps its size, hears where it moved,
// lowers its memory target while another window is active, stops drawing while hidden, takes
// the focus, closes before the window is destroyed) and goes with the window.
class WebView2View : public MainWindowState {
public:
    WebView2View(const AppConfig& config, const ShellCallbacks& callbacks);
    ~WebView2View() override;  // closes the view, if the window has not
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;

    // Loads the runtime's loader library and starts creating the runtime's environment, before
    // any window is shown: a failure now (no loader, no runtime) is returned as text, and a
    // failure later, asynchronously on this thread, goes to the internal-error hook as "Failed
    // to setup app: …".
    [[nodiscard]] std::optional<std::string> begin();
    // The web view goes into `hwnd` (created once both the environment and the window are there).
    void place(HWND hwnd);
    // Closes the web view and lets go of the runtime's objects, inside the apartment they belong
    // to. Closing twice does nothing.
    void close();

    // The page's host messages, sent over the web view's bridge.
    HostMessages& messages() { return messages_; }

    // The runtime's objects (for the self-check); null before creation and after close.
    [[nodiscard]] ICoreWebView2Environment* environment() const { return env_.get(); }
    [[nodiscard]] ICoreWebView2Controller* controller() const { return controller_.get(); }
    [[nodiscard]] ICoreWebView2* view() const { return view_.get(); }

    void resized(HWND hwnd) override;
    void moved(HWND hwnd) override;
    void activated(HWND hwnd, bool active) override;
    void visibility_changed(HWND hwnd, bool visible) override;
    void focused(HWND hwnd) override;
    void closing(HWND hwnd) override;

private:
    using CreateEnvironmentFn = decltype(&CreateCoreWebView2EnvironmentWithOptions);

    // What the runtime's handlers hold of this object: empty once it is gone, so a completion
    // that comes after the window (and this with it) was destroyed does nothing.
    using Self = std::shared_ptr<WebView2View*>;
    template <class F>
    auto guarded(F fn) const;

    std::optional<std::string> create_environment();
    void create_controller();
    void make_anew();
    void let_go();
    void restore_background_variable() const;
    void fail(const std::string& what) const;
    bool succeeded(HRESULT hr, std::string_view call) const;
    template <class H, class F>
    bool subscribe(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(H*, EventRegistrationToken*),
                   std::string_view call, F fn);
    bool configure_settings();
    bool configure();
    HRESULT load_page();
    void navigate_to_page();
    void set_memory_target(bool low);
    void post_to_page(const std::string& text);

    HRESULT on_environment(HRESULT hr, ICoreWebView2Environment* env);
    HRESULT on_controller(HRESULT hr, ICoreWebView2Controller* controller);
    HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);

    Self self_ = std::make_shared<WebView2View*>(this);
    HWND hwnd_ = nullptr;
    const AppConfig& config_;
    const ShellCallbacks& callbacks_;
    // How the environment was made, to make it again after the browser process is gone.
    CreateEnvironmentFn create_environment_ = nullptr;
    std::wstring folder_;
    bool set_up_ = false;  // the setup callback ran (once a run, not again for a view made anew)
    // The background variable as the program was started with it (none: unset).
    std::optional<std::wstring> background_variable_;
    ComPtr<ICoreWebView2Environment> env_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    std::set<UINT64> refused_navigations_;
    // The page's loads on their way: one asked of the runtime and not yet started, and those of
    // our origin started and not yet completed. While one is on its way no other is asked for
    // (a second Navigate would supersede it), and a reload wanted meanwhile waits for its end.
    bool load_asked_ = false;
    std::set<UINT64> loads_under_way_;
    bool reload_wanted_ = false;
    bool memory_low_ = false;  // the memory target last asked of the runtime
    bool visible_ = true;      // the view's visibility last told the runtime (its default: visible)
    // The runtime lacks non-client regions: the page's drag regions go through the bridge.
    bool drag_by_bridge_ = false;
    std::vector<std::string> missing_;  // optional interfaces the runtime lacks, for the log
    // Held "listen" calls are answered as every reply is, by a message carrying their id.
    HostMessages messages_{[this](const std::string& text) { post_to_page(text); }};
};

// The web view the window carries, if it carries one.
[[nodiscard]] WebView2View* web_view_of(HWND hwnd);

}  // namespace tarrowin
