// A selection owner as the ICCCM asks: TARGETS, TIMESTAMP and MULTIPLE
// besides the text, requests from before the ownership refused, ownership
// given up when another client takes the CLIPBOARD. On the way out the text
// goes to the clipboard manager (freedesktop's CLIPBOARD_MANAGER and
// SAVE_TARGETS), so that it outlives the program as on Windows.
#include "clipboard.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <vector>

#include "backend.h"
#include "platform/shared/text_encoding.h"
#include "window.h"

namespace x11 {

namespace {

Window owner_window = None;
Time owned_since = CurrentTime;
std::string latin1_text;
std::string utf8_text;

// Server times are 32-bit milliseconds that wrap.
bool earlier(Time a, Time b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) < 0;
}

void put(Window requestor, Atom property, Atom type, const std::string& data) {
    XChangeProperty(conn.display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Fills the requestor's property with one form of the selection; false
// when that form is not offered. MULTIPLE is answered by its caller.
bool answer_one(Window requestor, Atom target, Atom property) {
    const Atoms& a = conn.atoms;
    if (target == a.targets) {
        Atom targets[] = {a.targets, a.timestamp, a.multiple, a.utf8_string, XA_STRING, a.text};
        XChangeProperty(conn.display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), sizeof targets / sizeof targets[0]);
    } else if (target == a.timestamp) {
        long time = static_cast<long>(owned_since);
        XChangeProperty(conn.display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
    } else if (target == a.utf8_string) {
        put(requestor, property, a.utf8_string, utf8_text);
    } else if (target == XA_STRING || target == a.text) {
        put(requestor, property, XA_STRING, latin1_text);
    } else {
        return false;
    }
    return true;
}

// MULTIPLE: the property holds (target, property) pairs; each pair is
// answered in turn, and a pair that cannot be has its property replaced by
// None in the list.
bool answer_multiple(Window requestor, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(conn.display, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        !data || format != 32 || count % 2 != 0) {
        if (data) XFree(data);
        return false;
    }
    std::vector<Atom> pairs(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    XFree(data);
    bool refused_some = false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i + 1] == None) continue;
        if (pairs[i] == conn.atoms.multiple || !answer_one(requestor, pairs[i], pairs[i + 1])) {
            pairs[i + 1] = None;
            refused_some = true;
        }
    }
    if (refused_some)
        XChangeProperty(conn.display, requestor, property, conn.atoms.atom_pair, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    return true;
}

bool answer(const XSelectionRequestEvent& request, Atom property) {
    if (owner_window == None || request.owner != owner_window || request.selection != conn.atoms.clipboard)
        return false;
    // A request from before we took the selection asks for what was on the
    // clipboard then, which is not ours to give.
    if (request.time != CurrentTime && owned_since != CurrentTime && earlier(request.time, owned_since))
        return false;
    if (request.target == conn.atoms.multiple)
        return request.property != None && answer_multiple(request.requestor, request.property);
    return answer_one(request.requestor, request.target, property);
}

}  // namespace

void clipboard_take(Window owner, Time time, const std::string& latin1) {
    latin1_text = latin1;
    utf8_text = utf8_from_latin1(latin1.c_str());
    XSetSelectionOwner(conn.display, conn.atoms.clipboard, owner, time);
    owner_window = XGetSelectionOwner(conn.display, conn.atoms.clipboard) == owner ? owner : None;
    owned_since = time;
}

bool clipboard_handle(const XEvent& event) {
    if (event.type == SelectionClear) {
        // Another client has taken the CLIPBOARD: the text is no longer
        // ours to serve or to hand over.
        if (event.xselectionclear.window == owner_window && event.xselectionclear.selection == conn.atoms.clipboard)
            clipboard_release();
        return true;
    }
    if (event.type != SelectionRequest) return false;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    // Clients from before ICCCM 2 leave the property out; the target
    // stands in for it.
    const Atom property = request.property != None ? request.property : request.target;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = answer(request, property) ? property : None;
    XSendEvent(conn.display, request.requestor, False, NoEventMask, &reply);
    return true;
}

void clipboard_hand_over(Time time) {
    if (!connected() || owner_window == None) return;
    const Atoms& a = conn.atoms;
    if (XGetSelectionOwner(conn.display, a.clipboard_manager) == None) return;
    // The forms to keep, named in the property the request points to.
    Atom keep[] = {a.utf8_string, XA_STRING};
    XChangeProperty(conn.display, owner_window, a.boxbench_save_targets, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(keep), 2);
    XConvertSelection(conn.display, a.clipboard_manager, a.save_targets, a.boxbench_save_targets, owner_window,
                      time);
    XFlush(conn.display);

    const Window requestor = owner_window;
    const std::uint64_t deadline = monotonic_ms() + hand_over_timeout_ms;
    bool answered = false, kept = false;
    // The manager converts the CLIPBOARD from us while we wait: requests are
    // served, everything else goes to the windows' own handling.
    while (!answered && connected()) {
        while (!answered && connected() && XPending(conn.display) > 0) {
            XEvent event;
            XNextEvent(conn.display, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == requestor &&
                event.xselection.selection == a.clipboard_manager) {
                answered = true;
                kept = event.xselection.property != None;
            } else if (!clipboard_handle(event)) {
                handle_event(event);
            }
        }
        const std::uint64_t now = monotonic_ms();
        if (answered || now >= deadline) break;
        wait_for_input(static_cast<int>(deadline - now));
    }
    if (answered && !kept)
        record_failure("the clipboard manager refused to keep the copy");
    else if (!answered && connected())
        record_failure("the clipboard manager did not answer within a second; the copy may be lost");
    else if (!answered)
        record_failure("connection to the X server lost while the clipboard manager took the copy; it may be lost");
}

void clipboard_release() {
    owner_window = None;
    owned_since = CurrentTime;
    latin1_text.clear();
    utf8_text.clear();
}

}  // namespace x11
