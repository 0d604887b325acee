#pragma once

// The part every view of the Qt toolkit shares: the widget it owns, its place in the view tree
// and the constraints whose first view it is. Laying out a tree solves those constraints with
// the natural sizes of its views and places the widgets.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/toolkit.h"
#include "platform/linux/qt/layout_solver.h"
#include "platform/linux/qt/qt_conversions.h"

namespace keyturn::platform::qt {

class ViewNode {
public:
    // Owns the widget. A subview's widget sits inside its superview's widget, but each node
    // deletes only its own: a superview going away hands its subviews' widgets back first.
    explicit ViewNode(QWidget* widget);
    virtual ~ViewNode();
    ViewNode(const ViewNode&) = delete;
    ViewNode& operator=(const ViewNode&) = delete;

    QWidget* widget() const { return widget_.get(); }
    virtual const ui::View& view() const = 0;

    void adoptSubview(std::shared_ptr<ui::View> subview);
    void addConstraint(const ui::LayoutConstraint& constraint);
    void setTranslatesFrame(bool translates);

    // Lays out the whole tree this view belongs to, from its top view.
    void layoutTree(RootSizing sizing);
    // The size this view's subtree takes when this view starts at rootSize; no frame changes.
    ui::Size solvedSize(RootSizing sizing, ui::Size rootSize);
    // Lays the tree out when the event loop is next free, once however often it is asked; a
    // view alone has nothing to lay out.
    void setNeedsLayout();

    ui::Rect currentFrame() const { return frame_; }
    void place(ui::Rect frame);
    // Told when a layout of the tree gives this top view a size other than its frame's.
    void setSizeChangeHandler(std::function<void(ui::Size)> handler);

    void setToolTipText(const std::string& toolTip);

protected:
    // How big the view wants to be: none by default (a plain view takes the size it is given).
    virtual NaturalSize naturalSize() const { return {}; }

private:
    ViewNode* topNode();
    void collect(std::vector<ViewNode*>& nodes);
    LayoutProblem layoutProblem(RootSizing sizing, std::vector<ViewNode*>& nodes);
    void removeSubview(const ViewNode* node);

    std::unique_ptr<QWidget> widget_;
    ViewNode* superview_ = nullptr;
    std::vector<std::shared_ptr<ui::View>> subviews_;
    std::vector<ui::LayoutConstraint> constraints_;
    ui::Rect frame_;
    bool translatesFrame_ = true;
    bool layoutPending_ = false;
    std::function<void(ui::Size)> sizeChangeHandler_;
};

// The toolkit side of a view made by this toolkit; null for any other.
ViewNode* nodeOf(const ui::View* view);

// The natural size from the widget's size hint: its width may stretch, its height holds.
NaturalSize sizeHintOf(const QWidget& widget);

// Implements the operations of ui::View for a view interface over a widget of type W.
template <class Interface, class W>
class ViewBase : public Interface, public ViewNode {
public:
    explicit ViewBase(W* widget) : ViewNode(widget) {}

    const ui::View& view() const override { return *this; }
    W* qwidget() const { return static_cast<W*>(widget()); }

    void addSubview(std::shared_ptr<ui::View> subview) override {
        adoptSubview(std::move(subview));
    }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) override {
        setTranslatesFrame(translates);
    }
    void layoutSubtreeIfNeeded() override { layoutTree(RootSizing::preferred); }
    ui::Size fittingSize() override {
        const auto frame = currentFrame();
        return solvedSize(RootSizing::fitting, {frame.width, frame.height});
    }
    void setToolTip(const std::string& toolTip) override { setToolTipText(toolTip); }
    void setEnabled(bool enabled) override { widget()->setEnabled(enabled); }
};

// A plain view: a container for subviews.
class QtPlainView : public ViewBase<ui::View, QWidget> {
public:
    explicit QtPlainView(ui::Rect frame);
};

}  // namespace keyturn::platform::qt
