#include "platform/linux/qt/qt_text.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace keyturn::platform::qt {

namespace {

// A scrolling text that shows fewer lines is of little use: the window grows instead.
constexpr int kLeastVisibleLines = 4;
// Appended lines are shown at most once per frame of a 60 Hz screen.
constexpr int kFrameMilliseconds = 16;

QtTextView* textViewOf(const std::shared_ptr<ui::TextView>& view) {
    return dynamic_cast<QtTextView*>(view.get());
}

NaturalSize stretching(NaturalSize natural) {
    natural.heightPriority = kStretchPriority;
    return natural;
}

}  // namespace

QtTextView::QtTextView() : ViewBase(new QPlainTextEdit), frameTimer_(new QTimer(qwidget())) {
    // The log only grows; an undo history of every line would grow with it.
    qwidget()->document()->setUndoRedoEnabled(false);
    qwidget()->setFont(systemFont({}));
    frameTimer_->setSingleShot(true);
    frameTimer_->setInterval(kFrameMilliseconds);
    QObject::connect(frameTimer_, &QTimer::timeout, qwidget(), [this] {
        scrollToEnd();
        qwidget()->viewport()->update();
    });
}

void QtTextView::setEditable(bool editable) {
    qwidget()->setReadOnly(!editable);
    qwidget()->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                                : Qt::TextSelectableByMouse |
                                                      Qt::TextSelectableByKeyboard);
}

void QtTextView::setFont(ui::Font font) {
    qwidget()->setFont(systemFont(font));
}

void QtTextView::setBackgroundColor(ui::Color color) {
    qwidget()->viewport()->setBackgroundRole(colorRole(color));
}

void QtTextView::setString(const std::string& text) {
    appended_.clear();
    frameTimer_->stop();
    qwidget()->setPlainText(toQString(text));
}

std::string QtTextView::string() const {
    std::string text = toStdString(qwidget()->toPlainText());
    for (const QString& line : appended_) {
        text += text.empty() ? "" : "\n";
        text += toStdString(line);
    }
    return text;
}

// Keeps the line for the next frame: a burst of lines costs one edit and one repaint, and
// none of it runs ahead of what the event loop has queued.
void QtTextView::appendLine(const std::string& line) {
    appended_.append(toQString(line));
    if (!frameTimer_->isActive()) {
        frameTimer_->start();
    }
}

// Inserts at the end through a cursor of its own (the user's selection stays); the frame's
// repaint covers only the visible lines: nothing here depends on the length of the text.
void QtTextView::insertAppendedLines() {
    frameTimer_->stop();
    if (appended_.isEmpty()) {
        return;
    }
    QTextCursor end(qwidget()->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (const QString& line : appended_) {
        if (!qwidget()->document()->isEmpty()) {
            end.insertBlock();
        }
        end.insertText(line);
    }
    end.endEditBlock();
    appended_.clear();
}

// Selects whole lines from the start, line feeds included, and puts the line with its own
// line feed in their place.
void QtTextView::replaceFirstLines(std::size_t count, const std::string& line) {
    insertAppendedLines();
    QTextCursor start(qwidget()->document());
    start.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(count));
    start.insertText(toQString(line) + QChar('\n'));
}

// A new document rather than edits of the old one: a document keeps removed text in its
// storage until it compacts it.
void QtTextView::removeLines(const std::vector<std::size_t>& positions) {
    insertAppendedLines();
    QStringList kept;
    auto removed = positions.begin();
    std::size_t position = 0;
    for (QTextBlock block = qwidget()->document()->begin(); block.isValid();
         block = block.next(), ++position) {
        if (removed != positions.end() && *removed == position) {
            ++removed;
        } else {
            kept.append(block.text());
        }
    }
    qwidget()->setPlainText(kept.join(QChar('\n')));
    scrollToEnd();
}

void QtTextView::scrollToEnd() {
    insertAppendedLines();
    QScrollBar* bar = qwidget()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool QtTextView::isEndVisible() {
    insertAppendedLines();
    QTextCursor end(qwidget()->document());
    end.movePosition(QTextCursor::End);
    return qwidget()->viewport()->rect().contains(qwidget()->cursorRect(end));
}

double QtTextView::heightOfLines(int lines) const {
    return lines * qwidget()->fontMetrics().lineSpacing() +
           2 * (qwidget()->document()->documentMargin() + qwidget()->frameWidth());
}

NaturalSize QtTextView::naturalSize() const {
    return stretching(sizeHintOf(*qwidget()));
}

QtScrollView::QtScrollView() : ViewBase(new QFrame) {
    auto* layout = new QVBoxLayout(qwidget());
    layout->setContentsMargins(0, 0, 0, 0);
}

QtScrollView::~QtScrollView() {
    releaseDocument();
}

void QtScrollView::setHasVerticalScroller(bool has) {
    hasVerticalScroller_ = has;
    if (auto* document = textViewOf(document_)) {
        document->qwidget()->setVerticalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    }
}

void QtScrollView::setBezelBorder(bool bezel) {
    qwidget()->setFrameStyle(bezel ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void QtScrollView::setDocumentView(std::shared_ptr<ui::TextView> textView) {
    releaseDocument();
    document_ = std::move(textView);
    if (auto* document = textViewOf(document_)) {
        document->qwidget()->setFrameStyle(QFrame::NoFrame);
        qwidget()->layout()->addWidget(document->qwidget());
        setHasVerticalScroller(hasVerticalScroller_);
    }
}

// The document's widget belongs to the document view, not to this frame.
void QtScrollView::releaseDocument() {
    if (auto* document = textViewOf(document_)) {
        qwidget()->layout()->removeWidget(document->qwidget());
        document->qwidget()->setParent(nullptr);
    }
}

NaturalSize QtScrollView::naturalSize() const {
    auto natural = stretching(sizeHintOf(*qwidget()));
    if (const auto* document = textViewOf(document_)) {
        natural.minimumHeight =
            document->heightOfLines(kLeastVisibleLines) + 2 * qwidget()->frameWidth();
    }
    return natural;
}

}  // namespace keyturn::platform::qt
