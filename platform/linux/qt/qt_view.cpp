#include "platform/linux/qt/qt_view.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace keyturn::platform::qt {

namespace {

// Pixel edges are rounded, not the sizes, so neighbours neither overlap nor leave gaps.
QRect pixelRect(ui::Rect frame) {
    const auto left = std::lround(frame.x);
    const auto top = std::lround(frame.y);
    const auto right = std::lround(frame.x + std::max(0.0, frame.width));
    const auto bottom = std::lround(frame.y + std::max(0.0, frame.height));
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

}  // namespace

ViewNode::ViewNode(QWidget* widget) : widget_(widget) {}

ViewNode::~ViewNode() {
    for (const auto& subview : subviews_) {
        if (auto* node = nodeOf(subview.get())) {
            node->superview_ = nullptr;
            node->widget()->setParent(nullptr);
        }
    }
    widget_.reset();
}

void ViewNode::adoptSubview(std::shared_ptr<ui::View> subview) {
    auto* node = nodeOf(subview.get());
    if (!node || node == this) {
        return;
    }
    if (node->superview_) {
        node->superview_->removeSubview(node);
    }
    node->superview_ = this;
    node->widget()->setParent(widget());
    node->widget()->show();
    subviews_.push_back(std::move(subview));
    setNeedsLayout();
}

void ViewNode::removeSubview(const ViewNode* node) {
    std::erase_if(subviews_, [node](const auto& view) { return nodeOf(view.get()) == node; });
}

void ViewNode::addConstraint(const ui::LayoutConstraint& constraint) {
    constraints_.push_back(constraint);
    setNeedsLayout();
}

void ViewNode::setTranslatesFrame(bool translates) {
    translatesFrame_ = translates;
    setNeedsLayout();
}

ViewNode* ViewNode::topNode() {
    auto* node = this;
    while (node->superview_) {
        node = node->superview_;
    }
    return node;
}

void ViewNode::collect(std::vector<ViewNode*>& nodes) {
    nodes.push_back(this);
    for (const auto& subview : subviews_) {
        if (auto* node = nodeOf(subview.get())) {
            node->collect(nodes);
        }
    }
}

LayoutProblem ViewNode::layoutProblem(RootSizing sizing, std::vector<ViewNode*>& nodes) {
    collect(nodes);
    std::unordered_map<const ViewNode*, std::size_t> indexes;
    LayoutProblem problem;
    problem.rootSizing = sizing;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto* node = nodes[i];
        indexes[node] = i;
        LayoutItem item{&node->view(), 0, node->frame_, node->translatesFrame_, {}};
        if (i > 0) {
            item.parent = indexes.at(node->superview_);
            item.natural = node->naturalSize();
        }
        problem.items.push_back(std::move(item));
        problem.constraints.insert(problem.constraints.end(), node->constraints_.begin(),
                                   node->constraints_.end());
    }
    return problem;
}

void ViewNode::layoutTree(RootSizing sizing) {
    auto* top = topNode();
    std::vector<ViewNode*> nodes;
    const auto frames = solveLayout(top->layoutProblem(sizing, nodes));
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        nodes[i]->place(frames[i]);
    }
    const auto old = top->frame_;
    top->place(frames.front());
    const bool resized = std::lround(old.width) != std::lround(frames.front().width) ||
                         std::lround(old.height) != std::lround(frames.front().height);
    if (resized && top->sizeChangeHandler_) {
        top->sizeChangeHandler_({frames.front().width, frames.front().height});
    }
}

ui::Size ViewNode::solvedSize(RootSizing sizing, ui::Size rootSize) {
    std::vector<ViewNode*> nodes;
    auto problem = layoutProblem(sizing, nodes);
    problem.items.front().frame.width = rootSize.width;
    problem.items.front().frame.height = rootSize.height;
    const auto root = solveLayout(problem).front();
    return {root.width, root.height};
}

void ViewNode::setNeedsLayout() {
    auto* top = topNode();
    if (top->layoutPending_ || top->subviews_.empty()) {
        return;
    }
    top->layoutPending_ = true;
    // Posted to the widget, so the request goes away with it.
    QMetaObject::invokeMethod(
        top->widget(),
        [top] {
            top->layoutPending_ = false;
            top->layoutTree(RootSizing::preferred);
        },
        Qt::QueuedConnection);
}

void ViewNode::place(ui::Rect frame) {
    frame_ = frame;
    widget_->setGeometry(pixelRect(frame));
}

void ViewNode::setSizeChangeHandler(std::function<void(ui::Size)> handler) {
    sizeChangeHandler_ = std::move(handler);
}

void ViewNode::setToolTipText(const std::string& toolTip) {
    widget_->setToolTip(toQString(toolTip));
}

ViewNode* nodeOf(const ui::View* view) {
    return dynamic_cast<ViewNode*>(const_cast<ui::View*>(view));
}

NaturalSize sizeHintOf(const QWidget& widget) {
    const QSize hint = widget.sizeHint();
    NaturalSize natural;
    if (hint.width() >= 0) {
        natural.width = hint.width();
    }
    if (hint.height() >= 0) {
        natural.height = hint.height();
    }
    return natural;
}

QtPlainView::QtPlainView(ui::Rect frame) : ViewBase(new QWidget) {
    place(frame);
}

}  // namespace keyturn::platform::qt
