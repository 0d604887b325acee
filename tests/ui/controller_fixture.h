#pragma once

// The controller on the Qt toolkit with the application object watched: which windows were
// made, in what order, how often the application was brought forward, and Quit recorded
// instead of ending the one event loop every test of the program shares.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui_test_fixture.h"

namespace keyturn::testing {

class WatchedApplication : public ui::Application {
public:
    explicit WatchedApplication(ui::Application& inner) : inner_(inner) {}

    void setActivationPolicy(ui::ActivationPolicy policy) override {
        policies.push_back(policy);
        inner_.setActivationPolicy(policy);
    }
    void setApplicationIconImage(std::shared_ptr<ui::Image> image) override {
        icon = image;
        inner_.setApplicationIconImage(std::move(image));
    }
    void activateIgnoringOtherApps(bool ignoring) override {
        ++activations;
        inner_.activateIgnoringOtherApps(ignoring);
    }
    void setInterfaceLanguage(const std::string& languageCode) override {
        languages.push_back(languageCode);
        inner_.setInterfaceLanguage(languageCode);
    }
    void terminate() override { ++terminations; }
    int run() override {
        ++runs;
        if (onRun) {
            onRun();
        }
        return 0;
    }

    std::vector<ui::ActivationPolicy> policies;
    std::shared_ptr<ui::Image> icon;
    std::vector<std::string> languages;
    int activations = 0;
    int terminations = 0;
    int runs = 0;
    std::function<void()> onRun;

private:
    ui::Application& inner_;
};

// A status item as on a desktop where the status bar cannot show one.
class ButtonlessStatusItem : public ui::StatusItem {
public:
    ui::StatusBarButton* button() override { return nullptr; }
    void setMenu(std::shared_ptr<ui::Menu> newMenu) override { menu = std::move(newMenu); }

    std::shared_ptr<ui::Menu> menu;
};

class WatchedToolkit : public TestToolkit {
public:
    WatchedToolkit() {
        windowMade = [this](const std::shared_ptr<ui::Window>& window) {
            windowsMade.push_back(window);
        };
    }

    ui::Application& application() override { return app; }
    std::shared_ptr<ui::StatusItem> statusItemWithLength(double length) override {
        statusItemLengths.push_back(length);
        if (!statusBarShowsItems) {
            return std::make_shared<ButtonlessStatusItem>();
        }
        return TestToolkit::statusItemWithLength(length);
    }

    WatchedApplication app{QtToolkit::application()};
    bool statusBarShowsItems = true;
    std::vector<double> statusItemLengths;
    std::vector<std::shared_ptr<ui::Window>> windowsMade;
};

class ControllerTest : public UiTest {
protected:
    ControllerTest() { remakeController(); }

    // A new controller on the watched toolkit, made with the platform as it is now.
    void remakeController() {
        platform.toolkit = &watched;
        platform.install();
        appController = std::make_unique<AppController>();
        controller = appController.get();
    }

    WatchedToolkit watched;
};

}  // namespace keyturn::testing
