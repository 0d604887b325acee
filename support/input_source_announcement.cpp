#include "support/input_source_announcement.h"

namespace keyturn {

std::function<void(const platform::InputSource&)> inputSourceSelectedHandler;

void announceSelectedInputSource(const platform::InputSource& source) {
    if (inputSourceSelectedHandler) {
        inputSourceSelectedHandler(source);
    }
}

}  // namespace keyturn
