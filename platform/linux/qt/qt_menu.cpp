/*
 * Builds menus and puts the status item into the system tray. An item owns its action, and a menu
 * keeps its items alive while its widget lists their actions. The status item and its button store
 * whatever is set on them and pass it on once there is a tray icon, so their setters may be called
 * before or after the tray host appears.
 */
#include "platform/linux/qt/qt_menu.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>

#include "platform/api/notices.h"
#include "platform/linux/qt/qt_conversions.h"
#include "platform/linux/qt/qt_image.h"

namespace keyturn::platform::qt {

namespace {

QKeySequence shortcutFor(const std::string& keyEquivalent) {
    if (keyEquivalent.empty()) {
        return {};
    }
    const QString key = toQString(keyEquivalent);
    // "q" gives Ctrl+Q and "Q" gives Ctrl+Shift+Q. A longer name such as "F5" is no single letter
    // and gets no Shift.
    const bool shifted = key.size() == 1 && key.front().isUpper();
    return QKeySequence::fromString(
        QStringLiteral("Ctrl+") + (shifted ? QStringLiteral("Shift+") : QString()) + key.toUpper(),
        QKeySequence::PortableText);
}

const QtMenu* qtMenuOf(const std::shared_ptr<ui::Menu>& menu) {
    return dynamic_cast<const QtMenu*>(menu.get());
}

}  // namespace

QtMenuItem::QtMenuItem(const std::string& title, std::function<void()> action,
                       const std::string& keyEquivalent, KeyEquivalents& keyEquivalents)
    : action_(std::make_unique<QAction>()) {
    setTitle(title);
    action_->setShortcut(shortcutFor(keyEquivalent));
    if (!keyEquivalent.empty()) {
        keyEquivalents.actions.emplace_back(action_.get());
    }
    // The action is also the connection's context, so the callback goes away with it.
    QObject::connect(action_.get(), &QAction::triggered, action_.get(),
                     [action = std::move(action)] {
                         if (action) {
                             action();
                         }
                     });
}

QtMenuItem::QtMenuItem() : action_(std::make_unique<QAction>()) {
    action_->setSeparator(true);
}

void QtMenuItem::setTitle(const std::string& title) {
    action_->setText(literalTitle(title));
}

// An open menu holds the keyboard, so no window sees the key: the menu chooses the item itself,
// after closing, as a click would.
void KeyEquivalentMenu::keyPressEvent(QKeyEvent* event) {
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : actions()) {
        // Items without a shortcut are passed over first. A disabled item is not chosen, and its
        // key goes on to QMenu like any other.
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
            close();
            action->trigger();
            return;
        }
    }
    QMenu::keyPressEvent(event);
}

QtMenu::QtMenu() : menu_(std::make_unique<KeyEquivalentMenu>()) {}

void QtMenu::addItem(std::shared_ptr<ui::MenuItem> item) {
    // An item that is null or not a QtMenuItem is left out.
    if (const auto* qtItem = dynamic_cast<const QtMenuItem*>(item.get())) {
        menu_->addAction(qtItem->action());
        // addAction does not take ownership, so the menu must hold the item itself. On destruction
        // items_ goes before menu_, and each action destroyed then takes itself off the widget.
        items_.push_back(std::move(item));
    }
}

void QtStatusBarButton::setImage(std::shared_ptr<ui::Image> image) {
    image_ = std::move(image);
    showFace();
}

void QtStatusBarButton::setImagePosition(ui::ImagePosition position) {
    position_ = position;
    showFace();
}

void QtStatusBarButton::setTitle(const std::string& title) {
    title_ = title;
    showFace();
}

void QtStatusBarButton::setToolTip(const std::string& toolTip) {
    toolTip_ = toolTip;
    if (tray_) {
        tray_->setToolTip(toQString(toolTip));
    }
}

// Brings the tray up to date with what was set before it existed. Only a pointer is kept, so the
// tray must stay alive while the button's setters are in use.
void QtStatusBarButton::attach(QSystemTrayIcon& tray) {
    tray_ = &tray;
    tray_->setToolTip(toQString(toolTip_));
    showFace();
}

void QtStatusBarButton::showFace() {
    if (!tray_) {
        return;
    }
    const auto* image = qtImageOf(image_);
    QIcon face;
    // An image that is allowed wins over the title; the title is drawn only when there is no image
    // or the position rules it out.
    if (image && position_ != ui::ImagePosition::noImage) {
        face = image->icon();
    } else if (!title_.empty()) {
        face = titleIcon(title_);
    }
    tray_->setIcon(face);
    // With neither image nor title the icon is hidden. The icon is set first, as Qt warns about a
    // visible tray icon that has none.
    tray_->setVisible(!face.isNull());
}

// Qt settles once for the life of the process whether its tray icons talk D-Bus or X11, when the
// first one is made: so none is made before a host of either kind is there.
QtStatusItem::QtStatusItem() : watch_(std::make_unique<TrayHostWatch>([this] { showInTray(); })) {
    // watch_ is declared last, so the menu, button and tray pointer its callback uses are
    // constructed before it and destroyed after it.
    if (watch_->isHostPresent()) {
        showInTray();
    } else {
        postNotice({"log.statusItemWaitingForTray", {}});
    }
}

void QtStatusItem::showInTray() {
    // The constructor and the watch can both lead here; only the first call makes the icon.
    if (tray_) {
        return;
    }
    tray_ = std::make_unique<QSystemTrayIcon>();
    // A click opens the menu, as in a status bar; the context click opens it by itself.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The menu is looked up at each click, so one set later is found; with
                         // none, the click does nothing.
                         const auto* menu = qtMenuOf(menu_);
                         if (reason == QSystemTrayIcon::Trigger && menu) {
                             menu->menu()->popup(QCursor::pos());
                         }
                     });
    // Hands the new tray icon a menu set while there was none. The argument is a copy of the
    // pointer, so storing it back into menu_ is harmless.
    setMenu(menu_);
    button_.attach(*tray_);
}

void QtStatusItem::setMenu(std::shared_ptr<ui::Menu> menu) {
    menu_ = std::move(menu);
    const auto* qtMenu = qtMenuOf(menu_);
    if (tray_) {
        // The tray icon does not own its context menu; menu_ keeps it alive.
        tray_->setContextMenu(qtMenu ? qtMenu->menu() : nullptr);
    }
}

QIcon titleIcon(const std::string& title) {
    constexpr int kSide = 64;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 3));
    painter.setBrush(QColor(245, 245, 245));
    // The inset of 3 leaves room for the outline, which is 3 wide and reaches 1.5 beyond the
    // rectangle.
    painter.drawRoundedRect(QRectF(3, 3, kSide - 6, kSide - 6), 12, 12);
    QFont font = QGuiApplication::font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, toQString(title));
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace keyturn::platform::qt
