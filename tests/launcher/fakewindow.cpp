// Plays a program's window on an X server without a window manager:
//   fakewindow <class> [--desktop] [--passive] [--no-class]
// creates a mapped window with that WM_CLASS (or none) and its own process id, makes it
// the active window as a window manager would (unless --passive), prints the
// window id and lives until its standard input closes.
// Started without arguments (as an application bundle's AppRun) it only notes
// that it was started, in $TOLVA_TEST_SCRATCH/fakewindow-started.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

int noteStart()
{
    const char *scratch = std::getenv("TOLVA_TEST_SCRATCH");
    if (!scratch)
        return 2;
    const std::string path = std::string(scratch) + "/fakewindow-started";
    FILE *file = std::fopen(path.c_str(), "a");
    if (!file)
        return 2;
    std::fputs("started\n", file);
    std::fclose(file);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return noteStart();
    bool desktop = false;
    bool passive = false;
    bool withClass = true;
    for (int i = 2; i < argc; ++i) {
        desktop = desktop || std::strcmp(argv[i], "--desktop") == 0;
        passive = passive || std::strcmp(argv[i], "--passive") == 0;
        withClass = withClass && std::strcmp(argv[i], "--no-class") != 0;
    }

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);

    const std::string className = argv[1];
    const std::string wmClass = "fakewindow" + std::string(1, '\0') + className + '\0';
    if (withClass)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, uint32_t(wmClass.size()), wmClass.data());
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (desktop) {
        const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                            atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_map_window(connection, window);
    if (!passive)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root,
                            atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
    // A round trip: everything above has reached the server.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    std::printf("%u\n", window);
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(connection);
    return 0;
}
