#include "platform/linux/input_sources/common/source_names.h"

#include <utility>

#include "platform/linux/input_sources/common/source_text.h"

namespace keyturn::platform::input_sources {

SourceNames::SourceNames(std::string prefix, Reader read)
    : prefix_(std::move(prefix)), read_(std::move(read)) {}

void SourceNames::nameAll(std::vector<InputSource>& sources) {
    std::vector<std::string> unknown;
    for (const InputSource& source : sources) {
        if (std::string name = nameAfter(prefix_, source); !names_.contains(name)) {
            unknown.push_back(std::move(name));
        }
    }
    if (!unknown.empty()) {
        std::map<std::string, std::string> read = read_(unknown);
        for (std::string& name : unknown) {
            names_[name] = std::move(read[name]);
        }
    }
    for (InputSource& source : sources) {
        nameKept(source);
    }
}

void SourceNames::nameKept(InputSource& source) const {
    const auto kept = names_.find(nameAfter(prefix_, source));
    if (kept != names_.end() && !kept->second.empty()) {
        source.localizedName = kept->second;
    }
}

}  // namespace keyturn::platform::input_sources
