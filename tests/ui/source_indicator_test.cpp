// The note naming the source each switch of ours selected, on the real Qt toolkit (offscreen),
// the switch asked for with the Diagnostics window's button as the user does.

#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "controller_fixture.h"
#include "engine/engine_state.h"
#include "platform/linux/qt/qt_note.h"

namespace keyturn::testing {
namespace {

// Generous: the machines running these are shared.
constexpr int kLimitMs = 10000;

class SourceIndicatorTest : public ControllerTest {
protected:
    SourceIndicatorTest() {
        platform.inputSources.addLayout("xkb:us").localizedName = "English (US)";
        platform.inputSources.addLayout("xkb:de");
        platform.inputSources.currentHandle = 1;
        controller->openDiagnostics();
    }

    // One switch, a debounce interval after any earlier one.
    void switchWithTheTestButton() {
        platform.clock.advanceMilliseconds(1000);
        QTest::mouseClick(buttonTitled(*controller->diagnosticsWindow, "Test"), Qt::LeftButton);
        serveMainQueue();
    }

    const QLabel* noteLabel() const {
        if (!controller->sourceNote) {
            return nullptr;
        }
        return qobject_cast<const QLabel*>(
            dynamic_cast<platform::qt::QtNote&>(*controller->sourceNote).widget());
    }

    bool noteShown() const { return noteLabel() != nullptr && noteLabel()->isVisible(); }
};

// The service's name when it gives one, else the identifier; shown over the screen's middle
// and gone by itself.
TEST_F(SourceIndicatorTest, EachSwitchShowsTheSourcesNameForAMomentAndInTheToolTip) {
    struct Case {
        std::uint64_t selected;
        const char* shown;
    };
    for (const Case& c : {Case{2, "xkb:de"}, Case{1, "English (US)"}}) {
        SCOPED_TRACE(c.shown);
        switchWithTheTestButton();

        ASSERT_EQ(platform.inputSources.currentHandle, c.selected);
        ASSERT_TRUE(noteShown());
        EXPECT_EQ(noteLabel()->text().toStdString(), c.shown);
        const QRect screen = noteLabel()->screen()->geometry();
        EXPECT_EQ(noteLabel()->frameGeometry().center(), screen.center());
        EXPECT_EQ(statusToolTip(),
                  "Switch with Any Shift + Any Control\nNow " + std::string(c.shown));

        EXPECT_TRUE(QTest::qWaitFor([this] { return !noteShown(); }, kLimitMs));
    }
}

// A switch that did not take names nothing (it comes first: the tooltip keeps what it last
// named).
TEST_F(SourceIndicatorTest, NoNoteForAFailedSwitchWhenTurnedOffOrOverAFullScreenWindow) {
    struct Case {
        const char* name;
        int selectStatus;
        bool enabled;
        bool fullScreen;
        const char* toolTip;
    };
    const std::string combination = "Switch with Any Shift + Any Control";
    for (const Case& c :
         {Case{"failed", -50, true, false, ""}, Case{"off", 0, false, false, "\nNow xkb:de"},
          Case{"full screen", 0, true, true, "\nNow xkb:de"}}) {
        SCOPED_TRACE(c.name);
        platform.inputSources.selectStatus = c.selectStatus;
        sourceIndicatorEnabled = c.enabled;
        platform.focusedWindow.fullScreen = c.fullScreen;
        const auto before = platform.inputSources.selected.size();

        switchWithTheTestButton();

        EXPECT_EQ(platform.inputSources.selected.size(), before + 1);
        EXPECT_FALSE(noteShown());
        EXPECT_EQ(statusToolTip(), combination + c.toolTip);
        platform.inputSources.currentHandle = 1;
    }
}

}  // namespace
}  // namespace keyturn::testing
