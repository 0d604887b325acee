#pragma once

// The engine as start-up leaves it with the default settings (either Shift plus either Control,
// hot keys on, press mode), no strings table kept and an empty log; for tests and benchmarks.

#include "engine/engine_state.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn::testing {

inline void startEngineWithDefaults() {
    resetStringsTablesForTesting();
    resetEngineState();
    selectedShiftOption = ShiftOption::any;
    selectedKey2Option = Key2Option::controlAny;
    hotkeysEnabled = true;
    orderInsensitiveEnabled = true;
    chordAloneOnlyEnabled = false;
    resetDiagnosticLog();
    debugLogging = true;
}

}  // namespace keyturn::testing
