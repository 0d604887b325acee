#pragma once

// What the three window builders share: a window with its constraint-laid-out content view,
// controls added in order, styled labels, and actions aimed at the controller.

#include <initializer_list>
#include <memory>
#include <string>

#include "app/app_controller.h"
#include "platform/api/toolkit.h"

namespace keyturn {

platform::ui::Toolkit& toolkit();

struct WindowAndContent {
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> content;
};

// A centred window of the given content size and style, kept (not released) when closed,
// whose content view fills its content rectangle and is laid out by constraints.
WindowAndContent makeWindowWithContentView(const std::string& title, platform::ui::Size size,
                                           unsigned styleMask);

// Adds each view to content, in order, with autoresizing-mask translation off.
void addSubviews(platform::ui::View& content,
                 std::initializer_list<std::shared_ptr<platform::ui::View>> views);

// The label with its font, colour and alignment set.
std::shared_ptr<platform::ui::Label> styled(
    std::shared_ptr<platform::ui::Label> label, platform::ui::Font font,
    platform::ui::Color color = platform::ui::Color::label,
    platform::ui::TextAlignment alignment = platform::ui::TextAlignment::natural);

// A control action that calls method on the controller with the control as sender.
platform::ui::Action senderAction(AppController& controller,
                                  void (AppController::*method)(platform::ui::Control&));
// A control action that calls method on the controller, ignoring the sender.
platform::ui::Action plainAction(AppController& controller, void (AppController::*method)());

// A push button with the rounded bezel.
std::shared_ptr<platform::ui::Button> roundedButton(const std::string& title,
                                                    platform::ui::Action action);

}  // namespace keyturn
