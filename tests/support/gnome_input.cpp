// A person's keyboard and GNOME's clipboard for the tests on mutter, which
// offers neither a virtual keyboard protocol nor a clipboard protocol to
// Wayland clients: both go through its remote-desktop service on the
// session bus (org.gnome.Mutter.RemoteDesktop). A remote-desktop session
// ends with the connection that made it, so each run of this program makes
// one, does its job and stops it.
//   gnome_input plug SECONDS  plugs a keyboard in and keeps it for at most
//                            SECONDS, until killed: mutter's seat has a
//                            keyboard only while a session's device lives,
//                            and a client that meets a keyboard only as a
//                            key comes misses that key, which a person's
//                            keyboard, there all along, never does
//   gnome_input keys KEY...  presses and releases each key in turn; a KEY
//                            is a keysym name ("Return", "c"), "ctrl+" before
//                            it holds Control around it
//   gnome_input paste        writes the clipboard's text to standard output
//                            (nothing when the clipboard is empty)
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const service = "org.gnome.Mutter.RemoteDesktop";
const char* const session_interface = "org.gnome.Mutter.RemoteDesktop.Session";
// Every call has a limit, in milliseconds.
const int call_timeout = 10000;

GDBusConnection* bus = nullptr;
std::string session;

bool fail(const char* what, GError* error) {
    std::fprintf(stderr, "gnome_input: %s: %s\n", what, error ? error->message : "failed");
    if (error) g_error_free(error);
    return false;
}

GVariant* call(const char* method, GVariant* parameters, GError** error) {
    return g_dbus_connection_call_sync(bus, service, session.c_str(), session_interface, method, parameters, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, call_timeout, nullptr, error);
}

bool call_done(const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = call(method, parameters, &error);
    if (!reply) return fail(method, error);
    g_variant_unref(reply);
    return true;
}

bool key(xkb_keysym_t keysym, bool pressed) {
    return call_done("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, pressed));
}

bool type(const std::string& keys) {
    std::string name = keys;
    const bool ctrl = name.rfind("ctrl+", 0) == 0;
    if (ctrl) name = name.substr(5);
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) {
        std::fprintf(stderr, "gnome_input: no key named %s\n", name.c_str());
        return false;
    }
    bool ok = true;
    if (ctrl) ok = key(XKB_KEY_Control_L, true);
    ok = ok && key(keysym, true) && key(keysym, false);
    if (ctrl) ok = key(XKB_KEY_Control_L, false) && ok;
    // Time for the client to read one key before the next, as between a
    // person's keys.
    g_usleep(100 * 1000);
    return ok;
}

// The selection's text, read from the descriptor mutter hands over.
bool paste() {
    if (!call_done("EnableClipboard", g_variant_new("(a{sv})", nullptr))) return false;
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, service, session.c_str(), session_interface, "SelectionRead",
        g_variant_new("(s)", "text/plain;charset=utf-8"), nullptr, G_DBUS_CALL_FLAGS_NONE, call_timeout, nullptr,
        &fds, nullptr, &error);
    if (!reply) {
        // No owner: an empty clipboard, as wl-paste has it.
        if (error && std::strstr(error->message, "No selection owner")) {
            g_error_free(error);
            return true;
        }
        return fail("SelectionRead", error);
    }
    gint32 handle = -1;
    g_variant_get(reply, "(h)", &handle);
    g_variant_unref(reply);
    const int fd = g_unix_fd_list_get(fds, handle, nullptr);
    g_object_unref(fds);
    if (fd < 0) return fail("SelectionRead gave no descriptor", nullptr);
    // The owner writes and closes. The descriptor may come non-blocking, so
    // each read waits for data with a limit of its own.
    char chunk[4096];
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, call_timeout) <= 0) {
            close(fd);
            return fail("the selection's owner wrote nothing for 10 s", nullptr);
        }
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            std::fwrite(chunk, 1, static_cast<size_t>(got), stdout);
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(fd);
            return got == 0;
        }
    }
}

// A key no client acts on makes mutter create the session's keyboard.
bool plug(const char* seconds) {
    const long limit = std::strtol(seconds, nullptr, 10);
    if (limit <= 0) {
        std::fprintf(stderr, "gnome_input: plug takes a number of seconds\n");
        return false;
    }
    if (!key(XKB_KEY_Shift_L, true) || !key(XKB_KEY_Shift_L, false)) return false;
    std::puts("plugged");
    std::fflush(stdout);
    g_usleep(static_cast<gulong>(limit) * G_USEC_PER_SEC);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "keys") != 0 && std::strcmp(argv[1], "paste") != 0 &&
                     (std::strcmp(argv[1], "plug") != 0 || argc != 3))) {
        std::fprintf(stderr, "usage: gnome_input keys KEY... | gnome_input paste | gnome_input plug SECONDS\n");
        return 2;
    }
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return fail("no session bus", error), 1;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, service, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession",
                                    nullptr, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, call_timeout, nullptr,
                                    &error);
    if (!reply) return fail("CreateSession", error), 1;
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    session = path;
    g_variant_unref(reply);
    if (!call_done("Start", nullptr)) return 1;
    bool ok = true;
    if (std::strcmp(argv[1], "keys") == 0) {
        for (int i = 2; i < argc && ok; ++i) ok = type(argv[i]);
    } else if (std::strcmp(argv[1], "plug") == 0) {
        ok = plug(argv[2]);
    } else {
        ok = paste();
    }
    call_done("Stop", nullptr);
    return ok ? 0 : 1;
}
