#pragma once

// A fresh engine on the fake platform: start-up values, the default combination (either Shift
// plus either Control, press mode), an empty log and an open Diagnostics window that counts
// label refreshes.

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_start.h"
#include "engine/engine_state.h"
#include "platform/api/keyboard_events.h"
#include "platform/fake/fake_platform.h"
#include "support/app_language.h"
#include "support/diagnostics_view.h"
#include "support/log.h"
#include "support/strings_table.h"

namespace keyturn::testing {

// Family bits and the device-independent words the engine reads.
inline constexpr std::uint64_t SH = platform::kFlagShift;
inline constexpr std::uint64_t CT = platform::kFlagControl;
inline constexpr std::uint64_t OP = platform::kFlagOption;
inline constexpr std::uint64_t CM = platform::kFlagCommand;
inline constexpr std::uint64_t CAPS = platform::kFlagCapsLock;

// Key codes, short for the event scripts.
inline constexpr std::int64_t kLeftShift = platform::kKeyCodeLeftShift;
inline constexpr std::int64_t kRightShift = platform::kKeyCodeRightShift;
inline constexpr std::int64_t kLeftControl = platform::kKeyCodeLeftControl;
inline constexpr std::int64_t kRightControl = platform::kKeyCodeRightControl;
inline constexpr std::int64_t kLeftCommand = platform::kKeyCodeLeftCommand;
inline constexpr std::int64_t kRightCommand = platform::kKeyCodeRightCommand;
inline constexpr std::int64_t kLeftOption = platform::kKeyCodeLeftOption;
inline constexpr std::int64_t kRightOption = platform::kKeyCodeRightOption;
inline constexpr std::int64_t kCapsLock = platform::kKeyCodeCapsLock;
inline constexpr std::int64_t kFunction = platform::kKeyCodeFunction;
inline constexpr std::int64_t kLetterA = platform::kKeyCodeLetterA;

class CountingDiagnosticsView : public DiagnosticsView {
public:
    void appendDiagnosticLine(const std::string& line) override { appended.push_back(line); }
    void appendTypedKeyLine(const std::string& line) override { appended.push_back(line); }
    bool isDiagnosticsWindowOpen() const override { return open; }
    bool hasDiagnosticsWindow() const override { return true; }
    void updateDiagnosticsLabels(bool /*latched*/) override { ++labelRefreshes; }
    std::vector<std::string> appended;
    int labelRefreshes = 0;
    bool open = true;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        startEngineWithDefaults();
        currentLanguage = AppLanguage::en;
        diagnosticsView = &view;
    }

    ~EngineTest() override {
        diagnosticsView = nullptr;
        resetStringsTablesForTesting();
    }

    // The lines logged since the last call, the main queue run first.
    std::vector<std::string> takeLines() {
        platform.mainQueue.drain();
        std::vector<std::string> lines(diagnosticLog.begin() + static_cast<long>(taken_),
                                       diagnosticLog.end());
        taken_ = diagnosticLog.size();
        return lines;
    }

    // Writes a strings table for the language where the lookup finds it (the Resources folder
    // beside an application bundle the process is started from).
    void installTable(const std::string& code, const std::map<std::string, std::string>& table) {
        platform.process.argument0 = "/app/X.app/Contents/MacOS/X";
        std::string content;
        for (const auto& [key, value] : table) {
            content += "\"" + key + "\" = \"" + value + "\";\n";
        }
        platform.files.write("/app/X.app/Resources/" + code + ".lproj/Localizable.strings",
                             content);
    }

    // An English table whose lines show their key and arguments ("log.comboEntered a|b"),
    // with the names of the default combination and any further entries.
    void installArgumentTable(std::map<std::string, std::string> table = {}) {
        table.insert({{"shift.any", "Either Shift"}, {"key2.control.any", "Either Control"}});
        const std::pair<const char*, const char*> formats[] = {
            {"log.state", "%@"},
            {"log.comboEntered", "%@|%@"},
            {"log.key2TappedReleased", "%@|%@"},
            {"log.comboCancelledExtraModifier", "%@|%@"},
            {"log.comboDetectedOrderInsensitive", "%@|%@"},
            {"log.comboEndedOrderInsensitive", "%@|%@"},
            {"log.hotkeysDisabledIgnore", "%@|%@"},
            {"log.keyDown", "%@|%@|%@"},
            {"log.requestSwitch", "%@|%@"},
            {"log.ignoreDuplicateSwitch", "%@|%@"},
            {"log.inputSourceSwitched", "%@"},
            {"log.inputSourceSwitchFailed", "%@"},
            {"reason.orderInsensitive", "%@"},
        };
        for (const auto& [key, arguments] : formats) {
            table[key] = std::string(key) + " " + arguments;
        }
        installTable("en", table);
    }

    platform::fake::FakePlatform platform;
    CountingDiagnosticsView view;

private:
    std::size_t taken_ = 0;
};

}  // namespace keyturn::testing
