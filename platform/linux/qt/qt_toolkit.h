#pragma once

// The window toolkit on Qt Widgets. The QApplication is made by whoever assembles the backend,
// before the toolkit, and outlives it; the toolkit only uses it.

#include <QTranslator>
#include <functional>
#include <memory>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

struct WindowOrder;
struct KeyEquivalents;

class QtApplication : public ui::Application {
public:
    explicit QtApplication(std::shared_ptr<WindowOrder> order);

    // Accessory and prohibited: no taskbar entries (tool windows), and closing the last window
    // does not quit.
    void setActivationPolicy(ui::ActivationPolicy policy) override;
    ui::ActivationPolicy activationPolicy() const { return policy_; }
    void setApplicationIconImage(std::shared_ptr<ui::Image> image) override;
    // Raises and activates the window last brought to the front, if it is shown.
    void activateIgnoringOtherApps(bool ignoring) override;
    // Qt's own translations for the language, where Qt has them; English otherwise.
    void setInterfaceLanguage(const std::string& languageCode) override;
    void terminate() override;
    int run() override;

private:
    std::shared_ptr<WindowOrder> order_;
    ui::ActivationPolicy policy_ = ui::ActivationPolicy::regular;
    bool terminated_ = false;
    std::unique_ptr<QTranslator> translator_;
};

class QtToolkit : public ui::Toolkit {
public:
    QtToolkit();

    ui::Application& application() override { return application_; }
    std::shared_ptr<ui::StatusItem> statusItemWithLength(double length) override;
    std::shared_ptr<ui::Menu> makeMenu() override;
    std::shared_ptr<ui::MenuItem> makeMenuItem(const std::string& title,
                                               std::function<void()> action,
                                               const std::string& keyEquivalent) override;
    std::shared_ptr<ui::MenuItem> separatorItem() override;
    std::shared_ptr<ui::Window> makeWindow(ui::Rect contentRect, unsigned styleMask) override;
    std::shared_ptr<ui::Note> makeNote() override;
    std::shared_ptr<ui::View> makeView(ui::Rect frame) override;
    std::shared_ptr<ui::Label> labelWithString(const std::string& text) override;
    std::shared_ptr<ui::Label> wrappingLabelWithString(const std::string& text) override;
    std::shared_ptr<ui::Label> makeTextField() override;
    std::shared_ptr<ui::Button> buttonWithTitle(const std::string& title,
                                                ui::Action action) override;
    std::shared_ptr<ui::Checkbox> checkboxWithTitle(const std::string& title,
                                                    ui::Action action) override;
    std::shared_ptr<ui::PopUpButton> makePopUpButton() override;
    std::shared_ptr<ui::ScrollView> makeScrollView() override;
    std::shared_ptr<ui::TextView> makeTextView() override;
    std::shared_ptr<ui::ImageView> makeImageView() override;
    std::shared_ptr<ui::Image> imageWithContentsOfFile(const std::string& path) override;
    void activateConstraints(const std::vector<ui::LayoutConstraint>& constraints) override;

    // Told of every window made, for whoever watches what the application builds.
    std::function<void(const std::shared_ptr<ui::Window>&)> windowMade;

private:
    std::shared_ptr<WindowOrder> order_;
    std::shared_ptr<KeyEquivalents> keyEquivalents_;
    QtApplication application_;
};

}  // namespace keyturn::platform::qt
