#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture_backend.h"
#include "engine/engine_state.h"
#include "engine/event_capture.h"
#include "platform/api/notices.h"
#include "platform/linux/x11/xinput_event_tap.h"
#include "support/log.h"
#include "support/strings_table.h"
#include "switching/input_source_switching.h"
#include "test_x_client.h"

namespace keyturn::testing {

// The resources of the application bundle the build made, where the GNOME Shell extension is.
inline const std::string kResources = KEYTURN_BINARY_DIR "/OrvaneKeyturn.app/Contents/Resources";

// The engine inside a desktop session started by run_with_desktop.sh: the real X tap on the
// session's Xwayland, the Qt main queue and the provider under test; every other interface
// fake. Outcome lines are short ("switched kde:de", "failed -50", "unavailable") so a test
// reads them as they are; notices the providers post are kept in `notices`.
class DesktopSession : public platform::NoticeSink {
public:
    DesktopSession() {
        backend_.fakes.process.argument0 = "/app/X.app/Contents/MacOS/X";
        backend_.fakes.files.write("/app/X.app/Resources/en.lproj/Localizable.strings",
                                   "\"log.inputSourceSwitched\" = \"switched %@\";\n"
                                   "\"log.inputSourceSwitchFailed\" = \"failed %@\";\n"
                                   "\"log.inputSourcesUnavailable\" = \"unavailable\";\n"
                                   "\"log.noTextInputSources\" = \"none\";\n");
        resetStringsTablesForTesting();
        platform::installNoticeSink(this);
        selectedShiftOption = ShiftOption::any;
        selectedKey2Option = Key2Option::controlAny;
        orderInsensitiveEnabled = true;
        hotkeysEnabled = true;
        debugLogging = true;
        resetEngineState();
        diagnosticLog.clear();
    }

    ~DesktopSession() override {
        eventTap.reset();
        resetEventCapture();
        platform::installNoticeSink(nullptr);
        resetStringsTablesForTesting();
    }

    // Each notice is also printed with its arguments, so a failing test's output says why.
    void notice(const platform::Notice& notice) override {
        notices.push_back(notice.key);
        std::string line = "notice " + notice.key;
        for (const std::string& argument : notice.arguments) {
            line += " | " + argument;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    void useProvider(platform::InputSourceService& provider) {
        platform::Backend backend = platform::backend();
        backend.inputSources = &provider;
        platform::installBackend(backend);
    }

    // Opens the X connections (tap and keyboard) on the session's Xwayland.
    bool attachToX() {
        keyboard_ = std::make_unique<TestXClient>();
        resetEventCapture();
        createEventTap();
        ensureEventTap();
        return keyboard_->connected() && eventTap != nullptr;
    }

    // Shift_L + Control_L through XTest, as a person would press them; the outcome line of the
    // switch it caused.
    std::string chord() {
        clock_.advance(std::chrono::seconds(1));
        for (const auto& [keycode, down] : {std::pair{50u, true}, std::pair{37u, true},
                                            std::pair{37u, false}, std::pair{50u, false}}) {
            keyboard_->key(keycode, down);
        }
        return nextOutcome();
    }

    // The Diagnostics window's way: a request from the UI, no keyboard needed.
    std::string switchFromUi() {
        clock_.advance(std::chrono::seconds(1));
        requestInputSourceSwitch([] { return std::string("test"); }, "UI");
        return nextOutcome();
    }

    // Runs the event loop until the condition holds or five seconds passed.
    static bool runUntil(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

    std::vector<std::string> notices;

private:
    std::string nextOutcome() {
        const auto isOutcome = [](const std::string& line) {
            return line.starts_with("switched ") || line.starts_with("failed ") ||
                   line == "unavailable" || line == "none";
        };
        std::optional<std::string> outcome;
        runUntil([&] {
            for (const std::string& line : diagnosticLog) {
                if (isOutcome(line)) {
                    outcome = line;
                }
            }
            return outcome.has_value();
        });
        diagnosticLog.clear();
        return outcome.value_or("no outcome");
    }

    platform::fake::FakeClock clock_;
    platform::x11::XInputEventTapService taps_;
    CaptureBackend backend_{clock_, taps_};
    std::unique_ptr<TestXClient> keyboard_;
};

// Runs a shell command of the test session; whether it succeeded.
inline bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

}  // namespace keyturn::testing
