#include "app/window_building.h"

#include "platform/api/backend.h"

namespace keyturn {

namespace ui = platform::ui;

ui::Toolkit& toolkit() {
    return *platform::backend().toolkit;
}

WindowAndContent makeWindowWithContentView(const std::string& title, ui::Size size,
                                           unsigned styleMask) {
    auto window = toolkit().makeWindow({0, 0, size.width, size.height}, styleMask);
    window->setTitle(title);
    window->setReleasedWhenClosed(false);
    window->center();
    auto content = toolkit().makeView(window->contentRect());
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->setContentView(content);
    return {window, content};
}

void addSubviews(ui::View& content, std::initializer_list<std::shared_ptr<ui::View>> views) {
    for (const auto& view : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content.addSubview(view);
    }
}

std::shared_ptr<ui::Label> styled(std::shared_ptr<ui::Label> label, ui::Font font, ui::Color color,
                                  ui::TextAlignment alignment) {
    label->setFont(font);
    label->setTextColor(color);
    label->setAlignment(alignment);
    return label;
}

ui::Action senderAction(AppController& controller, void (AppController::*method)(ui::Control&)) {
    return [&controller, method](ui::Control& sender) { (controller.*method)(sender); };
}

ui::Action plainAction(AppController& controller, void (AppController::*method)()) {
    return [&controller, method](ui::Control&) { (controller.*method)(); };
}

std::shared_ptr<ui::Button> roundedButton(const std::string& title, ui::Action action) {
    auto button = toolkit().buttonWithTitle(title, std::move(action));
    button->setBezelStyle(ui::BezelStyle::rounded);
    return button;
}

}  // namespace keyturn
