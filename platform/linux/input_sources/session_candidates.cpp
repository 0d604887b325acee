#include "platform/linux/input_sources/session_candidates.h"

#include "platform/linux/input_sources/fcitx5/fcitx5_provider.h"
#include "platform/linux/input_sources/ibus/ibus_provider.h"
#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"

namespace keyturn::platform::input_sources {

std::vector<ProviderCandidate> sessionCandidates() {
    return {
        fcitx5::fcitx5Candidate(),
        ibus::ibusCandidate(),
        // The desktops' own layout services go here, before the XKB groups.
        xkb::xkbCandidate(),
    };
}

}  // namespace keyturn::platform::input_sources
