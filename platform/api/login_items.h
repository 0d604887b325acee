#pragma once

#include <optional>
#include <string>

namespace keyturn::platform {

// The registration status of the running application as a login item.
enum class LoginItemStatus : int {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3,
};

struct LoginItemError {
    std::string localizedDescription;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() = 0;
    // None on success, else the failure with a readable description.
    virtual std::optional<LoginItemError> registerItem() = 0;
    virtual std::optional<LoginItemError> unregisterItem() = 0;
};

}  // namespace keyturn::platform
