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
#include "platform/linux/qt/qt_window.h"
#include "platform/linux/qt/tray_host_watch.h"

namespace keyturn::platform::qt {

class QtMenuItem : public ui::MenuItem {
public:
    // A key equivalent takes Ctrl, as Command does where key equivalents come from; an
    // upper-case letter adds Shift. It works while the menu is open and in every window of
    // the application (the item is added to keyEquivalents).
    QtMenuItem(const std::string& title, std::function<void()> action,
               const std::string& keyEquivalent, KeyEquivalents& keyEquivalents);
    // A separator.
    QtMenuItem();

    void setTitle(const std::string& title) override;

    QAction* action() const { return action_.get(); }

private:
    std::unique_ptr<QAction> action_;
};

// A menu whose items' key equivalents work while it is open.
class KeyEquivalentMenu : public QMenu {
protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class QtMenu : public ui::Menu {
public:
    QtMenu();
    void addItem(std::shared_ptr<ui::MenuItem> item) override;

    QMenu* menu() const { return menu_.get(); }

private:
    std::unique_ptr<KeyEquivalentMenu> menu_;
    std::vector<std::shared_ptr<ui::MenuItem>> items_;
};

// The tray icon's face: the image unless the position says no image, else the title drawn as
// an icon, since a tray shows no title of its own. Kept until there is a tray icon to show it.
class QtStatusBarButton : public ui::StatusBarButton {
public:
    // Shows the face and tooltip on the tray icon, from now on.
    void attach(QSystemTrayIcon& tray);

    void setImage(std::shared_ptr<ui::Image> image) override;
    void setImagePosition(ui::ImagePosition position) override;
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& toolTip) override;

private:
    void showFace();

    QSystemTrayIcon* tray_ = nullptr;
    std::shared_ptr<ui::Image> image_;
    ui::ImagePosition position_ = ui::ImagePosition::imageOnly;
    std::string title_;
    std::string toolTip_;
};

// The item goes into the tray as soon as a tray host is there, at start or whenever one appears
// later; until then one log line says it waits. Its button is always there to be set up.
class QtStatusItem : public ui::StatusItem {
public:
    QtStatusItem();
    ui::StatusBarButton* button() override { return &button_; }
    void setMenu(std::shared_ptr<ui::Menu> menu) override;

    // None until a tray host is there.
    const QSystemTrayIcon* trayIcon() const { return tray_.get(); }

private:
    void showInTray();

    // The tray goes before the menu it shows.
    std::shared_ptr<ui::Menu> menu_;
    QtStatusBarButton button_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayHostWatch> watch_;
};

// The icon a tray shows for a title: the text on a key-shaped plate, readable on light and
// dark panels alike.
QIcon titleIcon(const std::string& title);

}  // namespace keyturn::platform::qt
