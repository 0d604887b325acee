// The About window: icon, name, version, author credit, two links and the only way into the
// Diagnostics window.

#include <memory>
#include <string>

#include "app/app_controller.h"
#include "app/window_building.h"
#include "platform/api/backend.h"
#include "support/app_language.h"

namespace keyturn {

namespace ui = platform::ui;

namespace {

constexpr const char* kApplicationName = "Orvane Keyturn";
constexpr const char* kAuthorName = "Orvane Labs";
constexpr const char* kWebSiteURL = "https://orvane.example/";
constexpr const char* kProductPageURL = "https://orvane.example/keyturn/";

std::string versionString() {
    return platform::backend()
        .bundles->mainBundle()
        .infoDictionaryString("CFBundleShortVersionString")
        .value_or("1.0");
}

// A selectable field showing the URL itself as a centred link that opens it on a click.
std::shared_ptr<ui::Label> makeLinkLabel(const std::string& urlString) {
    auto field = toolkit().makeTextField();
    field->setLinkValue(urlString, urlString, {13, ui::FontWeight::medium},
                        ui::TextAlignment::center);
    return field;
}

}  // namespace

void AppController::createAboutWindow() {
    constexpr ui::Font smallFont{12, ui::FontWeight::regular};
    auto [window, content] = makeWindowWithContentView(
        tr("about.title"), {360, 292}, ui::kWindowStyleTitled | ui::kWindowStyleClosable);

    auto icon = toolkit().makeImageView();
    icon->setImage(loadAppIconImage());
    auto name = styled(toolkit().labelWithString(kApplicationName), {18, ui::FontWeight::semibold},
                       ui::Color::label, ui::TextAlignment::center);
    auto version = styled(toolkit().labelWithString(tr("about.version", {versionString()})),
                          smallFont, ui::Color::secondaryLabel, ui::TextAlignment::center);
    auto author = styled(toolkit().labelWithString(tr("about.author", {kAuthorName})), smallFont,
                         ui::Color::secondaryLabel, ui::TextAlignment::center);
    auto webSiteLink = makeLinkLabel(kWebSiteURL);
    auto productPageLink = makeLinkLabel(kProductPageURL);
    auto diagnosticsButton = roundedButton(
        tr("menu.diagnostics"), plainAction(*this, &AppController::openDiagnosticsFromAbout));
    addSubviews(*content,
                {icon, name, version, author, webSiteLink, productPageLink, diagnosticsButton});

    ui::View& c = *content;
    toolkit().activateConstraints({
        icon->centerXAnchor().constraintEqualToAnchor(c.centerXAnchor()),
        icon->topAnchor().constraintEqualToAnchor(c.topAnchor(), 24),
        icon->widthAnchor().constraintEqualToConstant(72),
        icon->heightAnchor().constraintEqualToConstant(72),

        name->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        name->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        name->topAnchor().constraintEqualToAnchor(icon->bottomAnchor(), 16),

        version->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        version->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        version->topAnchor().constraintEqualToAnchor(name->bottomAnchor(), 8),

        author->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        author->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        author->topAnchor().constraintEqualToAnchor(version->bottomAnchor(), 6),

        webSiteLink->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        webSiteLink->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        webSiteLink->topAnchor().constraintEqualToAnchor(author->bottomAnchor(), 10),

        productPageLink->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 20),
        productPageLink->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -20),
        productPageLink->topAnchor().constraintEqualToAnchor(webSiteLink->bottomAnchor(), 6),

        diagnosticsButton->centerXAnchor().constraintEqualToAnchor(c.centerXAnchor()),
        diagnosticsButton->topAnchor().constraintEqualToAnchor(productPageLink->bottomAnchor(), 20),
        diagnosticsButton->bottomAnchor().constraintEqualToAnchor(c.bottomAnchor(), -24),
    });

    aboutWindow = window;
}

}  // namespace keyturn
