// The self-check's host half on GTK 3 + WebKitGTK: the engine's version, the clipboard as other
// programs see it, the window as the window manager keeps it, and the memory of this process
// and of the engine's processes (its children) from /proc.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "linux/glib_ptr.h"
#include "linux/gtk_window.h"

#ifdef GDK_WINDOWING_X11  // defined by GTK's headers above
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace tarrowin {
namespace {

// The resident set of a process in bytes, from its status file.
std::optional<std::uint64_t> resident_bytes(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return std::nullopt;
}

// The executable a process runs ("" when it cannot be had).
std::string executable_of(const std::string& pid) {
    char path[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Every process's parent, from /proc/<pid>/stat (the field after the parenthesised name, which
// may itself hold spaces and parentheses).
std::map<long, long> parents() {
    std::map<long, long> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (const dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent) out[pid] = parent;
    }
    closedir(proc);
    return out;
}

// Whether some program owns the clipboard (on X11; elsewhere GTK's own answer decides).
bool clipboard_has_owner([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                                  gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD")) != None;
#endif
    return false;
}

// Whether a window of this program owns the clipboard (on X11; elsewhere no). GDK knows the
// owner's window once GTK has asked it for the clipboard's contents, as a foreign window
// (GTK 3.24): gdk_selection_owner_get_for_display then names another program's window too, so
// only a window of this program's own counts.
bool clipboard_owned_here([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        const Window owner = XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                                                gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD"));
        GdkWindow* known = owner == None ? nullptr : gdk_x11_window_lookup_for_display(display, owner);
        return known && gdk_window_get_window_type(known) != GDK_WINDOW_FOREIGN;
    }
#endif
    return false;
}

// The window as the X11 window manager keeps it: the frame it drew around it
// (_NET_FRAME_EXTENTS) and the states it gave it (_NET_WM_STATE), which may differ from what the
// program asked for (GTK's hints). Nothing off X11.
struct WmView {
    bool framed = false;
    bool on_taskbar = false;
    std::string words;  // for the report: "frame=left,right,top,bottom wm-state=A,B"
};

std::optional<WmView> window_manager_view([[maybe_unused]] GdkWindow* gw) {
#ifdef GDK_WINDOWING_X11
    if (!GDK_IS_X11_WINDOW(gw)) return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(gw);
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    const auto property = [&](Window w, const char* name, Atom type) {
        std::vector<long> values;
        Atom actual = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        gdk_x11_display_error_trap_push(display);
        const int rc = XGetWindowProperty(dpy, w, gdk_x11_get_xatom_by_name_for_display(display, name), 0, 64,
                                          False, type, &actual, &format, &n, &after, &data);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (rc == Success && data && format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
        return values;
    };
    WmView v;
    const auto extents = property(GDK_WINDOW_XID(gw), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    v.words = "frame=";
    for (std::size_t i = 0; i < 4; ++i) {
        const long e = i < extents.size() ? extents[i] : 0;
        v.framed = v.framed || e > 0;
        v.words += (i ? "," : "") + std::to_string(e);
    }
    // Without a window manager nothing draws a frame or a taskbar button.
    const bool managed = !property(GDK_ROOT_WINDOW(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    bool skip_taskbar = false;
    v.words += " wm-state=";
    constexpr std::string_view kPrefix = "_NET_WM_STATE_";
    bool first = true;
    for (const long atom : property(GDK_WINDOW_XID(gw), "_NET_WM_STATE", XA_ATOM)) {
        std::string name = gdk_x11_get_xatom_name_for_display(display, static_cast<Atom>(atom));
        if (name.starts_with(kPrefix)) name.erase(0, kPrefix.size());
        skip_taskbar = skip_taskbar || name == "SKIP_TASKBAR";
        v.words += (first ? "" : ",") + name;
        first = false;
    }
    v.on_taskbar = managed && !skip_taskbar;
    if (!managed) v.words += " no-window-manager";
    return v;
#else
    return std::nullopt;
#endif
}

// How long the clipboard's owner may take to answer one request.
constexpr guint kOwnerAnswerMs = 2000;

// The owner's answer to one request, when it came in time; `value` is empty when the owner (or
// the lack of one) gave nothing.
template <class T>
struct OwnerAnswer {
    bool in_time = false;
    std::optional<T> value;
};

// One request under way. GTK calls back once in any case, also after the wait has given up
// (when the owner's answer or GTK's own time limit comes): the callback holds its share.
template <class T>
struct OwnerRequest {
    OwnerAnswer<T> answer;
    GMainLoop* loop = nullptr;  // while waited for
    void done() {
        answer.in_time = loop != nullptr;
        if (loop) g_main_loop_quit(loop);
    }
};
template <class T>
using SharedRequest = std::shared_ptr<OwnerRequest<T>>;

template <class T>
OwnerAnswer<T> ask_owner(GtkClipboard* cb, void (*request)(GtkClipboard*, SharedRequest<T>*)) {
    const auto pending = std::make_shared<OwnerRequest<T>>();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    pending->loop = loop;
    request(cb, new SharedRequest<T>(pending));
    if (!pending->answer.in_time) {  // else it was answered at once, from within this process
        struct Timer {
            GMainLoop* loop;
            guint id = 0;
        } timer{loop};
        timer.id = g_timeout_add(
            kOwnerAnswerMs,
            +[](gpointer data) -> gboolean {
                auto* t = static_cast<Timer*>(data);
                t->id = 0;
                g_main_loop_quit(t->loop);
                return G_SOURCE_REMOVE;
            },
            &timer);
        g_main_loop_run(loop);
        if (timer.id) g_source_remove(timer.id);
    }
    pending->loop = nullptr;
    g_main_loop_unref(loop);
    return pending->answer;
}

// The formats on offer (X11 targets by their atom names), and whether one of them is text.
struct Offer {
    std::vector<std::string> formats;
    bool text = false;
};

void request_offer(GtkClipboard* cb, SharedRequest<Offer>* share) {
    gtk_clipboard_request_targets(
        cb,
        +[](GtkClipboard*, GdkAtom* atoms, gint n, gpointer data) {
            const std::unique_ptr<SharedRequest<Offer>> held(static_cast<SharedRequest<Offer>*>(data));
            OwnerRequest<Offer>& r = **held;
            if (!r.loop) return;  // given up on
            if (atoms) {
                Offer offer;
                for (gint i = 0; i < n; ++i) {
                    const GFreePtr<gchar> name(gdk_atom_name(atoms[i]));
                    if (name) offer.formats.emplace_back(name.get());
                }
                offer.text = gtk_targets_include_text(atoms, n) != FALSE;
                r.answer.value = std::move(offer);
            }
            r.done();
        },
        share);
}

void request_text(GtkClipboard* cb, SharedRequest<std::string>* share) {
    gtk_clipboard_request_text(
        cb,
        +[](GtkClipboard*, const gchar* text, gpointer data) {
            const std::unique_ptr<SharedRequest<std::string>> held(
                static_cast<SharedRequest<std::string>*>(data));
            OwnerRequest<std::string>& r = **held;
            if (!r.loop) return;
            if (text) r.answer.value = text;
            r.done();
        },
        share);
}

}  // namespace

EngineCheckFacts GtkCommandHost::engine() {
    EngineCheckFacts f;
    f.version = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
    if (!w_.window) return f;  // closed while the check ran
    WebKitSettings* settings = webkit_web_view_get_settings(w_.view);
    f.optional_features.emplace_back(kFeatureCompositing,
                                     webkit_settings_get_hardware_acceleration_policy(settings) !=
                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    bool x11 = false;
#ifdef GDK_WINDOWING_X11
    x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(w_.window)));
#endif
    f.optional_features.emplace_back(kFeatureX11Hotkeys, x11);
    f.optional_features.emplace_back(
        kFeatureTransparency,
        gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w_.window))) != FALSE);
    return f;
}

// What the clipboard's owner offers and its text, each asked for as any program pasting would
// (GTK asks the owner, which answers through the X server), each waited for in a loop of its own,
// which keeps the window answering meanwhile. GTK's own waits give up only after 30 seconds
// (GTK 3.24) and then read as an empty clipboard, which the check would overwrite and empty: an
// owner that does not answer within a few seconds leaves the clipboard unread and untouched.
std::expected<ClipboardContents, ClipboardError> GtkCommandHost::read_clipboard() {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const bool owned = clipboard_has_owner(gtk_clipboard_get_display(cb));
    const ClipboardError unanswered{.kind = ClipboardError::Kind::busy};
    ClipboardContents c;
    const auto offered = ask_owner<Offer>(cb, request_offer);
    if (owned && !(offered.in_time && offered.value)) return std::unexpected(unanswered);
    if (offered.value) {
        c.formats = offered.value->formats;
        if (offered.value->text) {
            const auto text = ask_owner<std::string>(cb, request_text);
            if (!(text.in_time && text.value)) return std::unexpected(unanswered);
            c.text = *text.value;
        }
    }
    // The text stays after this program exits only with a clipboard manager to store it, or if it
    // was this program's to begin with (a window of this process owns the selection).
    GdkDisplay* display = gtk_clipboard_get_display(cb);
    c.put_back_outlives_us =
        gdk_display_supports_clipboard_persistence(display) != FALSE || clipboard_owned_here(display);
    if (!clipboard_read_) clipboard_before_ = c.text;  // what the check puts back, if it writes
    clipboard_read_ = true;
    return c;
}

ClipboardResult GtkCommandHost::clear_clipboard() {
    // Only the owner can empty the selection: after the probe that is this program.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    return {};
}

std::optional<WindowCheckFacts> GtkCommandHost::window() {
    // The clipboard's waits run the main loop: the window may have been closed meanwhile.
    if (!w_.window) return std::nullopt;
    GtkWidget* widget = GTK_WIDGET(w_.window);
    GdkWindow* gw = gtk_widget_get_window(widget);
    if (!gw) return std::nullopt;
    WindowCheckFacts f;
    const GdkWindowState state = gdk_window_get_state(gw);  // as the window manager reports it
    f.topmost = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    const std::string rgba = gdk_visual_get_depth(gtk_widget_get_visual(widget)) == 32 ? "1" : "0";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(state));
    if (const auto wm = window_manager_view(gw)) {
        f.system_frame = wm->framed;
        f.taskbar_button = wm->on_taskbar;
        f.styles = wm->words + " rgba=" + rgba + " state=0x" + hex;
    } else {
        // No X11 window manager to ask (Wayland): what was asked of the compositor.
        f.system_frame = gtk_window_get_decorated(w_.window);
        f.taskbar_button = !gtk_window_get_skip_taskbar_hint(w_.window);
        f.styles = std::string("decorated=") + (f.system_frame ? "1" : "0") +
                   " skip-taskbar=" + (f.taskbar_button ? "0" : "1") + " rgba=" + rgba + " state=0x" + hex;
    }
    const int scale = gtk_widget_get_scale_factor(widget);
    int width = 0, height = 0;
    gtk_window_get_size(w_.window, &width, &height);
    f.width = width * scale;
    f.height = height * scale;
    f.window_scale = scale;
    f.monitor_scale = scale;
    if (auto m = monitor()) {
        f.monitor_width = m->width;
        f.monitor_height = m->height;
        f.monitor_scale = m->scale_factor;
    }
    return f;
}

MemoryCheckFacts GtkCommandHost::memory() {
    MemoryCheckFacts f;
    f.host_bytes = resident_bytes("self");
    // WebKitGTK's web and network processes are children of this one (grandchildren inside its
    // sandbox helper): every descendant counts but this program's own.
    const auto parent_of = parents();
    std::map<long, bool> ours{{static_cast<long>(getpid()), true}};
    const auto descends = [&](long pid) {
        std::vector<long> chain;
        bool result = false;
        for (long at = pid;;) {
            if (auto known = ours.find(at); known != ours.end()) {
                result = known->second;
                break;
            }
            const auto up = parent_of.find(at);
            if (up == parent_of.end() || up->second <= 1) break;
            chain.push_back(at);
            at = up->second;
        }
        for (long c : chain) ours[c] = result;
        return result;
    };
    // The crash watcher and a notice box's helper are this program, not the engine.
    const std::string own = executable_of("self");
    std::uint64_t total = 0;
    for (const auto& [pid, parent] : parent_of) {
        if (pid == getpid() || !descends(pid) || executable_of(std::to_string(pid)) == own) continue;
        if (auto bytes = resident_bytes(std::to_string(pid))) {
            total += *bytes;
            ++f.browser_processes;
        }
    }
    if (f.browser_processes) f.browser_bytes = total;
    return f;
}

}  // namespace tarrowin
