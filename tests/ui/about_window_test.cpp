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

    // The one label made so far that shows text, or none when there is not exactly one.
    std::shared_ptr<ui::Label> theLabelShowing(const std::string& text) {
        const auto found = toolkit.labelsShowing(text);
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
        platform.bundles.main.info.clear();
        if (c.bundleVersion) {
            platform.bundles.main.info["CFBundleShortVersionString"] = *c.bundleVersion;
        }
        discard(controller->aboutWindow);
        toolkit.labels.clear();

        openAbout();

        EXPECT_TRUE(theLabelShowing(c.shown));
    }
}

TEST_F(AboutWindowTest, NameIsUntranslatedAndTheAuthorIsCredited) {
    currentLanguage = AppLanguage::ja;
    openAbout();

    EXPECT_EQ(controller->aboutWindow->title(), "情報");
    EXPECT_TRUE(theLabelShowing("Orvane Keyturn"));
    EXPECT_TRUE(theLabelShowing("By Orvane Labs"));
}

TEST_F(AboutWindowTest, LinksShowTheirFullAddressCentredUnderlinedAt13PointMedium) {
    openAbout();
    for (const std::string url : {"https://orvane.example/", "https://orvane.example/keyturn/"}) {
        SCOPED_TRACE(url);
        const auto link = theLabelShowing(url);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->linkURL(), url);
        EXPECT_TRUE(link->isUnderlined());
        EXPECT_EQ(link->textColor(), ui::Color::link);
        EXPECT_EQ(link->alignment(), ui::TextAlignment::center);
        EXPECT_EQ(link->font().pointSize, 13);
        EXPECT_EQ(link->font().weight, ui::FontWeight::medium);
    }
}

TEST_F(AboutWindowTest, TheColumnFillsTheWindowDownToTheButton) {
    openAbout();
    const auto content = controller->aboutWindow->contentRect();
    const auto button = toolkit.buttonTitled("Diagnostics")->frame();
    const auto productPage = theLabelShowing("https://orvane.example/keyturn/")->frame();

    EXPECT_NEAR(content.width, 360, 1);
    EXPECT_NEAR(button.y, productPage.y + productPage.height + 20, 1);
    EXPECT_NEAR(button.y + button.height, content.height - 24, 1);
}

TEST_F(AboutWindowTest, TheDiagnosticsButtonOpensDiagnosticsAndLeavesAboutOpen) {
    openAbout();
    auto button = toolkit.buttonTitled("Diagnostics");
    ASSERT_TRUE(button);

    button->performClick();

    ASSERT_TRUE(controller->diagnosticsWindow);
    EXPECT_TRUE(controller->diagnosticsWindow->isVisible());
    EXPECT_TRUE(controller->aboutWindow->isVisible());
}

}  // namespace
}  // namespace keyturn::testing
