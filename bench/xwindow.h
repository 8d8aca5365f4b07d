// What the benchmarks' small X clients share: the window a process shows its user, found as a window manager
// sees it.
#pragma once

#include <xcb/xcb.h>

#include <signal.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The monotonic clock in ms, as the benchmarks' other clocks read it.
inline double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Set once SIGTERM or SIGINT came (stopOnSignals): the client ends its loop and writes what it still owes.
inline volatile sig_atomic_t clientStopped = 0;

inline void stopOnSignals()
{
    struct sigaction sa{};
    sa.sa_handler = [](int) { clientStopped = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The largest mapped, viewable top-level window of the process, or 0: the program also maps small windows of its
// own (a 1x1 one beside the main window), which a window manager would not give the focus.
inline xcb_window_t mainWindowOf(xcb_connection_t* c, xcb_window_t root, uint32_t pid)
{
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    uint32_t largest = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect &&
                           a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        std::free(a);
        if (!shown)
            continue;
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                          *static_cast<const uint32_t*>(xcb_get_property_value(p)) == pid;
        std::free(p);
        if (!ours)
            continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        const uint32_t area = g ? uint32_t(g->width) * g->height : 0;
        std::free(g);
        if (area > largest) {
            largest = area;
            found = children[i];
        }
    }
    std::free(tree);
    // A window of a few pixels is not the one shown to the user: wait for that one.
    return largest > 64 * 64 ? found : 0;
}

// The main window of process `pid` once it is there (asked every 2 ms for `waitMs`), or 0 after saying so as `client`.
inline xcb_window_t waitForMainWindow(xcb_connection_t* c, xcb_window_t root, uint32_t pid, double waitMs,
                                      const char* client)
{
    xcb_window_t window = 0;
    for (const double deadline = nowMs() + waitMs; !window && !clientStopped && nowMs() < deadline;) {
        window = mainWindowOf(c, root, pid);
        if (!window) {
            const timespec pause{0, 2000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (!window)
        std::fprintf(stderr, "%s: no window of process %u\n", client, unsigned(pid));
    return window;
}

// What each client starts from: the process whose window it watches (argv[1]), the file it writes (argv[2], appended
// to), its connection to the display and the root window; `failure` is the exit status when any of them is missing
// (2: too few arguments).
struct ClientStart
{
    uint32_t pid = 0;
    FILE* out = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int failure = 0;
};

inline ClientStart startClient(int argc, char** argv, int leastArguments)
{
    ClientStart s;
    if (argc < leastArguments) {
        s.failure = 2;
        return s;
    }
    s.pid = uint32_t(std::strtoul(argv[1], nullptr, 10));
    s.out = std::fopen(argv[2], "a");
    if (!s.out) {
        s.failure = 1;
        return s;
    }
    stopOnSignals();
    s.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(s.c)) {
        s.failure = 1;
        return s;
    }
    s.root = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data->root;
    return s;
}
