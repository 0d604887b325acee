#pragma once

// Scrolling, read-only log text: a plain text editor inside a bezelled frame.

#include <QFrame>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/linux/qt/qt_view.h"

namespace keyturn::platform::qt {

class QtTextView : public ViewBase<ui::TextView, QPlainTextEdit> {
public:
    QtTextView();

    void setEditable(bool editable) override;
    void setFont(ui::Font font) override;
    void setBackgroundColor(ui::Color color) override;
    void setString(const std::string& text) override;
    std::string string() const;
    void appendLine(const std::string& line) override;
    void replaceFirstLines(std::size_t count, const std::string& line) override;
    void scrollToEnd() override;
    void removeLines(const std::vector<std::size_t>& positions) override;
    // True when the end of the text is in view.
    bool isEndVisible();

    // The height that shows this many lines whole.
    double heightOfLines(int lines) const;

protected:
    NaturalSize naturalSize() const override;

private:
    // Puts the lines appended since the last frame into the text.
    void insertAppendedLines();

    QStringList appended_;
    QTimer* frameTimer_;
};

class QtScrollView : public ViewBase<ui::ScrollView, QFrame> {
public:
    QtScrollView();
    ~QtScrollView() override;

    void setHasVerticalScroller(bool has) override;
    void setBezelBorder(bool bezel) override;
    void setDocumentView(std::shared_ptr<ui::TextView> textView) override;

protected:
    NaturalSize naturalSize() const override;

private:
    void releaseDocument();

    std::shared_ptr<ui::TextView> document_;
    bool hasVerticalScroller_ = false;
};

}  // namespace keyturn::platform::qt
