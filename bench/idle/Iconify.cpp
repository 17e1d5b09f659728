// Minimises a window the way an ICCCM window manager does when asked to: its WM_STATE becomes
// IconicState, then the window is unmapped. bench/idle runs on a bare X server, where no window
// manager would do it.
//   tarnwick-bench-iconify WINDOW_ID
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    char *end = nullptr;
    const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (window == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: tarnwick-bench-iconify WINDOW_ID\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom) {
        std::fprintf(stderr, "no WM_STATE atom\n");
        return 1;
    }
    constexpr std::uint32_t iconicState = 3;
    const std::uint32_t state[2] = {iconicState, XCB_NONE}; // the state, then no icon window
    const auto id = static_cast<xcb_window_t>(window);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, 2, state);
    xcb_unmap_window(connection, id);
    xcb_generic_error_t *error = xcb_request_check(connection, xcb_unmap_window_checked(connection, id));
    std::free(atom);
    xcb_disconnect(connection);
    if (error) {
        std::fprintf(stderr, "window %lu could not be minimised (X error %d)\n", window, error->error_code);
        std::free(error);
        return 1;
    }
    return 0;
}
