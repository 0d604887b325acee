#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace keyturn::platform {

// Property values of input sources, as the text-input-source service names them.
inline constexpr const char* kTISCategoryKeyboardInputSource = "TISCategoryKeyboardInputSource";
inline constexpr const char* kTISTypeKeyboardLayout = "TISTypeKeyboardLayout";
inline constexpr const char* kTISTypeKeyboardInputMode = "TISTypeKeyboardInputMode";

// One input source with the three properties the switcher reads; any may be missing.
// `handle` is the backend's own reference, meaningful only to the backend that made it.
struct InputSource {
    std::uint64_t handle = 0;
    std::optional<std::string> identifier;
    std::optional<std::string> category;
    std::optional<std::string> type;
    // The name people read, as the service gives it (an input method's display name, a
    // layout's description); missing when the service gives none.
    std::optional<std::string> localizedName = std::nullopt;
};

// One kind of input-source service the platform knows, as the command line offers it.
struct InputSourceChoice {
    // The name that chooses it (--input-sources, KEYTURN_INPUT_SOURCES), e.g. "ibus".
    std::string name;
    // What its sources are, e.g. "IBus engines".
    std::string description;
};

// What became of one switch of the input source.
struct SwitchOutcome {
    enum class Kind {
        // The service gave no list of sources.
        unavailable,
        // The list held nothing the chooser would select.
        nothingToChoose,
        // The chosen source was selected and read back as selected.
        selected,
        // The chosen source was not selected: status says how.
        failed,
    };
    Kind kind = Kind::unavailable;
    // The source chosen (selected or failed), none for the other kinds.
    std::optional<InputSource> source;
    // The selection's non-zero status when it failed, else 0.
    int status = 0;
};

// Picks the source to select from the enabled sources and the current one (none when the
// service names none); none when there is nothing to select.
using InputSourceChooser = std::function<std::optional<InputSource>(
    const std::vector<InputSource>& enabled, const std::optional<InputSource>& current)>;

class InputSourceService;

// The first half of a switch: what choose picks from the enabled sources (none when the
// service gave no list) and the current one. The source to select, or the outcome when there
// is nothing to select.
std::variant<InputSource, SwitchOutcome> sourceToSelect(
    const std::optional<std::vector<InputSource>>& enabled,
    const std::optional<InputSource>& current, const InputSourceChooser& choose);

// The outcome of selecting source with the status the selection returned.
SwitchOutcome selectionOutcome(InputSource source, int status);

// One switch through the service's own calls, on the calling thread: lists, reads the current
// source, lets choose pick, selects (which reads the selection back).
SwitchOutcome switchThrough(InputSourceService& service, const InputSourceChooser& choose);

class InputSourceService {
public:
    virtual ~InputSourceService() = default;
    // The enabled, select-capable keyboard input sources in the service's order, or none
    // when the service gives no list.
    virtual std::optional<std::vector<InputSource>> enabledKeyboardInputSources() = 0;
    // The currently selected keyboard input source, or none.
    virtual std::optional<InputSource> currentKeyboardInputSource() = 0;
    // Selects the source; 0 means it is now selected, any other value is the failure status.
    virtual int selectInputSource(const InputSource& source) = 0;
    // Switches to the source choose picks and calls done with the outcome, on the main thread.
    // A service may return first and call done later; by default the switch runs at once
    // through the three calls above and done is called before this returns.
    virtual void switchInputSource(InputSourceChooser choose,
                                   std::function<void(const SwitchOutcome&)> done) {
        done(switchThrough(*this, choose));
    }
    // The combination the user chose, as the raw values of its Shift option and second key;
    // told at start-up and after each change. A service whose own hot keys could fire on the
    // same keys says so; by default nothing happens.
    virtual void combinationChosen(const std::string& shiftRawValue,
                                   const std::string& key2RawValue) {
        (void)shiftRawValue;
        (void)key2RawValue;
    }
    // Calls changed on the main thread, with the source then current: once for the watch's
    // start (as soon as the service has answered, never waiting for it) and each time the
    // service says its current source changed, whoever changed it. A service that tells
    // nothing never calls it.
    virtual void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) {
        (void)changed;
    }
};

}  // namespace keyturn::platform
