#include "platform/linux/qt/qt_controls.h"

namespace keyturn::platform::qt {

namespace {

Qt::TextInteractionFlags textInteraction(LabelKind kind) {
    return kind == LabelKind::oneLine ? Qt::NoTextInteraction : Qt::TextSelectableByMouse;
}

}  // namespace

QString linkHtml(const std::string& text, const std::string& url, const QColor& color) {
    return QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>")
        .arg(toQString(url).toHtmlEscaped(), color.name(), toQString(text).toHtmlEscaped());
}

QtLabel::QtLabel(const std::string& text, LabelKind kind) : ViewBase(new QLabel), kind_(kind) {
    qwidget()->setWordWrap(kind == LabelKind::wrapping);
    qwidget()->setOpenExternalLinks(true);
    setFont({});
    setAlignment(ui::TextAlignment::natural);
    setStringValue(text);
}

void QtLabel::setFont(ui::Font font) {
    qwidget()->setFont(systemFont(font));
    setNeedsLayout();
}

void QtLabel::setTextColor(ui::Color color) {
    qwidget()->setForegroundRole(colorRole(color));
}

void QtLabel::setAlignment(ui::TextAlignment alignment) {
    qwidget()->setAlignment(horizontalAlignment(alignment) | Qt::AlignTop);
}

void QtLabel::setStringValue(const std::string& text) {
    qwidget()->setTextFormat(Qt::PlainText);
    qwidget()->setTextInteractionFlags(textInteraction(kind_));
    qwidget()->setText(toQString(text));
    setNeedsLayout();
}

void QtLabel::setLinkValue(const std::string& text, const std::string& url, ui::Font font,
                           ui::TextAlignment alignment) {
    setFont(font);
    setAlignment(alignment);
    setTextColor(ui::Color::link);
    qwidget()->setTextFormat(Qt::RichText);
    // Links open with a click (through the desktop's URL handler) and stay selectable.
    qwidget()->setTextInteractionFlags(Qt::TextBrowserInteraction);
    qwidget()->setText(linkHtml(text, url, qwidget()->palette().color(QPalette::Link)));
    setNeedsLayout();
}

NaturalSize QtLabel::naturalSize() const {
    auto natural = sizeHintOf(*qwidget());
    natural.heightPriority = kTextHeightPriority;
    if (kind_ == LabelKind::wrapping) {
        natural.widthPriority = kOpenWidthPriority;
        natural.heightForWidth = [label = qwidget()](double width) {
            return static_cast<double>(label->heightForWidth(static_cast<int>(width)));
        };
    }
    return natural;
}

ui::ControlState QtCheckbox::state() const {
    return qwidget()->isChecked() ? ui::ControlState::on : ui::ControlState::off;
}

void QtCheckbox::setState(ui::ControlState state) {
    qwidget()->setChecked(state == ui::ControlState::on);
}

QtPopUpButton::QtPopUpButton() : ViewBase(new QComboBox) {
    QObject::connect(qwidget(), &QComboBox::activated, qwidget(), [this] { sendAction(); });
}

void QtPopUpButton::sendAction() {
    if (action_) {
        action_(*this);
    }
}

void QtPopUpButton::addItemWithTitle(const std::string& title) {
    qwidget()->addItem(toQString(title));
    setNeedsLayout();
}

void QtPopUpButton::setRepresentedObjectOfLastItem(const std::string& value) {
    if (const int last = qwidget()->count() - 1; last >= 0) {
        qwidget()->setItemData(last, toQString(value));
    }
}

ui::PopUpItem QtPopUpButton::itemAt(int index) const {
    ui::PopUpItem item{toStdString(qwidget()->itemText(index)), std::nullopt};
    if (const QVariant value = qwidget()->itemData(index); value.isValid()) {
        item.representedObject = toStdString(value.toString());
    }
    return item;
}

std::optional<ui::PopUpItem> QtPopUpButton::selectedItem() const {
    const int index = qwidget()->currentIndex();
    if (index < 0) {
        return std::nullopt;
    }
    return itemAt(index);
}

}  // namespace keyturn::platform::qt
