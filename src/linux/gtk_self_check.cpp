// The self-check's host half on GTK 3 + WebKitGTK: the engine's version, the clipboard as other
// programs see it, the window as the window manager keeps it, and the memory of this process
// and of the engine's processes (its children) from /proc.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/messages.h"
#include "linux/gtk_window.h"

#ifdef GDK_WINDOWING_X11  // defined by GTK's headers above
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

// GTK asks the clipboard's owner and waits in a nested loop of its own (as copying from any
// other program does), so this reads what other programs would paste.
std::expected<ClipboardContents, ClipboardError> GtkCommandHost::read_clipboard() {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    ClipboardContents c;
    GdkAtom* targets = nullptr;
    gint n = 0;
    if (gtk_clipboard_wait_for_targets(cb, &targets, &n)) {
        const std::unique_ptr<GdkAtom, decltype(&g_free)> owned(targets, g_free);
        for (gint i = 0; i < n; ++i) {
            const std::unique_ptr<gchar, decltype(&g_free)> name(gdk_atom_name(targets[i]), g_free);
            if (name) c.formats.emplace_back(name.get());
        }
    }
    if (gchar* text = gtk_clipboard_wait_for_text(cb)) {
        c.text = text;
        g_free(text);
    }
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
    f.system_frame = gtk_window_get_decorated(w_.window);
    f.taskbar_button = !gtk_window_get_skip_taskbar_hint(w_.window);
    const GdkWindowState state = gdk_window_get_state(gw);
    f.topmost = (state & GDK_WINDOW_STATE_ABOVE) != 0;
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
    f.styles = std::string("decorated=") + (f.system_frame ? "1" : "0") +
               " skip-taskbar=" + (gtk_window_get_skip_taskbar_hint(w_.window) ? "1" : "0") +
               " above=" + (f.topmost ? "1" : "0") +
               " rgba=" + (gdk_visual_get_depth(gtk_widget_get_visual(widget)) == 32 ? "1" : "0") +
               " state=0x" + [&] {
                   char hex[16];
                   std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(state));
                   return std::string(hex);
               }();
    return f;
}

MemoryCheckFacts GtkCommandHost::memory() {
    MemoryCheckFacts f;
    f.host_bytes = resident_bytes("self");
    // WebKitGTK's web and network processes are children of this one (grandchildren inside its
    // sandbox helper): every descendant counts.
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
    std::uint64_t total = 0;
    for (const auto& [pid, parent] : parent_of) {
        if (pid == getpid() || !descends(pid)) continue;
        if (auto bytes = resident_bytes(std::to_string(pid))) {
            total += *bytes;
            ++f.browser_processes;
        }
    }
    if (f.browser_processes) f.browser_bytes = total;
    return f;
}

}  // namespace tarrowin
