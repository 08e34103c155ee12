// Start-up to the first painted window: starts a program on the X display
// and reports the time from its start until a new top-level window is
// mapped with something drawn in its centre (not the black a window holds
// before anything is drawn in it). Run on a display without a window
// manager (bench/startup.sh).
//
//   bench_startup_probe PROGRAM [ARGS...]   -> prints the milliseconds
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

double Now()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whether the 16 x 16 pixels at the window's centre hold anything but black.
bool Drawn(xcb_connection_t *c, xcb_window_t window, int width, int height)
{
    const int size = 16;
    xcb_get_image_cookie_t cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(width / 2 - size / 2),
                                                  int16_t(height / 2 - size / 2), size, size, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(c, cookie, nullptr),
                                                                        &std::free);
    if (!reply)
        return false;
    const uint8_t *data = xcb_get_image_data(reply.get());
    const int length = xcb_get_image_data_length(reply.get());
    for (int i = 0; i < length; ++i)
        if (data[i] != 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup_probe PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    xcb_window_t window = 0;
    int width = 0, height = 0;
    double painted = -1;
    while (Now() - start < 20000) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !window) {
                auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, map->window), nullptr), &std::free);
                std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr), &std::free);
                // A program's window, not a pop-up or a 1 x 1 helper window.
                if (attributes && !attributes->override_redirect && geometry && geometry->width > 32
                    && geometry->height > 32) {
                    window = map->window;
                    width = geometry->width;
                    height = geometry->height;
                }
            }
            std::free(event);
        }
        if (window && Drawn(c, window, width, height)) {
            painted = Now() - start;
            break;
        }
        usleep(500);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(c);
    if (painted < 0) {
        std::fprintf(stderr, "no window was painted\n");
        return 1;
    }
    std::printf("%.1f\n", painted);
    return 0;
}
