// Another program on the X clipboard, for the end-to-end tests: it owns CLIPBOARD with the
// targets it is given (a rich copy: text/html beside the text), optionally answers every
// request late (a slow owner), or serves as the session's clipboard manager (it takes what an
// owner asks it to store through SAVE_TARGETS, and owns CLIPBOARD with it from then on).
// It tells on stdout what happens to it, one line each: "owned", "request <target>",
// "stored <target>…", "lost" (another program took the clipboard; it then ends).
//
//   clipboard_owner [--delay-ms N] [--manager] [TARGET=VALUE]...
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

Display* dpy;
Window win;
Atom clipboard, targets_atom, timestamp_atom, multiple_atom, save_targets, manager_atom, transfer, null_atom;
std::map<Atom, std::string> served;  // target → bytes
int delay_ms = 0;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string name_of(Atom a) {
    char* n = XGetAtomName(dpy, a);
    std::string s = n ? n : "?";
    if (n) XFree(n);
    return s;
}

// Waits for the next event of `type` for our window, handling nothing else meanwhile.
XEvent next_event_of(int type) {
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == type) return e;
    }
}

// Reads a whole selection conversion of CLIPBOARD to `target` (no INCR: the tests' texts are small).
bool convert(Atom target, Atom& type, std::string& bytes) {
    XConvertSelection(dpy, clipboard, target, transfer, win, CurrentTime);
    const XEvent e = next_event_of(SelectionNotify);
    if (e.xselection.property == None) return false;
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, win, transfer, 0, 1 << 20, True, AnyPropertyType, &actual, &format, &n, &after,
                       &data);
    type = actual;
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    bytes.assign(reinterpret_cast<char*>(data), n * unit);
    if (data) XFree(data);
    return true;
}

void take_clipboard() {
    XSetSelectionOwner(dpy, clipboard, win, CurrentTime);
    if (XGetSelectionOwner(dpy, clipboard) != win) {
        say("not owned");
        std::exit(1);
    }
    say("owned");
}

// SAVE_TARGETS from the clipboard's owner: everything it offers is read and kept, and the
// clipboard is ours from now on (the freedesktop clipboard-manager convention).
void store_from_owner(const XSelectionRequestEvent& r) {
    Atom type;
    std::string list;
    std::string stored = "stored";
    served.clear();
    if (convert(targets_atom, type, list)) {
        const auto* atoms = reinterpret_cast<const long*>(list.data());
        for (std::size_t i = 0; i < list.size() / sizeof(long); ++i) {
            const Atom t = static_cast<Atom>(atoms[i]);
            if (t == targets_atom || t == timestamp_atom || t == multiple_atom || t == save_targets) continue;
            std::string bytes;
            if (convert(t, type, bytes)) {
                served[t] = bytes;
                stored += " " + name_of(t);
            }
        }
    }
    if (r.property != None)
        XChangeProperty(dpy, r.requestor, r.property, null_atom, 32, PropModeReplace, nullptr, 0);
    XSelectionEvent done{};
    done.type = SelectionNotify;
    done.requestor = r.requestor;
    done.selection = r.selection;
    done.target = r.target;
    done.property = r.property;
    done.time = r.time;
    XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&done));
    say(stored);
    take_clipboard();
}

void answer(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = r.property == None ? r.target : r.property;
    if (r.selection == clipboard && r.target == targets_atom) {
        std::vector<long> list{static_cast<long>(targets_atom), static_cast<long>(timestamp_atom)};
        for (const auto& [t, bytes] : served) list.push_back(static_cast<long>(t));
        XChangeProperty(dpy, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
    } else if (r.selection == clipboard && served.count(r.target)) {
        const std::string& bytes = served[r.target];
        XChangeProperty(dpy, r.requestor, reply.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    } else {
        reply.property = None;
    }
    XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return 2;
    // A requestor that has gone before its answer came is no reason to end.
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    targets_atom = XInternAtom(dpy, "TARGETS", False);
    timestamp_atom = XInternAtom(dpy, "TIMESTAMP", False);
    multiple_atom = XInternAtom(dpy, "MULTIPLE", False);
    save_targets = XInternAtom(dpy, "SAVE_TARGETS", False);
    manager_atom = XInternAtom(dpy, "CLIPBOARD_MANAGER", False);
    transfer = XInternAtom(dpy, "TARROWIN_TEST_TRANSFER", False);
    null_atom = XInternAtom(dpy, "NULL", False);
    bool manager = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--delay-ms" && i + 1 < argc) delay_ms = std::atoi(argv[++i]);
        else if (arg == "--manager") manager = true;
        else if (const auto eq = arg.find('='); eq != std::string::npos)
            served[XInternAtom(dpy, arg.substr(0, eq).c_str(), False)] = arg.substr(eq + 1);
    }
    if (manager) {
        XSetSelectionOwner(dpy, manager_atom, win, CurrentTime);
        say(XGetSelectionOwner(dpy, manager_atom) == win ? "manager" : "not manager");
    }
    if (!served.empty()) take_clipboard();
    // Requests waiting for their answer, in the order they came: a slow owner keeps taking
    // events (and losing the clipboard) while its answers are due.
    using Clock = std::chrono::steady_clock;
    std::deque<std::pair<Clock::time_point, XSelectionRequestEvent>> due;
    for (;;) {
        while (!due.empty() && due.front().first <= Clock::now()) {
            answer(due.front().second);
            due.pop_front();
        }
        if (!XPending(dpy)) {
            int wait = -1;
            if (!due.empty())
                wait = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(due.front().first - Clock::now()).count());
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, wait);
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            if (r.selection == manager_atom && r.target == save_targets) {
                store_from_owner(r);
            } else {
                say("request " + name_of(r.target));
                due.emplace_back(Clock::now() + std::chrono::milliseconds(delay_ms), r);
            }
        }
        if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) {
            say("lost");
            if (!manager) return 0;
            served.clear();
        }
    }
}
