#pragma once

// Menus, their items, and the status item: a tray icon with the menu attached.

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

class QtMenuItem : public ui::MenuItem {
public:
    // A key equivalent takes Ctrl, as Command does where key equivalents come from; an
    // upper-case letter adds Shift.
    QtMenuItem(const std::string& title, std::function<void()> action,
               const std::string& keyEquivalent);
    // A separator.
    QtMenuItem();

    void setTitle(const std::string& title) override;

    QAction* action() const { return action_.get(); }

private:
    std::unique_ptr<QAction> action_;
};

class QtMenu : public ui::Menu {
public:
    QtMenu();
    void addItem(std::shared_ptr<ui::MenuItem> item) override;

    QMenu* menu() const { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
    std::vector<std::shared_ptr<ui::MenuItem>> items_;
};

// The tray icon's face: the image unless the position says no image, else the title drawn as
// an icon, since a tray shows no title of its own.
class QtStatusBarButton : public ui::StatusBarButton {
public:
    explicit QtStatusBarButton(QSystemTrayIcon& tray) : tray_(tray) {}

    void setImage(std::shared_ptr<ui::Image> image) override;
    void setImagePosition(ui::ImagePosition position) override;
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& toolTip) override;

private:
    void showFace();

    QSystemTrayIcon& tray_;
    std::shared_ptr<ui::Image> image_;
    ui::ImagePosition position_ = ui::ImagePosition::imageOnly;
    std::string title_;
};

class QtStatusItem : public ui::StatusItem {
public:
    QtStatusItem();
    // None where the desktop has no system tray to show the item in.
    ui::StatusBarButton* button() override;
    void setMenu(std::shared_ptr<ui::Menu> menu) override;

private:
    // The tray goes before the menu it shows.
    std::shared_ptr<ui::Menu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QtStatusBarButton button_;
};

// The icon a tray shows for a title: the text on a key-shaped plate, readable on light and
// dark panels alike.
QIcon titleIcon(const std::string& title);

}  // namespace keyturn::platform::qt
