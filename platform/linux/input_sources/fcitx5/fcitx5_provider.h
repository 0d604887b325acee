#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/input_sources/common/source_names.h"
#include "platform/linux/input_sources/common/this_turn_only.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources::fcitx5 {

// The input methods of fcitx5's current group, in the group's order, through its controller
// on the session bus. Identifiers are "fcitx5:<input method>"; "keyboard-..." methods are
// keyboard layouts, every other one a keyboard input mode.
//
// Nothing is kept from one switch to the next but the name of the group last read: the group
// can change by fcitx5's own hot keys without any signal, so the list is read from the current
// group on every request, in one wait together with the current input method where it can.
// fcitx5 switches only while an input context has focus; without one a selection does not
// take and fails.
class Fcitx5Provider : public InputSourceProvider {
public:
    explicit Fcitx5Provider(QDBusConnection bus);

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    // Sets the input method, then reads the current one back: 0 when it is the one asked for.
    int selectInputSource(const InputSource& source) override;
    // Posts "log.fcitx5HotKeyClash" when one of fcitx5's trigger or enumerate keys fires on
    // the combination too.
    void combinationChosen(const std::string& shiftRawValue,
                           const std::string& key2RawValue) override;

private:
    // fcitx5's switching hot keys with the name of their setting, setting by setting.
    std::vector<std::pair<std::string, std::vector<std::string>>> switchingHotKeys();
    // The display name of every input method fcitx5 has, by its unique name; none without an
    // answer.
    std::optional<std::map<std::string, std::string>> displayNames();

    dbus::BoundedCalls controller_;
    QString lastGroup_;
    // The current input method read with the list, for the request that follows in this turn.
    ThisTurnOnly<std::optional<std::string>> keptCurrent_;
    SourceNames names_;
};

// How the chain finds fcitx5: its name owned on the session bus, watched.
ProviderCandidate fcitx5Candidate();

}  // namespace keyturn::platform::input_sources::fcitx5
