#pragma once

#include <memory>

// Xlib's Display, declared so that users of our X classes need no Xlib header.
struct _XDisplay;

namespace keyturn::platform::x11 {

struct DisplayCloser {
    void operator()(_XDisplay* display) const;
};

// An X connection of our own, closed with its owner.
using DisplayPtr = std::unique_ptr<_XDisplay, DisplayCloser>;

// A connection to the display named by DISPLAY, or none.
DisplayPtr openDisplay();

}  // namespace keyturn::platform::x11
