// The selection (the clipboard), offered through the seat's wl_data_device
// while the box holds text.
#include "clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "backend.h"
#include "platform/shared/text_encoding.h"

namespace wayland {

namespace {

wl_data_device* device = nullptr;
wl_data_source* source = nullptr;
std::string latin1_text;
std::string utf8_text;

const char* const utf8_types[] = {"text/plain;charset=utf-8", "UTF8_STRING"};
const char* const latin1_types[] = {"text/plain", "STRING", "TEXT"};

// The reader gets the whole text at once; it is far smaller than a pipe
// holds, and a reader that went away only ends our write.
void on_send(void*, wl_data_source*, const char* mime_type, std::int32_t fd) {
    bool utf8 = false;
    for (const char* type : utf8_types) utf8 = utf8 || std::strcmp(mime_type, type) == 0;
    const std::string& text = utf8 ? utf8_text : latin1_text;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        record_failure("the clipboard's reader took only part of the text");
    close(fd);
}

void on_cancelled(void*, wl_data_source* cancelled) {
    wl_data_source_destroy(cancelled);
    if (cancelled == source) source = nullptr;
}

void on_target(void*, wl_data_source*, const char*) {}
void on_dnd_drop_performed(void*, wl_data_source*) {}
void on_dnd_finished(void*, wl_data_source*) {}
void on_action(void*, wl_data_source*, std::uint32_t) {}
const wl_data_source_listener source_listener = {on_target,             on_send,          on_cancelled,
                                                 on_dnd_drop_performed, on_dnd_finished, on_action};

// Every selection change and drag over the box brings a wl_data_offer the
// box never reads: each is destroyed once the next replaces it (the
// selection) or at once (a drag, which the box does not accept), and the
// last when the box lets the clipboard go.
wl_data_offer* selection_offer = nullptr;

void on_data_offer(void*, wl_data_device*, wl_data_offer*) {}
void on_enter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
    if (offer) wl_data_offer_destroy(offer);
}
void on_leave(void*, wl_data_device*) {}
void on_motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_drop(void*, wl_data_device*) {}
void on_selection(void*, wl_data_device*, wl_data_offer* offer) {
    if (selection_offer) wl_data_offer_destroy(selection_offer);
    selection_offer = offer;
}
const wl_data_device_listener device_listener = {on_data_offer, on_enter, on_leave, on_motion, on_drop, on_selection};

}  // namespace

void clipboard_take(std::uint32_t serial, const std::string& latin1) {
    if (!connected() || !conn.data_devices || !conn.seat) return;
    if (!device) {
        device = wl_data_device_manager_get_data_device(conn.data_devices, conn.seat);
        wl_data_device_add_listener(device, &device_listener, nullptr);
    }
    latin1_text = latin1;
    utf8_text = utf8_from_latin1(latin1.c_str());
    if (source) wl_data_source_destroy(source);
    source = wl_data_device_manager_create_data_source(conn.data_devices);
    wl_data_source_add_listener(source, &source_listener, nullptr);
    for (const char* type : utf8_types) wl_data_source_offer(source, type);
    for (const char* type : latin1_types) wl_data_source_offer(source, type);
    wl_data_device_set_selection(device, source, serial);
    flush();
}

void clipboard_release() {
    destroy_proxy(source, wl_data_source_destroy);
    destroy_proxy(selection_offer, wl_data_offer_destroy);
    latin1_text.clear();
    utf8_text.clear();
}

void clipboard_end() {
    clipboard_release();
    if (device && wl_data_device_get_version(device) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
        destroy_proxy(device, wl_data_device_release);
    else
        destroy_proxy(device, wl_data_device_destroy);
}

}  // namespace wayland
