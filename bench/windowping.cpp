// Measures a window's freezes as its user sees them: pings the main window of a process every 2 ms with the
// _NET_WM_PING a window manager sends, which the program's window thread answers (Qt answers it where it handles the
// window's other events), and notes how long each answer took. The time the window thread waited for a processor
// once woken is in that figure, which a probe inside the program cannot see.
// Usage: windowping <pid> <out file> [interval µs, 2000] [ms to wait for the window, 60000]
// Writes one line per answer, "<ping sent, ms of the monotonic clock> <ms until its answer>", and on SIGTERM or
// SIGINT a line for each ping still unanswered (its wait so far); exits when the window is gone.
#include "xwindow.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>

int main(int argc, char** argv)
{
    const ClientStart start = startClient(argc, argv, 3);
    if (start.failure)
        return start.failure;
    const uint32_t pid = start.pid;
    FILE* out = start.out;
    xcb_connection_t* c = start.c;
    const xcb_window_t root = start.root;
    const double intervalMs = (argc > 3 ? std::strtod(argv[3], nullptr) : 2000.0) / 1000.0;
    const double waitMs = argc > 4 ? std::strtod(argv[4], nullptr) : 60000.0;
    const xcb_atom_t protocols = internAtom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(c, "_NET_WM_PING");
    const xcb_window_t window = waitForMainWindow(c, root, pid, waitMs, "windowping");
    if (!window)
        return 1;
    // Qt sends the answer to the root window for those who listen for its changes (StructureNotify) or redirect its
    // children (a window manager); the changes of its children tell when the window is gone.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::map<uint32_t, double> pending; // ping number -> sent at
    uint32_t next = 1;
    double due = nowMs();
    bool gone = false;
    while (!clientStopped && !gone && !xcb_connection_has_error(c)) {
        double now = nowMs();
        if (now >= due) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = next; // the time stamp's place: the window hands it back as it came
            e.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
            xcb_flush(c);
            pending[next++] = now;
            due += intervalMs;
            if (due < now)
                due = now + intervalMs;
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        const double wait = due - nowMs();
        poll(&p, 1, wait > 0 ? int(wait) + 1 : 0);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (m->type == protocols && m->data.data32[0] == ping && m->data.data32[2] == window) {
                    const auto it = pending.find(m->data.data32[1]);
                    if (it != pending.end()) {
                        std::fprintf(out, "%.3f %.3f\n", it->second, nowMs() - it->second);
                        pending.erase(it);
                    }
                }
            } else if (type == XCB_DESTROY_NOTIFY &&
                       reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window == window) {
                gone = true;
            } else if (type == XCB_UNMAP_NOTIFY && reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window == window) {
                gone = true;
            }
            std::free(ev);
        }
        std::fflush(out);
    }
    const double end = nowMs();
    if (!gone)
        for (const auto& [n, sent] : pending)
            std::fprintf(out, "%.3f %.3f\n", sent, end - sent);
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
