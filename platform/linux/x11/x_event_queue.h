#pragma once

// Taking the events of one of our X connections from Xlib's queue.

#include <X11/Xlib.h>

namespace keyturn::platform::x11 {

// Hands every event Xlib has already read to the handler, without a system call.
template <typename Handler>
void takeQueuedEvents(Display* display, Handler&& handle) {
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

// Reads the connection once, then hands over what Xlib holds. After a wake more events than
// the one that woke us can wait in Xlib's queue while the descriptor reads idle; whatever comes
// while they are handled wakes the watcher again.
template <typename Handler>
void takeArrivedEvents(Display* display, Handler&& handle) {
    XPending(display);
    takeQueuedEvents(display, handle);
}

}  // namespace keyturn::platform::x11
