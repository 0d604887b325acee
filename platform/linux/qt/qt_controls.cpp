/*
 * Wraps Qt's labels, check boxes and pop-ups for the toolkit and tells the layout solver how much
 * room each wants. A setter that can alter a control's size changes the widget and then calls
 * setNeedsLayout, after which naturalSize gives the new wish. Wrapping labels and check boxes add
 * a height function to it, because their height is settled only once the solver has found their
 * width.
 */
#include "platform/linux/qt/qt_controls.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

namespace keyturn::platform::qt {

namespace {

Qt::TextInteractionFlags textInteraction(LabelKind kind) {
    return kind == LabelKind::oneLine ? Qt::NoTextInteraction : Qt::TextSelectableByMouse;
}

// Both bounds are exclusive, so a plain space, a control character or a letter outside ASCII ends
// a run.
bool inCode(QChar c) {
    return (c.unicode() > 0x20 && c.unicode() < 0x7f) || c == QChar::Nbsp;
}

// A path or a command is never broken across lines: inside a run of ASCII signs and no-break
// spaces that holds a slash or a no-break space (the tables join a command's words with them;
// they come out as plain spaces when copied), a word joiner follows each slash and hyphen.
QString unbrokenCode(const QString& text) {
    QString shown;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && inCode(text[end])) {
            ++end;
        }
        // No run starts here: the sign is copied as it is, and stepping over it keeps the loop
        // moving.
        if (end == at) {
            shown += text[at++];
            continue;
        }
        const QString run = text.sliced(at, end - at);
        const bool code = run.contains(u'/') || run.contains(QChar::Nbsp);
        for (qsizetype i = 0; i < run.size(); ++i) {
            shown += run[i];
            // The run's last sign gets no joiner, so a line may still break after the run.
            // "/usr/lib-x" gets three joiners, after both slashes and the hyphen; "well-known" has
            // no slash and gets none.
            if (code && i + 1 < run.size() && (run[i] == u'/' || run[i] == u'-')) {
                shown += QChar(0x2060);
            }
        }
        at = end;
    }
    return shown;
}

}  // namespace

QString linkHtml(const std::string& text, const std::string& url, const QColor& color) {
    // The three values are filled in at once, so a "%2" inside the address or the text stays as it
    // is. Escaping keeps a quote in the address from ending the attribute.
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

// A palette role rather than a fixed colour, so the text follows a change of palette.
void QtLabel::setTextColor(ui::Color color) {
    qwidget()->setForegroundRole(colorRole(color));
}

void QtLabel::setAlignment(ui::TextAlignment alignment) {
    qwidget()->setAlignment(horizontalAlignment(alignment) | Qt::AlignTop);
}

void QtLabel::setStringValue(const std::string& text) {
    const bool wrapping = kind_ == LabelKind::wrapping;
    // Plain text shows markup literally. The format and the interaction flags are set each time
    // because setLinkValue may have changed both; the font, colour and alignment it chose stay.
    qwidget()->setTextFormat(Qt::PlainText);
    qwidget()->setTextInteractionFlags(textInteraction(kind_));
    qwidget()->setText(wrapping ? unbrokenCode(toQString(text)) : toQString(text));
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
    // The colour is read from the palette now and written into the HTML, so it is the one in force
    // at this call.
    qwidget()->setText(linkHtml(text, url, qwidget()->palette().color(QPalette::Link)));
    setNeedsLayout();
}

NaturalSize QtLabel::naturalSize() const {
    auto natural = sizeHintOf(*qwidget());
    natural.heightPriority = kTextHeightPriority;
    if (kind_ == LabelKind::wrapping) {
        natural.widthPriority = kOpenWidthPriority;
        // The solver calls this with the width it found. The fraction is cut off, so 200.7 is
        // measured at 200 and the height is not counted for more width than there is. The function
        // holds the bare widget pointer and must not outlive the label.
        natural.heightForWidth = [label = qwidget()](double width) {
            return static_cast<double>(label->heightForWidth(static_cast<int>(width)));
        };
    }
    return natural;
}

void WrappingCheckBox::setTitle(const QString& title) {
    // The full title is kept apart from the text on show, which may hold line breaks, so each new
    // width wraps from the original.
    title_ = title;
    setText(wrapped(width()));
    updateGeometry();
}

QSize WrappingCheckBox::sizeFor(const QString& text) const {
    // As QCheckBox measures itself, for a title of choice.
    QStyleOptionButton option;
    // This fills in the text now on show, which is then replaced by the one to be measured.
    initStyleOption(&option);
    option.text = text;
    const QSize textSize =
        style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, text).size();
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, textSize, this);
}

QSize WrappingCheckBox::oneLineSize() const {
    return sizeFor(title_);
}

// Measures without touching the widget, so the solver can ask about a width before the box has it.
int WrappingCheckBox::heightAt(int width) const {
    return sizeFor(wrapped(width)).height();
}

// Words go on a line while the box stays within the width; a word longer than that stands alone.
QString WrappingCheckBox::wrapped(int width) const {
    if (oneLineSize().width() <= width) {
        return title_;
    }
    // What the indicator and margins take is the size for "x" less the width of "x" itself: if
    // those are 30 and 7, they take 23, and a width of 200 leaves 177 for the text.
    const int textWidth = width - (sizeFor(QStringLiteral("x")).width() -
                                   fontMetrics().horizontalAdvance(QStringLiteral("x")));
    QString text;
    QString line;
    for (const QString& word : title_.split(u' ')) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // An empty line takes its word whatever the length; otherwise a long first word would
        // leave a blank line above it.
        if (!line.isEmpty() && fontMetrics().horizontalAdvance(longer) > textWidth) {
            text += line + u'\n';
            line = word;
        } else {
            line = longer;
        }
    }
    return text + line;
}

// Wraps with the same function as heightAt, so the lines shown are those the height was counted
// for.
void WrappingCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    setText(wrapped(width()));
}

NaturalSize QtCheckbox::naturalSize() const {
    const QSize oneLine = qwidget()->oneLineSize();
    NaturalSize natural;
    natural.width = oneLine.width();
    // The weakest width wish but one: nearly any constraint may narrow the box. The height keeps
    // the default hold priority, so the lines that result are not squeezed.
    natural.widthPriority = kOpenWidthPriority;
    natural.height = oneLine.height();
    natural.heightForWidth = [box = qwidget()](double width) {
        return static_cast<double>(box->heightAt(static_cast<int>(width)));
    };
    return natural;
}

ui::ControlState QtCheckbox::state() const {
    return qwidget()->isChecked() ? ui::ControlState::on : ui::ControlState::off;
}

void QtCheckbox::setState(ui::ControlState state) {
    // Qt does not emit clicked for this, so the action runs only for the user's own clicks.
    qwidget()->setChecked(state == ui::ControlState::on);
}

PopUpWidget::PopUpWidget() {
    // A click or Tab gives the focus; the wheel does not.
    setFocusPolicy(Qt::StrongFocus);
}

void PopUpWidget::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // An ignored wheel event passes on to the parent widget, so an area around the pop-up can
        // scroll.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

QtPopUpButton::QtPopUpButton() : ViewBase(new PopUpWidget) {
    // Qt emits activated for a choice by the user, even of the item already chosen, but not for
    // selectItemAtIndex.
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

// Belongs right after addItemWithTitle, as it always writes to the last item; with no items it
// does nothing.
void QtPopUpButton::setRepresentedObjectOfLastItem(const std::string& value) {
    if (const int last = qwidget()->count() - 1; last >= 0) {
        qwidget()->setItemData(last, toQString(value));
    }
}

ui::PopUpItem QtPopUpButton::itemAt(int index) const {
    ui::PopUpItem item{toStdString(qwidget()->itemText(index)), std::nullopt};
    // An item that was given no value has none here, while one given an empty string still counts
    // as having one.
    if (const QVariant value = qwidget()->itemData(index); value.isValid()) {
        item.representedObject = toStdString(value.toString());
    }
    return item;
}

std::optional<ui::PopUpItem> QtPopUpButton::selectedItem() const {
    const int index = qwidget()->currentIndex();
    // Qt's index is -1 when nothing is selected, as in an empty pop-up.
    if (index < 0) {
        return std::nullopt;
    }
    return itemAt(index);
}

}  // namespace keyturn::platform::qt
