#include "platform/linux/qt/qt_toolkit.h"

#include <QApplication>
#include <QLibraryInfo>

#include "platform/linux/qt/qt_controls.h"
#include "platform/linux/qt/qt_image.h"
#include "platform/linux/qt/qt_menu.h"
#include "platform/linux/qt/qt_note.h"
#include "platform/linux/qt/qt_text.h"
#include "platform/linux/qt/qt_window.h"

namespace keyturn::platform::qt {

QtApplication::QtApplication(std::shared_ptr<WindowOrder> order) : order_(std::move(order)) {}

void QtApplication::setActivationPolicy(ui::ActivationPolicy policy) {
    policy_ = policy;
    QApplication::setQuitOnLastWindowClosed(policy == ui::ActivationPolicy::regular);
}

void QtApplication::setApplicationIconImage(std::shared_ptr<ui::Image> image) {
    if (const auto* qtImage = qtImageOf(image)) {
        QApplication::setWindowIcon(qtImage->icon());
    }
}

void QtApplication::activateIgnoringOtherApps(bool) {
    QWidget* front = order_->front;
    if (front && front->isVisible()) {
        front->raise();
        front->activateWindow();
    }
}

// Qt names Simplified Chinese after the country, as zh_CN.
void QtApplication::setInterfaceLanguage(const std::string& languageCode) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
    translator_ = std::make_unique<QTranslator>();
    const QString name = languageCode == "zh-Hans" ? QStringLiteral("zh_CN")
                                                   : toQString(languageCode).replace(u'-', u'_');
    if (translator_->load(QStringLiteral("qtbase_") + name,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator_.get());
    }
}

// Also before run(): then run() returns at once.
void QtApplication::terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

int QtApplication::run() {
    if (!terminated_) {
        QApplication::exec();
    }
    return 0;
}

QtToolkit::QtToolkit()
    : order_(std::make_shared<WindowOrder>()),
      keyEquivalents_(std::make_shared<KeyEquivalents>()),
      application_(order_) {}

std::shared_ptr<ui::StatusItem> QtToolkit::statusItemWithLength(double) {
    return std::make_shared<QtStatusItem>();
}

std::shared_ptr<ui::Menu> QtToolkit::makeMenu() {
    return std::make_shared<QtMenu>();
}

std::shared_ptr<ui::MenuItem> QtToolkit::makeMenuItem(const std::string& title,
                                                      std::function<void()> action,
                                                      const std::string& keyEquivalent) {
    return std::make_shared<QtMenuItem>(title, std::move(action), keyEquivalent, *keyEquivalents_);
}

std::shared_ptr<ui::MenuItem> QtToolkit::separatorItem() {
    return std::make_shared<QtMenuItem>();
}

std::shared_ptr<ui::Window> QtToolkit::makeWindow(ui::Rect contentRect, unsigned styleMask) {
    const bool toolWindow = application_.activationPolicy() != ui::ActivationPolicy::regular;
    auto window =
        std::make_shared<QtWindow>(contentRect, styleMask, toolWindow, order_, keyEquivalents_);
    if (windowMade) {
        windowMade(window);
    }
    return window;
}

std::shared_ptr<ui::Note> QtToolkit::makeNote() {
    return std::make_shared<QtNote>();
}

std::shared_ptr<ui::View> QtToolkit::makeView(ui::Rect frame) {
    return std::make_shared<QtPlainView>(frame);
}

std::shared_ptr<ui::Label> QtToolkit::labelWithString(const std::string& text) {
    return std::make_shared<QtLabel>(text, LabelKind::oneLine);
}

std::shared_ptr<ui::Label> QtToolkit::wrappingLabelWithString(const std::string& text) {
    return std::make_shared<QtLabel>(text, LabelKind::wrapping);
}

std::shared_ptr<ui::Label> QtToolkit::makeTextField() {
    return std::make_shared<QtLabel>("", LabelKind::selectable);
}

std::shared_ptr<ui::Button> QtToolkit::buttonWithTitle(const std::string& title,
                                                       ui::Action action) {
    return std::make_shared<QtButton>(title, std::move(action));
}

std::shared_ptr<ui::Checkbox> QtToolkit::checkboxWithTitle(const std::string& title,
                                                           ui::Action action) {
    return std::make_shared<QtCheckbox>(title, std::move(action));
}

std::shared_ptr<ui::PopUpButton> QtToolkit::makePopUpButton() {
    return std::make_shared<QtPopUpButton>();
}

std::shared_ptr<ui::ScrollView> QtToolkit::makeScrollView() {
    return std::make_shared<QtScrollView>();
}

std::shared_ptr<ui::TextView> QtToolkit::makeTextView() {
    return std::make_shared<QtTextView>();
}

std::shared_ptr<ui::ImageView> QtToolkit::makeImageView() {
    return std::make_shared<QtImageView>();
}

std::shared_ptr<ui::Image> QtToolkit::imageWithContentsOfFile(const std::string& path) {
    return QtImage::fromFile(path);
}

// Each constraint is kept by its first view; a layout takes those of every view in the tree.
void QtToolkit::activateConstraints(const std::vector<ui::LayoutConstraint>& constraints) {
    for (const auto& constraint : constraints) {
        if (auto* node = nodeOf(constraint.firstView)) {
            node->addConstraint(constraint);
        }
    }
}

}  // namespace keyturn::platform::qt
