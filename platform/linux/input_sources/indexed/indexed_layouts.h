#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// What a desktop's layout service reports at one moment: its layouts in order, by identifier,
// and the index of the active one (none when the service cannot tell).
struct LayoutSnapshot {
    std::vector<std::string> identifiers;
    std::optional<unsigned> active;
    // The name people read of each layout (its description), in the same order; a layout
    // without one, or past the end, has none.
    std::vector<std::string> names = {};
};

// A provider for services that select layouts by index. A source's handle is its index.
//
// The last snapshot is kept until forget() (the service reported a change, or went away), or
// updated by activated() (the service reported only another active layout), so a switch asks
// the service only to select and to read the result back. A selection is
// checked against the snapshot first: a source whose index now names another layout is
// refused, never selected under the old name.
class IndexedLayouts : public InputSourceProvider {
public:
    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    int selectInputSource(const InputSource& source) override;
    void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) override;

protected:
    // Asks the service for its layouts and the active one; none when it gives no answer.
    virtual std::optional<LayoutSnapshot> readSnapshot() = 0;

    // What a selection gave: whether the service accepted it, and the layouts and the active
    // one read back afterwards (none when that read got no answer). The read-back is wanted
    // even after a refusal, which may come from a list that changed.
    struct Selection {
        bool accepted = false;
        std::optional<LayoutSnapshot> after;
    };
    // Asks the service to select the layout and reads the outcome back, in as few exchanges
    // with the service as it allows.
    virtual Selection selectAndReadBack(unsigned index) = 0;

    // Drops the snapshot; the next call asks the service again.
    void forget() { snapshot_.reset(); }
    // The service says the layout at index is now active and its list is unchanged: the kept
    // list stays, with that layout active (dropped when index is not in it).
    void activated(unsigned index);
    // The service reported a change of its active layout: tells the watcher the current source
    // (read again when the snapshot was dropped).
    void tellCurrent();

private:
    const std::optional<LayoutSnapshot>& snapshot();

    std::optional<LayoutSnapshot> snapshot_;
    std::function<void(const std::optional<InputSource>&)> currentChanged_;
};

}  // namespace keyturn::platform::input_sources
