#include "platform/api/backend.h"

namespace keyturn::platform {

namespace {
Backend installed;
}

void installBackend(const Backend& backend) {
    installed = backend;
}

const Backend& backend() {
    return installed;
}

}  // namespace keyturn::platform
