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

// A mapped, viewable top-level window of the process, or 0.
xcb_window_t windowOf(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, uint32_t pid)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect &&
                           a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        std::free(a);
        if (!shown)
            continue;
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (p && xcb_get_property_value_length(p) == 4 &&
            *static_cast<const uint32_t*>(xcb_get_property_value(p)) == pid)
            found = children[i];
        std::free(p);
    }
    std::free(tree);
    return found;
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
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
            xcb_flush(c);
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_disconnect(c);
    std::fprintf(stderr, "activatewindow: no window of process %u\n", unsigned(pid));
    return 1;
}
