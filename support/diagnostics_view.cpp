#include "support/diagnostics_view.h"

namespace keyturn {

DiagnosticsView* diagnosticsView = nullptr;

}  // namespace keyturn
