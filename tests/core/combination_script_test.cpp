// The hotkey engine driven by event scripts: each step is one event at a time offset, followed
// by the log keys it must give once the main queue has run (switch requests included). No
// strings table is installed, so every line is its bare key.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "engine/combination_detector.h"
#include "engine/state_log.h"
#include "switching/input_source_switching.h"

namespace keyturn::testing {
namespace {

enum Action {
    flagsChanged,
    keyDown,
    mouseDown,
    testButton,      // the Diagnostics window's switch button
    optionsChanged,  // what the Preferences window does after any detection setting changes
    hotkeysOff,      // hotkeysEnabled cleared while the latch stays as it is
    latchSet,        // the latch set with the second key up: no key sequence reaches this
};

struct Step {
    Action action;
    std::int64_t keyCode;
    std::uint64_t flags;
    const char* source;
    int atMs;
    std::vector<std::string> lines;
};

struct Settings {
    bool pressMode;
    ShiftOption shift;
    Key2Option key2;
    bool hotkeys;
    bool aloneOnly = false;
};

struct Script {
    const char* name;
    Settings settings;
    std::vector<Step> steps;
};

void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

// The script's name as a test name: letters and digits, other runs as one underscore.
std::string testName(const ::testing::TestParamInfo<Script>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    if (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

const char* const tap = "EventTap";
const char* const monitor = "GlobalMonitor";

const std::string state = "log.state";
const std::string entered = "log.comboEntered";
const std::string fired = "log.key2TappedReleased";
const std::string cancelled = "log.comboCancelledExtraModifier";
const std::string cancelledByKey = "log.comboCancelledOtherKey";
const std::string cancelledByButton = "log.comboCancelledMouseButton";
const std::string detected = "log.comboDetectedOrderInsensitive";
const std::string ended = "log.comboEndedOrderInsensitive";
const std::string disabledIgnore = "log.hotkeysDisabledIgnore";
const std::string typed = "log.keyDown";
const std::string accepted = "log.requestSwitch";
const std::string switched = "log.inputSourceSwitched";
const std::string ignored = "log.ignoreDuplicateSwitch";

// Either Shift plus either Control, hot keys on, unless a script says otherwise.
constexpr Settings press{true, ShiftOption::any, Key2Option::controlAny, true};
constexpr Settings release{false, ShiftOption::any, Key2Option::controlAny, true};
constexpr Settings pressOff{true, ShiftOption::any, Key2Option::controlAny, false};
constexpr Settings releaseOff{false, ShiftOption::any, Key2Option::controlAny, false};
constexpr Settings releaseAlone{false, ShiftOption::any, Key2Option::controlAny, true, true};
constexpr Settings pressAlone{true, ShiftOption::any, Key2Option::controlAny, true, true};

// Device bits the tap's word carries beside the family bits (left Shift, left Control).
constexpr std::uint64_t kLeftShiftDevice = 0x2;
constexpr std::uint64_t kLeftControlDevice = 0x1;
// The tap's words with left Shift, and with left Shift and left Control, held.
constexpr std::uint64_t kTapShift = SH | kLeftShiftDevice;
constexpr std::uint64_t kTapShiftControl = SH | CT | kLeftShiftDevice | kLeftControlDevice;

const Script kScripts[] = {
    // Release mode.
    {"release: Shift, Control, Control up fires; Shift up is silent",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, fired, accepted, switched}},
      {flagsChanged, kLeftShift, 0, tap, 300, {state}}}},
    {"release: Control before Shift enters too",
     release,
     {{flagsChanged, kLeftControl, CT, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, fired, accepted, switched}}}},
    {"release: Shift let go first abandons the combination silently",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftShift, CT, tap, 200, {state}},
      {flagsChanged, kLeftControl, 0, tap, 300, {state}},
      // The latch went with Shift: an extra modifier now cancels nothing.
      {flagsChanged, kLeftShift, SH, tap, 400, {state}},
      {flagsChanged, kLeftCommand, SH | CM, tap, 500, {state}}}},
    {"release: an extra modifier cancels, its release enters again",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftCommand, SH | CT | CM, tap, 200, {state, cancelled}},
      {flagsChanged, kLeftCommand, SH | CT, tap, 300, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 400, {state, fired, accepted, switched}}}},
    {"release: an extra modifier held first keeps it from entering",
     release,
     {{flagsChanged, kLeftCommand, CM, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH | CM, tap, 100, {state}},
      {flagsChanged, kLeftControl, SH | CM | CT, tap, 200, {state}},
      {flagsChanged, kLeftCommand, SH | CT, tap, 300, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 400, {state, fired, accepted, switched}}}},
    {"release: the other Shift, ordinary keys and mouse buttons change nothing",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kRightShift, SH | CT, tap, 120, {state}},
      {keyDown, kLetterA, SH | CT, tap, 150, {typed}},
      {mouseDown, 0, 0, tap, 170, {}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, fired, accepted, switched}}}},
    {"release: a quick second tap fires again and is debounced",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, fired, accepted, switched}},
      {flagsChanged, kLeftControl, SH | CT, tap, 250, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 300, {state, fired, ignored}}}},
    {"release: a late copy of Shift down past the window clears Control and fires",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftShift, SH, monitor, 110, {state, fired, accepted, switched}}}},
    {"release: latched with the second key never down, nothing fires until it is tapped",
     release,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {latchSet, 0, 0, "", 50, {}},
      {flagsChanged, kCapsLock, SH | CAPS, tap, 100, {state}},
      {flagsChanged, kLeftControl, SH | CT | CAPS, tap, 200, {state}},
      {flagsChanged, kLeftControl, SH | CAPS, tap, 300, {state, fired, accepted, switched}}}},

    // Release mode, only a combination pressed alone switches. With the choice off, ordinary
    // keys change nothing (above).
    {"alone: a letter while held cancels with one line, for both sources' reports",
     releaseAlone,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {keyDown, kLetterA, SH | CT, tap, 150, {typed, cancelledByKey}},
      {keyDown, kLetterA, SH | CT, monitor, 151, {typed}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state}},
      {flagsChanged, kLeftShift, 0, tap, 300, {state}}}},
    {"alone: once cancelled, nothing enters again until the second key is let go",
     releaseAlone,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {keyDown, kLetterA, SH | CT, tap, 150, {typed, cancelledByKey}},
      // A late report of Control down, past the duplicate window.
      {flagsChanged, kLeftControl, SH | CT, monitor, 180, {}},
      {flagsChanged, kLeftCommand, SH | CT | CM, tap, 200, {state}},
      {flagsChanged, kLeftCommand, SH | CT, tap, 250, {state}},
      {flagsChanged, kCapsLock, SH | CT | CAPS, tap, 270, {}},
      {flagsChanged, kLeftControl, SH | CAPS, tap, 300, {state}},
      {flagsChanged, kLeftControl, SH | CT | CAPS, tap, 400, {state, entered}},
      {flagsChanged, kLeftControl, SH | CAPS, tap, 500, {state, fired, accepted, switched}}}},
    {"alone: Shift let go after a letter lets the combination be entered anew",
     releaseAlone,
     {{flagsChanged, kLeftControl, CT, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH | CT, tap, 100, {state, entered}},
      {keyDown, kLetterA, SH | CT, tap, 150, {typed, cancelledByKey}},
      {flagsChanged, kLeftShift, CT, tap, 200, {state}},
      {flagsChanged, kLeftShift, SH | CT, tap, 300, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 400, {state, fired, accepted, switched}}}},
    {"alone: a letter under an extra modifier keeps its release from entering",
     releaseAlone,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kLeftOption, SH | CT | OP, tap, 150, {state, cancelled}},
      {keyDown, kLetterA, SH | CT | OP, tap, 200, {typed}},
      {flagsChanged, kLeftOption, SH | CT, tap, 250, {state}},
      {flagsChanged, kLeftControl, SH, tap, 300, {state}}}},
    {"alone: another modifier is no such key: it cancels and enters again as before",
     releaseAlone,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, entered}},
      {flagsChanged, kRightShift, SH | CT, tap, 120, {state}},
      {flagsChanged, kLeftCommand, SH | CT | CM, tap, 200, {state, cancelled}},
      {flagsChanged, kLeftCommand, SH | CT, tap, 300, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 400, {state, fired, accepted, switched}}}},
    {"alone: keys before and after the combination, and a long hold, still switch",
     releaseAlone,
     {{keyDown, kLetterA, 0, tap, 0, {typed}},
      {flagsChanged, kLeftShift, SH, tap, 100, {state}},
      {keyDown, kLetterA, SH, tap, 150, {typed}},
      {flagsChanged, kLeftControl, SH | CT, tap, 200, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 10200, {state, fired, accepted, switched}},
      {keyDown, kLetterA, SH, tap, 10300, {typed}},
      {flagsChanged, kLeftShift, 0, tap, 10400, {state}},
      {flagsChanged, kLeftControl, CT, tap, 10500, {state}},
      {keyDown, kLetterA, CT, tap, 10600, {typed}}}},
    {"alone: a mouse button while held cancels; one before or after the combination does not",
     releaseAlone,
     {{mouseDown, 0, 0, tap, 0, {}},
      {flagsChanged, kLeftShift, SH, tap, 100, {state}},
      {mouseDown, 0, 0, tap, 150, {}},
      {flagsChanged, kLeftControl, SH | CT, tap, 200, {state, entered}},
      {mouseDown, 0, 0, tap, 250, {cancelledByButton}},
      {mouseDown, 0, 0, monitor, 251, {}},
      {flagsChanged, kLeftControl, SH, tap, 300, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 400, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 500, {state, fired, accepted, switched}},
      {mouseDown, 0, 0, tap, 550, {}}}},
    {"alone: a key the source may not name cancels, with no key-down line",
     releaseAlone,
     {{flagsChanged, kLeftShift, SH, monitor, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, monitor, 100, {state, entered}},
      {keyDown, platform::kKeyCodeUnnamed, SH | CT, monitor, 150, {cancelledByKey}},
      {flagsChanged, kLeftControl, SH, monitor, 200, {state}}}},
    {"alone, press mode: switches at the press; a letter or a button then changes nothing",
     pressAlone,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, detected, accepted, switched}},
      {keyDown, kLetterA, SH | CT, tap, 150, {typed}},
      {mouseDown, 0, 0, tap, 170, {}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 500, {state, detected, accepted, switched}}}},

    // Press mode.
    {"press: fires when both are down, ends on release, fires again",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, detected, accepted, switched}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 500, {state, detected, accepted, switched}},
      {flagsChanged, kLeftShift, CT, tap, 600, {state, ended}},
      {flagsChanged, kLeftControl, 0, tap, 700, {state}}}},
    {"press: the monitor's report of the same change fires nothing more",
     press,
     {{flagsChanged, kLeftShift, SH | kLeftShiftDevice, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH, monitor, 1, {}},
      {flagsChanged,
       kLeftControl,
       SH | CT | kLeftShiftDevice | kLeftControlDevice,
       tap,
       100,
       {state, detected, accepted, switched}},
      // The words differ in the side bits; the key and the families make it the same change.
      {flagsChanged, kLeftControl, SH | CT, monitor, 101, {}}}},
    {"press: an extra modifier ends the holding, its release fires again",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, detected, accepted, switched}},
      {flagsChanged, kLeftCommand, SH | CT | CM, tap, 200, {state, ended}},
      {flagsChanged, kLeftCommand, SH | CT, tap, 500, {state, detected, accepted, switched}}}},
    {"press: an extra modifier held first blocks the combination",
     press,
     {{flagsChanged, kRightOption, OP, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH | OP, tap, 100, {state}},
      {flagsChanged, kLeftControl, SH | OP | CT, tap, 200, {state}},
      {flagsChanged, kRightOption, SH | CT, tap, 300, {state, detected, accepted, switched}}}},
    {"press: requests at 0, 0.1, 0.2 and 0.3 s: first and third accepted",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1000, {state, detected, accepted, switched}},
      {flagsChanged, kLeftControl, SH, tap, 1050, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1100, {state, detected, ignored}},
      {flagsChanged, kLeftControl, SH, tap, 1150, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1200, {state, detected, accepted, switched}},
      {flagsChanged, kLeftControl, SH, tap, 1250, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1300, {state, detected, ignored}}}},
    {"press: an ignored request does not prolong the interval (0, 0.15, 0.25 s)",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1000, {state, detected, accepted, switched}},
      {flagsChanged, kLeftControl, SH, tap, 1100, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1150, {state, detected, ignored}},
      {flagsChanged, kLeftControl, SH, tap, 1200, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 1250, {state, detected, accepted, switched}}}},
    {"press: the test button and the combination share one interval",
     press,
     {{testButton, 0, 0, "UI", 0, {accepted, switched}},
      {flagsChanged, kLeftShift, SH, tap, 50, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 150, {state, detected, ignored}},
      {flagsChanged, kLeftControl, SH, tap, 250, {state, ended}},
      {flagsChanged, kLeftControl, SH | CT, tap, 300, {state, detected, accepted, switched}},
      {testButton, 0, 0, "UI", 450, {ignored}}}},

    // The duplicate filter: identical events (word and key code) under 20 ms apart are
    // dropped. The options change in between clears the latch, so a handled repeat shows.
    {"duplicates: 10 ms dropped, a sliding run dropped whole, exactly 20 ms handled",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 5, {state, detected, accepted, switched}},
      {optionsChanged, 0, 0, "", 5, {state}},
      {flagsChanged, kLeftControl, SH | CT, monitor, 15, {}},
      {flagsChanged, kLeftControl, SH | CT, tap, 30, {}},
      {flagsChanged, kLeftControl, SH | CT, monitor, 49, {}},
      {flagsChanged, kLeftControl, SH | CT, tap, 69, {detected, ignored}}}},
    {"duplicates: the same word from another key is handled",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kRightShift, SH, tap, 5, {state}}}},

    // Both sources report every change, each in its own time: a report that repeats a change
    // the other source reported under 20 ms before is dropped, whatever came in between. The
    // tap's words carry side bits and Caps Lock, the monitor's only the families.
    {"both sources, release: the monitor's reports trail the tap's of a later key",
     release,
     {{flagsChanged, kLeftShift, kTapShift, tap, 0, {state}},
      {flagsChanged, kLeftControl, kTapShiftControl, tap, 3, {state, entered}},
      {flagsChanged, kLeftShift, SH, monitor, 19, {}},
      {flagsChanged, kLeftControl, SH | CT, monitor, 22, {}},
      {flagsChanged, kLeftControl, kTapShift, tap, 100, {state, fired, accepted, switched}},
      {flagsChanged, kLeftShift, 0, tap, 105, {state}},
      {flagsChanged, kLeftControl, SH, monitor, 106, {}},
      {flagsChanged, kLeftShift, 0, monitor, 107, {}}}},
    {"both sources, press with Caps Lock: the tap's reports trail the monitor's",
     press,
     {{flagsChanged, kLeftShift, SH, monitor, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, monitor, 2, {state, detected, accepted, switched}},
      {flagsChanged, kLeftShift, kTapShift | CAPS, tap, 4, {}},
      {flagsChanged, kLeftControl, kTapShiftControl | CAPS, tap, 6, {}},
      {flagsChanged, kLeftControl, SH, monitor, 300, {state, ended}},
      {flagsChanged, kLeftControl, kTapShift | CAPS, tap, 301, {}}}},
    {"both sources: a report repeats one change only, a new press within 20 ms is handled",
     press,
     {{flagsChanged, kLeftShift, SH, monitor, 0, {state}},
      {flagsChanged, kLeftShift, kTapShift, tap, 1, {}},
      {flagsChanged, kLeftShift, 0, monitor, 5, {state}},
      {flagsChanged, kLeftShift, 0, tap, 6, {}},
      {flagsChanged, kLeftShift, SH, monitor, 10, {state}},
      {flagsChanged, kLeftShift, kTapShift, tap, 11, {}}}},
    {"both sources: a late copy 20 ms after its original is a change of its own",
     release,
     {{flagsChanged, kLeftShift, kTapShift, tap, 0, {state}},
      {flagsChanged, kLeftControl, kTapShiftControl, tap, 5, {state, entered}},
      {flagsChanged, kLeftShift, SH, monitor, 20, {state, fired, accepted, switched}}}},

    // Side-specific options.
    {"left Shift only: right Shift with Control never enters",
     {false, ShiftOption::left, Key2Option::controlAny, true},
     {{flagsChanged, kRightShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state}},
      {flagsChanged, kLeftShift, SH | CT, tap, 200, {state, entered}},
      {flagsChanged, kLeftControl, SH, tap, 300, {state, fired, accepted, switched}}}},
    {"right Control only: left Control blocks until every Control is up",
     {true, ShiftOption::any, Key2Option::controlRight, true},
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state}},
      {flagsChanged, kRightControl, SH | CT, tap, 200, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 300, {}},
      {flagsChanged, kRightControl, SH, tap, 400, {state}},
      {flagsChanged, kRightControl, SH | CT, tap, 500, {state, detected, accepted, switched}}}},
    {"right Option only: left Option is an extra modifier",
     {false, ShiftOption::any, Key2Option::optionRight, true},
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftOption, SH | OP, tap, 100, {state}},
      {flagsChanged, kLeftOption, SH, tap, 200, {state}},
      {flagsChanged, kRightOption, SH | OP, tap, 300, {state, entered}},
      {flagsChanged, kRightOption, SH, tap, 400, {state, fired, accepted, switched}}}},
    {"left Shift with Command: the right Shift is never an extra modifier",
     {false, ShiftOption::left, Key2Option::commandAny, true},
     {{flagsChanged, kRightShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftShift, SH, tap, 100, {state}},
      {flagsChanged, kRightCommand, SH | CM, tap, 200, {state, entered}},
      {flagsChanged, kRightCommand, SH, tap, 300, {state, fired, accepted, switched}}}},

    // Hot keys off.
    {"hotkeys off, release mode: flags and state lines go on, nothing fires",
     releaseOff,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state}},
      {flagsChanged, kLeftControl, SH, tap, 200, {state}}}},
    {"hotkeys off, press mode: nothing fires; the test button still switches",
     pressOff,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state}},
      {testButton, 0, 0, "UI", 200, {accepted, switched}}}},
    {"hotkeys switched off while latched: one ignore line, then silence",
     press,
     {{flagsChanged, kLeftShift, SH, tap, 0, {state}},
      {flagsChanged, kLeftControl, SH | CT, tap, 100, {state, detected, accepted, switched}},
      {hotkeysOff, 0, 0, "", 150, {}},
      {flagsChanged, kRightShift, SH | CT, tap, 200, {state, disabledIgnore}},
      {flagsChanged, kLeftControl, SH, tap, 300, {state}}}},
};

class CombinationScriptTest : public EngineTest, public ::testing::WithParamInterface<Script> {
protected:
    void perform(const Step& step) {
        switch (step.action) {
            case flagsChanged:
                handleFlagsChanged(step.flags, step.keyCode, step.source);
                break;
            case keyDown:
                handleKeyDown(step.keyCode, step.flags, step.source);
                break;
            case mouseDown:
                handleMouseDown(step.source);
                break;
            case testButton:
                requestInputSourceSwitch([] { return std::string("test"); }, step.source);
                break;
            case optionsChanged:
                comboActive = false;
                lastDiagnosticState.reset();
                logStateIfChanged();
                break;
            case hotkeysOff:
                hotkeysEnabled = false;
                break;
            case latchSet:
                comboActive = true;
                break;
        }
    }
};

TEST_P(CombinationScriptTest, GivesTheLinesAndRequestsOfEveryStep) {
    const Script& script = GetParam();
    orderInsensitiveEnabled = script.settings.pressMode;
    selectedShiftOption = script.settings.shift;
    selectedKey2Option = script.settings.key2;
    hotkeysEnabled = script.settings.hotkeys;
    chordAloneOnlyEnabled = script.settings.aloneOnly;
    platform.inputSources.addLayout("xkb:us");
    platform.inputSources.addLayout("xkb:de");
    platform.inputSources.currentHandle = 1;
    const platform::TimePoint start = platform.clock.current;

    int stateLines = 0;
    for (std::size_t index = 0; index < script.steps.size(); ++index) {
        const Step& step = script.steps[index];
        platform.clock.current = start + std::chrono::milliseconds(step.atMs);
        perform(step);
        std::vector<std::string> lines = takeLines();
        EXPECT_EQ(lines, step.lines) << "step " << index << " at " << step.atMs << " ms";
        stateLines += static_cast<int>(std::count(lines.begin(), lines.end(), state));
        EXPECT_EQ(view.labelRefreshes, stateLines) << "labels refreshed only with a state line";
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, CombinationScriptTest, ::testing::ValuesIn(kScripts), testName);

}  // namespace
}  // namespace keyturn::testing
