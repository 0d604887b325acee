/*
 * Opens the About window through the controller and checks its version, name, author, links,
 * layout and Diagnostics button. openAbout() comes first, because the lookups dereference
 * controller->aboutWindow. Labels are found by the text they show, so a text that is absent and
 * one that appears twice both fail the check. The bundle entry and the language are set before the
 * window is opened, since its texts are checked without any refresh in between.
 */
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "app/app_controller.h"
#include "support/app_language.h"
#include "ui_test_fixture.h"

namespace keyturn::testing {
namespace {

class AboutWindowTest : public UiTest {
protected:
    void openAbout() {
        controller->openAboutPanel();
        ASSERT_TRUE(controller->aboutWindow);
    }

    // The one label of the window that shows text, or none when there is not exactly one.
    QLabel* theLabelShowing(const std::string& text) {
        const auto found = labelsShowing(*controller->aboutWindow, text);
        return found.size() == 1 ? found.front() : nullptr;
    }
};

TEST_F(AboutWindowTest, ShowsTheBundleVersionOrElse1Point0) {
    struct Case {
        std::optional<std::string> bundleVersion;
        const char* shown;
    };
    const Case cases[] = {{"2.5", "Version 2.5"}, {std::nullopt, "Version 1.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Emptied for each case, so that the second one finds no version entry at all and 1.0 can
        // only be the fallback.
        platform.bundles.main.info.clear();
        if (c.bundleVersion) {
            platform.bundles.main.info["CFBundleShortVersionString"] = *c.bundleVersion;
        }
        // The controller keeps a window it has built and shows it again, so without this the
        // second case would still read 2.5.
        discard(controller->aboutWindow);

        openAbout();

        EXPECT_TRUE(theLabelShowing(c.shown));
    }
}

TEST_F(AboutWindowTest, NameIsUntranslatedAndTheAuthorIsCredited) {
    currentLanguage = AppLanguage::ja;
    openAbout();

    EXPECT_EQ(titleOf(*controller->aboutWindow), "情報");
    EXPECT_TRUE(theLabelShowing("Orvane Keyturn"));
    EXPECT_TRUE(theLabelShowing("By Orvane Labs"));
}

TEST_F(AboutWindowTest, LinksShowTheirFullAddressCentredUnderlinedAt13PointMedium) {
    openAbout();
    for (const std::string url : {"https://orvane.example/", "https://orvane.example/keyturn/"}) {
        SCOPED_TRACE(url);
        const auto* link = theLabelShowing(url);
        ASSERT_TRUE(link);
        QTextDocument shown;
        shown.setHtml(link->text());
        // Once the label's HTML is parsed, the first fragment of the first block carries the
        // format of the link text: its address, underline and colour.
        const QTextCharFormat format = shown.begin().begin().fragment().charFormat();
        EXPECT_EQ(format.anchorHref().toStdString(), url);
        EXPECT_TRUE(format.fontUnderline());
        EXPECT_EQ(format.foreground().color(), link->palette().color(QPalette::Link));
        EXPECT_EQ(link->foregroundRole(), QPalette::Link);
        EXPECT_TRUE(link->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(link->font().pixelSize(), 13);
        EXPECT_EQ(link->font().weight(), QFont::Medium);
    }
}

TEST_F(AboutWindowTest, TheColumnFillsTheWindowDownToTheButton) {
    openAbout();
    const auto content = controller->aboutWindow->contentRect();
    const QRect button = buttonTitled(*controller->aboutWindow, "Diagnostics")->geometry();
    const QRect productPage = theLabelShowing("https://orvane.example/keyturn/")->geometry();

    EXPECT_NEAR(content.width, 360, 1);
    // QRect::bottom() is y + height - 1, so the added 1 gives the edge just below the link, and
    // the button starts 20 pixels under that.
    EXPECT_NEAR(button.y(), productPage.bottom() + 1 + 20, 1);
    EXPECT_NEAR(button.bottom() + 1, content.height - 24, 1);
}

TEST_F(AboutWindowTest, TheDiagnosticsButtonOpensDiagnosticsAndLeavesAboutOpen) {
    openAbout();
    auto* button = buttonTitled(*controller->aboutWindow, "Diagnostics");
    ASSERT_TRUE(button);

    QTest::mouseClick(button, Qt::LeftButton);

    ASSERT_TRUE(controller->diagnosticsWindow);
    EXPECT_TRUE(controller->diagnosticsWindow->isVisible());
    EXPECT_TRUE(controller->aboutWindow->isVisible());
}

}  // namespace
}  // namespace keyturn::testing
