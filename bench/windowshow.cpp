// Sees from outside when a window shows something new, as its user sees it: reads a rectangle of the main window of
// a process off the X display (the pixels the display shows there) every few milliseconds and notes each time they
// change. The page a web view has in, painted and handed to the display, is what a user sees; nothing the program
// says of itself enters the figure.
// Usage: windowshow <pid> <out file> <x> <y> <width> <height> [interval µs, 3000] [ms to wait for the window, 60000]
// The rectangle is in the window's own coordinates. Writes one line per change, "<ms of the monotonic clock the
// pixels were read> <their hash>", the first line for the pixels as they were at the start; exits on SIGTERM or
// SIGINT, or when the window is gone.
#include "xwindow.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void pause(double ms)
{
    if (ms <= 0)
        return;
    timespec ts{time_t(ms / 1000), long((ms - double(time_t(ms / 1000)) * 1000) * 1e6)};
    nanosleep(&ts, nullptr);
}

uint64_t hashOf(const uint8_t* data, int length)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (int i = 0; i < length; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    const ClientStart start = startClient(argc, argv, 7);
    if (start.failure)
        return start.failure;
    const uint32_t pid = start.pid;
    FILE* out = start.out;
    xcb_connection_t* c = start.c;
    const xcb_window_t root = start.root;
    const int16_t x = int16_t(std::atoi(argv[3])), y = int16_t(std::atoi(argv[4]));
    const uint16_t width = uint16_t(std::atoi(argv[5])), height = uint16_t(std::atoi(argv[6]));
    const double intervalMs = (argc > 7 ? std::strtod(argv[7], nullptr) : 3000.0) / 1000.0;
    const double waitMs = argc > 8 ? std::strtod(argv[8], nullptr) : 60000.0;
    const xcb_window_t window = waitForMainWindow(c, root, pid, waitMs, "windowshow");
    if (!window)
        return 1;
    bool first = true;
    uint64_t last = 0;
    while (!clientStopped) {
        const double due = nowMs() + intervalMs;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, width, height, ~0u), nullptr);
        if (!image)
            break; // the window is gone (or the rectangle lies outside it)
        const double read = nowMs();
        const uint64_t h = hashOf(xcb_get_image_data(image), xcb_get_image_data_length(image));
        std::free(image);
        if (first || h != last) {
            std::fprintf(out, "%.3f %016llx\n", read, static_cast<unsigned long long>(h));
            std::fflush(out);
            first = false;
            last = h;
        }
        pause(due - nowMs());
    }
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
