#pragma once

#include <QVariant>
#include <string>
#include <vector>

namespace keyturn::platform::input_sources::dbus {

// The first string of each structure in an array of structures of strings (a(ss), a(sss) ...);
// fields: how many strings each structure holds.
std::vector<std::string> firstStringsOfStructures(const QVariant& value, int fields);
// The first `fields` strings of each structure in an array of structures that begin with
// them (a(sss), a(ssssssb) ...); what follows them in a structure is passed over.
std::vector<std::vector<std::string>> leadingStringsOfStructures(const QVariant& value, int fields);

}  // namespace keyturn::platform::input_sources::dbus
