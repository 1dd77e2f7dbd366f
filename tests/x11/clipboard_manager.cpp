// A clipboard manager as desktops run one (freedesktop's clipboard-manager
// protocol): owns CLIPBOARD_MANAGER; asked for SAVE_TARGETS, it converts the
// CLIPBOARD to the listed targets with MULTIPLE, keeps them, takes the
// CLIPBOARD itself and answers. `clipboard_manager silent` owns the
// selection but never answers. Prints "managing", then "asked to save" and
// "saved N" as it goes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Connection, window and atoms are set once in main before the event loop starts, and every
// handler relies on them being ready.
Display* display;
Window window;
Atom clipboard, manager, save_targets, targets, multiple, atom_pair;

// One saved representation of the clipboard. Only format 8 data is stored, so data.size() is also
// the element count when serve hands it back, and type is the one the former owner reported.
struct Kept {
    Atom target, type;
    std::string data;
};
std::vector<Kept> kept;

// The save under way, carried from on_save_request to on_converted because the conversion finishes
// in a later event. There is one slot, so a new request replaces the previous one.
struct Pending {
    Window requestor = None;
    Atom property = None;
    Time time = CurrentTime;
    bool active = false;
} pending;

// Flushes each line, since stdout to a pipe is normally buffered and a reader waiting for
// "managing" would not see it in time.
void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// A server timestamp, from a property change of our own.
Time server_time() {
    XSelectInput(display, window, PropertyChangeMask);
    // Appending zero bytes leaves the property's contents alone but still makes the server send a
    // PropertyNotify, which carries its current time. The mask must be selected first, or the wait
    // below would never end.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

std::vector<Atom> read_atoms(Window on, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, on, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        atoms.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return atoms;
}

void notify(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None as the property tells the requestor that the conversion was refused.
    reply.xselection.property = property;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

// Tells the program that asked whether its clipboard was kept.
void answer_save(bool kept_it) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = pending.requestor;
    reply.xselection.selection = manager;
    reply.xselection.target = save_targets;
    reply.xselection.time = pending.time;
    reply.xselection.property = kept_it ? pending.property : None;
    XSendEvent(display, pending.requestor, False, NoEventMask, &reply);
    // Later SelectionNotify events are ignored by on_converted until another save request arrives.
    pending.active = false;
}

void on_save_request(const XSelectionRequestEvent& request) {
    std::vector<Atom> wanted;
    if (request.property != None) wanted = read_atoms(request.requestor, request.property);
    pending = Pending{request.requestor, request.property, request.time, true};
    // One property of our own per target, named after it.
    std::vector<Atom> pairs;
    // MULTIPLE takes a flat list of target and property pairs. Wanted targets A and B become A, A,
    // B, B, so each result lands in a property of its own and none overwrites another.
    for (Atom target : wanted) {
        pairs.push_back(target);
        pairs.push_back(target);
    }
    const Atom pair_property = XInternAtom(display, "SAVE_PAIRS", False);
    XChangeProperty(display, window, pair_property, atom_pair, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    // Only sends the request. The owner's reply comes back through the event loop to on_converted.
    XConvertSelection(display, clipboard, multiple, pair_property, window, request.time);
}

void on_converted(const XSelectionEvent& event) {
    if (!pending.active) return;
    if (event.property == None) {
        answer_save(false);
        say("saved 0");
        return;
    }
    kept.clear();
    const std::vector<Atom> pairs = read_atoms(window, event.property);
    // Steps over whole pairs: with 4 atoms, i is 0 and then 2. The bound i + 1 also skips a stray
    // last atom and copes with an empty list.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // The owner puts None here for a target it could not convert.
        if (pairs[i + 1] == None) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Passing True deletes the property once it has been read to its end, so the window does
        // not hold on to old results.
        if (XGetWindowProperty(display, window, pairs[i + 1], 0, 65536, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 8)
            kept.push_back(Kept{pairs[i], type, std::string(reinterpret_cast<char*>(data), count)});
        if (data) XFree(data);
    }
    // Ownership is taken after kept is filled and before the answer goes out, so the requestor can
    // exit on hearing it without the clipboard being lost. With nothing kept, the present owner is
    // left in place.
    if (!kept.empty()) XSetSelectionOwner(display, clipboard, window, pending.time);
    answer_save(!kept.empty());
    say(("saved " + std::to_string(kept.size())).c_str());
}

void serve(const XSelectionRequestEvent& request) {
    // Older clients may send None as the property; the convention is then to use the target atom
    // as the property name.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        std::vector<Atom> offered{targets};
        for (const Kept& k : kept) offered.push_back(k.target);
        // The data is written before notify is called, because the requestor reads the property as
        // soon as the event arrives.
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered.data()), static_cast<int>(offered.size()));
        notify(request, property);
        return;
    }
    for (const Kept& k : kept) {
        if (k.target != request.target) continue;
        XChangeProperty(display, request.requestor, property, k.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(k.data.data()), static_cast<int>(k.data.size()));
        notify(request, property);
        return;
    }
    // Reached for any target that was not kept, MULTIPLE included.
    notify(request, None);
}

}  // namespace

int main(int argc, char** argv) {
    const bool silent = argc > 1 && std::strcmp(argv[1], "silent") == 0;
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);
    window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    targets = XInternAtom(display, "TARGETS", False);
    multiple = XInternAtom(display, "MULTIPLE", False);
    atom_pair = XInternAtom(display, "ATOM_PAIR", False);

    // Selection ownership needs a real server time rather than CurrentTime, and the same value
    // goes into the announcement below.
    const Time now = server_time();
    XSetSelectionOwner(display, manager, window, now);
    // XSetSelectionOwner does not report a refusal, so the owner is asked for again.
    if (XGetSelectionOwner(display, manager) != window) return 1;
    // Manager selections announce themselves on the root window.
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = XInternAtom(display, "MANAGER", False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = static_cast<long>(now);
    announce.xclient.data.l[1] = static_cast<long>(manager);
    announce.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, root, False, StructureNotifyMask, &announce);
    // Makes sure the server has processed the announcement before "managing" is printed.
    XSync(display, False);
    say("managing");

    // The PropertyNotify events still selected by server_time also arrive here and match no
    // branch.
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection == manager && request.target == save_targets) {
                say("asked to save");
                if (!silent) on_save_request(request);
            } else if (request.selection == clipboard) {
                serve(request);
            } else {
                notify(request, None);
            }
        } else if (event.type == SelectionNotify && event.xselection.selection == clipboard) {
            on_converted(event.xselection);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) {
            // Another client now owns the clipboard, so the saved copies are out of date.
            kept.clear();
        }
    }
}
