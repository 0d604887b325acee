#include "platform/linux/input_sources/indexed/indexed_layouts.h"

namespace keyturn::platform::input_sources {

namespace {

InputSource layoutSource(const LayoutSnapshot& snapshot, std::size_t index) {
    const bool named = index < snapshot.names.size() && !snapshot.names[index].empty();
    return {index, snapshot.identifiers[index], kTISCategoryKeyboardInputSource,
            kTISTypeKeyboardLayout, named ? std::optional(snapshot.names[index]) : std::nullopt};
}

}  // namespace

const std::optional<LayoutSnapshot>& IndexedLayouts::snapshot() {
    if (!snapshot_) {
        snapshot_ = readSnapshot();
    }
    return snapshot_;
}

void IndexedLayouts::activated(unsigned index) {
    if (snapshot_ && index < snapshot_->identifiers.size()) {
        snapshot_->active = index;
    } else {
        forget();
    }
}

void IndexedLayouts::watchCurrentInputSource(
    std::function<void(const std::optional<InputSource>&)> changed) {
    currentChanged_ = std::move(changed);
}

void IndexedLayouts::tellCurrent() {
    if (currentChanged_) {
        currentChanged_(currentKeyboardInputSource());
    }
}

std::optional<std::vector<InputSource>> IndexedLayouts::enabledKeyboardInputSources() {
    const auto& current = snapshot();
    if (!current) {
        return std::nullopt;
    }
    std::vector<InputSource> sources;
    for (std::size_t index = 0; index < current->identifiers.size(); ++index) {
        sources.push_back(layoutSource(*current, index));
    }
    return sources;
}

std::optional<InputSource> IndexedLayouts::currentKeyboardInputSource() {
    const auto& current = snapshot();
    if (!current || !current->active || *current->active >= current->identifiers.size()) {
        return std::nullopt;
    }
    return layoutSource(*current, *current->active);
}

int IndexedLayouts::selectInputSource(const InputSource& source) {
    const auto& current = snapshot();
    if (!current || source.handle >= current->identifiers.size() ||
        current->identifiers[source.handle] != source.identifier) {
        return kSelectionFailed;
    }
    const auto index = static_cast<unsigned>(source.handle);
    Selection selection = selectAndReadBack(index);
    snapshot_ = std::move(selection.after);
    const bool took = snapshot_ && snapshot_->active == index &&
                      snapshot_->identifiers.size() > index &&
                      snapshot_->identifiers[index] == source.identifier;
    return selection.accepted && took ? 0 : kSelectionFailed;
}

}  // namespace keyturn::platform::input_sources
