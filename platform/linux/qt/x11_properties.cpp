#include "platform/linux/qt/x11_properties.h"

#include <X11/Xlib.h>

namespace keyturn::platform::qt {

namespace {

// Enough for every state a window manager sets at once.
constexpr long kMostValues = 64;

}  // namespace

std::vector<unsigned long> longValuesOfProperty(Display* display, unsigned long window,
                                                const char* name, unsigned long type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, kMostValues,
                           False, type, &actualType, &format, &count, &after, &data) != Success) {
        return values;
    }
    if (data != nullptr && format == 32 && actualType == type) {
        // Format 32 comes back in longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

}  // namespace keyturn::platform::qt
