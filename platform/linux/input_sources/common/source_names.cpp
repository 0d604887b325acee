#include "platform/linux/input_sources/common/source_names.h"

#include <utility>

#include "platform/linux/input_sources/common/source_text.h"

namespace keyturn::platform::input_sources {

SourceNames::SourceNames(std::string prefix, Reader read)
    : prefix_(std::move(prefix)), read_(std::move(read)) {}

void SourceNames::nameAll(std::vector<InputSource>& sources) {
    std::vector<std::string> names;
    for (const InputSource& source : sources) {
        names.push_back(nameAfter(prefix_, source));
    }
    namesOf(names);
    for (InputSource& source : sources) {
        nameKept(source);
    }
}

std::vector<std::string> SourceNames::namesOf(const std::vector<std::string>& names) {
    std::vector<std::string> unknown;
    for (const std::string& name : names) {
        if (!names_.contains(name)) {
            unknown.push_back(name);
        }
    }
    if (!unknown.empty()) {
        if (auto read = read_(unknown)) {
            for (std::string& name : unknown) {
                names_[name] = std::move((*read)[name]);
            }
        }
    }
    std::vector<std::string> found;
    for (const std::string& name : names) {
        const auto kept = names_.find(name);
        found.push_back(kept != names_.end() ? kept->second : std::string());
    }
    return found;
}

void SourceNames::nameKept(InputSource& source) const {
    const auto kept = names_.find(nameAfter(prefix_, source));
    if (kept != names_.end() && !kept->second.empty()) {
        source.localizedName = kept->second;
    }
}

}  // namespace keyturn::platform::input_sources
