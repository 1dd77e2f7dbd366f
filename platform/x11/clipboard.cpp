#include "clipboard.h"

#include <X11/Xatom.h>

#include "backend.h"

namespace x11 {

namespace {

Window owner_window = None;
std::string latin1_text;
std::string utf8_text;

void put(Window requestor, Atom property, Atom type, const std::string& data) {
    XChangeProperty(conn.display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Fills the requestor's property with the asked-for form of the text;
// false when that form is not offered.
bool answer(const XSelectionRequestEvent& request, Atom property) {
    const Atoms& a = conn.atoms;
    if (request.target == a.targets) {
        Atom targets[] = {a.targets, a.utf8_string, XA_STRING, a.text};
        XChangeProperty(conn.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), 4);
    } else if (request.target == a.utf8_string) {
        put(request.requestor, property, a.utf8_string, utf8_text);
    } else if (request.target == XA_STRING || request.target == a.text) {
        put(request.requestor, property, XA_STRING, latin1_text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void clipboard_take(Window owner, Time time, const std::string& latin1) {
    latin1_text = latin1;
    utf8_text = utf8_from_latin1(latin1.c_str());
    XSetSelectionOwner(conn.display, conn.atoms.clipboard, owner, time);
    owner_window = XGetSelectionOwner(conn.display, conn.atoms.clipboard) == owner ? owner : None;
}

bool clipboard_handle(const XEvent& event) {
    if (event.type == SelectionClear) {
        if (event.xselectionclear.window == owner_window) owner_window = None;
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
    reply.xselection.property = None;
    if (owner_window != None && request.owner == owner_window && request.selection == conn.atoms.clipboard &&
        answer(request, property))
        reply.xselection.property = property;
    XSendEvent(conn.display, request.requestor, False, NoEventMask, &reply);
    return true;
}

void clipboard_release() {
    owner_window = None;
    latin1_text.clear();
    utf8_text.clear();
}

}  // namespace x11
