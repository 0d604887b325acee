#pragma once

#include <cstddef>
#include <optional>

#include "app_process.h"

namespace keyturn::testing {

// The moment a probe's host (keyturn_input_method_host) reports its next selection, if that
// took: its next "selected 0 <steady clock in ns>" line after the `read` lines already taken.
// None when the line did not come within a second or tells of a failed selection.
std::optional<ChildProcess::Clock::time_point> nextSelection(ChildProcess& host, std::size_t& read);

}  // namespace keyturn::testing
