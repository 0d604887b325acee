#pragma once

// Labels, buttons, check boxes and pop-ups on Qt widgets.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/linux/qt/qt_view.h"

namespace keyturn::platform::qt {

enum class LabelKind {
    oneLine,     // one line, not selectable
    wrapping,    // wraps at its width, selectable
    selectable,  // one line, selectable
};

class QtLabel : public ViewBase<ui::Label, QLabel> {
public:
    QtLabel(const std::string& text, LabelKind kind);

    void setFont(ui::Font font) override;
    void setTextColor(ui::Color color) override;
    void setAlignment(ui::TextAlignment alignment) override;
    void setStringValue(const std::string& text) override;
    void setLinkValue(const std::string& text, const std::string& url, ui::Font font,
                      ui::TextAlignment alignment) override;

protected:
    NaturalSize naturalSize() const override;

private:
    LabelKind kind_;
};

// The rich text of a link: text shown for url, in the colour given, underlined.
QString linkHtml(const std::string& text, const std::string& url, const QColor& color);

// A check box whose title wraps at the width it is given, as a long translation needs.
class WrappingCheckBox : public QCheckBox {
public:
    void setTitle(const QString& title);
    // The size with the title on one line.
    QSize oneLineSize() const;
    // The height the box needs at this width.
    int heightAt(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The whole frame takes the click, as the title may end well before it does.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    QSize sizeFor(const QString& text) const;
    QString wrapped(int width) const;

    QString title_;
};

// The operations of a button over any Qt button: a title, an action sent on click.
template <class Interface, class W>
class ButtonBase : public ViewBase<Interface, W> {
public:
    ButtonBase(const std::string& title, ui::Action action) : ViewBase<Interface, W>(new W) {
        setTitle(title);
        setAction(std::move(action));
        QObject::connect(this->qwidget(), &QAbstractButton::clicked, this->qwidget(), [this] {
            if (action_) {
                action_(*this);
            }
        });
    }

    void setAction(ui::Action action) override { action_ = std::move(action); }
    void setTitle(const std::string& title) {
        if constexpr (std::is_same_v<W, WrappingCheckBox>) {
            this->qwidget()->setTitle(literalTitle(title));
        } else {
            this->qwidget()->setText(literalTitle(title));
        }
        this->setNeedsLayout();
    }
    // Qt draws every push button with the rounded bezel, the only style there is.
    void setBezelStyle(ui::BezelStyle) override {}
    // The window presses its default push button on Return (see WindowWidget).
    void setKeyEquivalent(const std::string& key) override {
        if constexpr (std::is_base_of_v<QPushButton, W>) {
            this->qwidget()->setDefault(key == "\r");
        }
    }

protected:
    NaturalSize naturalSize() const override { return sizeHintOf(*this->qwidget()); }

private:
    ui::Action action_;
};

using QtButton = ButtonBase<ui::Button, QPushButton>;

class QtCheckbox : public ButtonBase<ui::Checkbox, WrappingCheckBox> {
public:
    using ButtonBase::ButtonBase;
    ui::ControlState state() const override;
    void setState(ui::ControlState state) override;

protected:
    // As wide as the title on one line, narrower where the constraints say so.
    NaturalSize naturalSize() const override;
};

// A pop-up that leaves the wheel alone unless it has the keyboard focus, so that scrolling
// over a window changes nothing by chance.
class PopUpWidget : public QComboBox {
public:
    PopUpWidget();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class QtPopUpButton : public ViewBase<ui::PopUpButton, PopUpWidget> {
public:
    QtPopUpButton();

    void setAction(ui::Action action) override { action_ = std::move(action); }
    void addItemWithTitle(const std::string& title) override;
    void setRepresentedObjectOfLastItem(const std::string& value) override;
    std::optional<ui::PopUpItem> selectedItem() const override;
    void selectItemAtIndex(int index) override { qwidget()->setCurrentIndex(index); }

protected:
    NaturalSize naturalSize() const override { return sizeHintOf(*qwidget()); }

private:
    void sendAction();
    ui::PopUpItem itemAt(int index) const;

    ui::Action action_;
};

}  // namespace keyturn::platform::qt
