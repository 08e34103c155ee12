// Sets the display profile property of the X11 display's first root window
// to the bytes of a file, as colour daemons do, or deletes it: _ICC_PROFILE
// for the first screen, _ICC_PROFILE_n for screen n.
//   vortane_set_icc_property [--screen N] FILE | --delete
// Exits 0 once the server has done it, 1 when it could not.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    int index = 0;
    if (argc == 4 && std::strcmp(argv[1], "--screen") == 0) {
        index = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 || index < 0) {
        std::fprintf(stderr, "usage: %s [--screen N] FILE | --delete\n", argv[0]);
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    char name[32];
    if (index == 0)
        std::snprintf(name, sizeof name, "_ICC_PROFILE");
    else
        std::snprintf(name, sizeof name, "_ICC_PROFILE_%d", index);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return 1;
    xcb_void_cookie_t cookie;
    if (std::strcmp(argv[1], "--delete") == 0) {
        cookie = xcb_delete_property_checked(c, screen->root, atom->atom);
    } else {
        std::FILE *f = std::fopen(argv[1], "rb");
        if (!f)
            return 1;
        std::vector<char> bytes;
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
        cookie = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL,
                                             8, uint32_t(bytes.size()), bytes.data());
    }
    std::free(atom);
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    const int status = error ? 1 : 0;
    std::free(error);
    xcb_disconnect(c);
    return status;
}
