// Activates the first window a process maps on the X display, as a window manager gives a new window the focus:
// the start-up row runs under an Xvfb of its own, without a window manager, where no window is ever activated.
// Usage: activatewindow <pid> [timeout ms]; exits 0 once it gave the focus, 1 when no such window came in time.
#include "xwindow.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const uint32_t pid = uint32_t(std::strtoul(argv[1], nullptr, 10));
    const long timeoutMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 60000;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const xcb_window_t w = mainWindowOf(c, root, pid)) {
            // Checked, so the server has made the focus before the connection closes.
            if (xcb_generic_error_t* e =
                    xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME))) {
                std::fprintf(stderr, "activatewindow: the focus was refused (error %d)\n", int(e->error_code));
                std::free(e);
                xcb_disconnect(c);
                return 1;
            }
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_disconnect(c);
    std::fprintf(stderr, "activatewindow: no window of process %u\n", unsigned(pid));
    return 1;
}
