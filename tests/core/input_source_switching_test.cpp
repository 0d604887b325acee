// Choosing and selecting the next keyboard input source over the fake service, and the
// request that leads there.

#include "switching/input_source_switching.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_fixture.h"

namespace keyturn::testing {
namespace {

using platform::kTISCategoryKeyboardInputSource;
using platform::kTISTypeKeyboardInputMode;
using platform::kTISTypeKeyboardLayout;

struct Source {
    std::optional<std::string> identifier;
    std::optional<std::string> category = kTISCategoryKeyboardInputSource;
    std::optional<std::string> type = kTISTypeKeyboardLayout;
};

constexpr int none = -1;

struct SelectionCase {
    const char* name;
    std::optional<std::vector<Source>> sources;  // none: the service gives no list
    int current;                                 // index into sources, or none
    int status;                                  // what the service answers to the selection
    int selected;                                // index the selection goes to, or none
    std::vector<std::string> lines;
    bool result;
};

const Source A{"A"};
const Source B{"B"};
const Source C{"C"};
const Source noIdentifier{std::nullopt};
const Source inputMode{"M", kTISCategoryKeyboardInputSource, kTISTypeKeyboardInputMode};
const Source palette{"com.apple.CharacterPaletteIM"};
const Source wrongCategory{"W", "TISCategoryPaletteInputSource"};
const Source noCategory{"W", std::nullopt};
const Source wrongType{"W", kTISCategoryKeyboardInputSource, "TISTypeCharacterPalette"};
const Source noType{"W", kTISCategoryKeyboardInputSource, std::nullopt};

const std::string switchedTo = "log.inputSourceSwitched ";

// Name, sources, current, status, selected, lines, result.
// clang-format off
const SelectionCase kSelectionCases[] = {
    {"the one after the current", {{A, B, C}}, 1, 0, 2, {switchedTo + "C"}, true},
    {"wraps around after the last", {{A, B, C}}, 2, 0, 0, {switchedTo + "A"}, true},
    {"a repeated identifier counts as current at its first place",
     {{A, B, A}}, 2, 0, 1, {switchedTo + "B"}, true},
    {"a current source that is no candidate gives the first",
     {{palette, A, B}}, 0, 0, 1, {switchedTo + "A"}, true},
    {"no current source gives the first, also when it has no identifier",
     {{noIdentifier, A}}, none, 0, 0, {switchedTo + "unknown"}, true},
    {"a single candidate that is current is selected again",
     {{A}}, 0, 0, 0, {switchedTo + "A"}, true},
    {"a current source without identifier matches the first candidate without one",
     {{A, noIdentifier, C}}, 1, 0, 2, {switchedTo + "C"}, true},
    {"a current source without identifier matches no identified candidate",
     {{A, B, {std::nullopt, "TISCategoryPaletteInputSource"}}}, 2, 0, 0, {switchedTo + "A"}, true},
    {"a selected source without identifier is logged as unknown",
     {{A, noIdentifier}}, 0, 0, 1, {switchedTo + "unknown"}, true},
    {"the character palette is never a candidate",
     {{palette, inputMode}}, none, 0, 1, {switchedTo + "M"}, true},
    {"another category is never a candidate",
     {{wrongCategory, inputMode}}, none, 0, 1, {switchedTo + "M"}, true},
    {"a missing category is never a candidate",
     {{noCategory, inputMode}}, none, 0, 1, {switchedTo + "M"}, true},
    {"another type is never a candidate",
     {{wrongType, inputMode}}, none, 0, 1, {switchedTo + "M"}, true},
    {"a missing type is never a candidate",
     {{noType, inputMode}}, none, 0, 1, {switchedTo + "M"}, true},
    {"nothing left after the filter",
     {{palette, wrongType, noCategory}}, 0, 0, none, {"log.noTextInputSources"}, false},
    {"a refused selection logs its status",
     {{A, B}}, 0, -50, 1, {"log.inputSourceSwitchFailed -50"}, false},
    {"no list from the service",
     std::nullopt, none, 0, none, {"log.inputSourcesUnavailable"}, false},
};
// clang-format on

void PrintTo(const SelectionCase& selectionCase, std::ostream* out) {
    *out << selectionCase.name;
}

class SelectionTest : public EngineTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, SelectsTheNextCandidate) {
    const SelectionCase& selection = GetParam();
    installArgumentTable();
    platform.inputSources.sources.reset();
    if (selection.sources) {
        platform.inputSources.sources.emplace();
        for (const Source& source : *selection.sources) {
            platform.inputSources.sources->push_back({platform.inputSources.sources->size() + 1,
                                                      source.identifier, source.category,
                                                      source.type, std::nullopt});
        }
    }
    if (selection.current != none) {
        platform.inputSources.currentHandle = static_cast<std::uint64_t>(selection.current) + 1;
    }
    platform.inputSources.selectStatus = selection.status;

    EXPECT_EQ(selectNextInputSource(), selection.result);
    EXPECT_EQ(takeLines(), selection.lines);
    std::vector<std::uint64_t> expectedSelections;
    if (selection.selected != none) {
        expectedSelections.push_back(static_cast<std::uint64_t>(selection.selected) + 1);
    }
    EXPECT_EQ(platform.inputSources.selected, expectedSelections);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest, ::testing::ValuesIn(kSelectionCases));

TEST_F(EngineTest, RequestRunsLaterAndARefusalStillStartsTheInterval) {
    installArgumentTable();
    platform.inputSources.addLayout("A");
    platform.inputSources.addLayout("B");
    platform.inputSources.currentHandle = 1;
    platform.inputSources.selectStatus = -50;

    requestInputSourceSwitch([] { return std::string("Either Shift + Either Control"); },
                             "EventTap");
    EXPECT_TRUE(diagnosticLog.empty()) << "nothing happens inside the request";
    EXPECT_TRUE(platform.inputSources.selected.empty());
    EXPECT_EQ(takeLines(),
              (std::vector<std::string>{"log.requestSwitch EventTap|Either Shift + Either Control",
                                        "log.inputSourceSwitchFailed -50"}));

    platform.clock.advanceMilliseconds(100);
    platform.inputSources.selectStatus = 0;
    requestInputSourceSwitch([] { return std::string("Switch button"); }, "UI");
    EXPECT_EQ(takeLines(),
              (std::vector<std::string>{"log.ignoreDuplicateSwitch UI|Switch button"}));
    EXPECT_EQ(platform.inputSources.selected, (std::vector<std::uint64_t>{2}));
}

// A service that switches on a thread of its own: the request line comes at once, each
// outcome line when its switch ends, and a request made while one waits switches from the
// source current when it runs.
TEST_F(EngineTest, OutcomesComeWhenTheirSwitchEndsInTheOrderAsked) {
    installArgumentTable();
    platform.inputSources.addLayout("A");
    platform.inputSources.addLayout("B");
    platform.inputSources.currentHandle = 1;
    platform.inputSources.deferSwitches = true;

    requestInputSourceSwitch([] { return std::string("first"); }, "EventTap");
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"log.requestSwitch EventTap|first"}));
    platform.clock.advanceMilliseconds(300);
    requestInputSourceSwitch([] { return std::string("second"); }, "EventTap");
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"log.requestSwitch EventTap|second"}));
    EXPECT_TRUE(platform.inputSources.selected.empty());

    ASSERT_TRUE(platform.inputSources.finishDeferredSwitch());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"log.inputSourceSwitched B"}));
    platform.inputSources.selectStatus = -50;
    ASSERT_TRUE(platform.inputSources.finishDeferredSwitch());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"log.inputSourceSwitchFailed -50"}));
    EXPECT_EQ(platform.inputSources.selected, (std::vector<std::uint64_t>{2, 1}));
    EXPECT_FALSE(platform.inputSources.finishDeferredSwitch());
}

}  // namespace
}  // namespace keyturn::testing
