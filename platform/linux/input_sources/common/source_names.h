#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/input_sources.h"

namespace keyturn::platform::input_sources {

// The names people read of a service's sources (an input method's display name), kept by the
// source's name after the provider's prefix. The service is asked again only when a source
// comes that it was never asked about, so a list read for a switch costs no call of its own.
class SourceNames {
public:
    // read: the service's names of these sources, none when it did not answer; a source it
    // answered without a name for is asked about no more.
    using Reader = std::function<std::optional<std::map<std::string, std::string>>(
        const std::vector<std::string>& names)>;

    SourceNames(std::string prefix, Reader read);

    // Gives each source its name, asking the service about those never asked about.
    void nameAll(std::vector<InputSource>& sources);
    // The names of the sources by their names after the prefix, in order, empty where there is
    // none; the service is asked as by nameAll.
    std::vector<std::string> namesOf(const std::vector<std::string>& names);
    // Gives the source the name kept for it, if any, without asking the service.
    void nameKept(InputSource& source) const;

private:
    std::string prefix_;
    Reader read_;
    // Empty for a source the service gave no name for.
    std::map<std::string, std::string> names_;
};

}  // namespace keyturn::platform::input_sources
