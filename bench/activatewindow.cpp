// Activates the first window a process maps on the X display, as a window manager gives a new window the focus:
// the start-up row runs under an Xvfb of its own, without a window manager, where no window is ever activated.
// Usage: activatewindow <pid> [timeout ms]; exits 0 once it gave the focus, 1 when no such window came in time.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// The largest mapped, viewable top-level window of the process, or 0: the program also maps small windows of its
// own (a 1x1 one beside the main window), which a window manager would not give the focus.
xcb_window_t windowOf(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, uint32_t pid)
{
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

} // namespace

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
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const xcb_window_t w = windowOf(c, root, pidAtom, pid)) {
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
