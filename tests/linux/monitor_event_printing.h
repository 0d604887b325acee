#pragma once

#include <ostream>

#include "platform/api/event_sources.h"

namespace keyturn::platform {

// Lets GoogleTest compare the monitor's events and print them in hexadecimal flags.
inline bool operator==(const MonitorEvent& a, const MonitorEvent& b) {
    return a.type == b.type && a.keyCode == b.keyCode && a.modifierFlags == b.modifierFlags;
}

inline void PrintTo(const MonitorEvent& event, std::ostream* out) {
    *out << "{" << event.type << ", " << event.keyCode << ", 0x" << std::hex << event.modifierFlags
         << "}";
}

}  // namespace keyturn::platform
