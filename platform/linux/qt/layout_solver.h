#pragma once

// Constraint layout without a window system: views are rectangles, constraints and natural
// sizes are linear equations with priorities. The Qt views feed it their natural sizes and
// take their frames from it; nothing here knows about Qt.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

// How firmly a size is held, between the callers' own priorities (required 1000, optional
// ones such as 750) and each other. Stronger ones win a conflict.
// A control keeps its natural height against optional constraints and against the window's
// size: a window grows rather than squeeze a control.
inline constexpr float kHoldPriority = 800;
// Texts are drawn from their top, so extra height is invisible below them: when a window has
// room to spare and nothing stretches, a text takes it before a control does.
inline constexpr float kTextHeightPriority = 790;
// A stretching view's minimum: it gives way to the controls but not to the window's size.
inline constexpr float kMinimumSizePriority = 600;
// A window keeps its size unless the controls need more.
inline constexpr float kWindowSizePriority = 500;
// A dimension that may stretch or shrink: widths of texts and controls, scrolling areas.
inline constexpr float kStretchPriority = 250;
// While measuring the fitting size, the root keeps a dimension the constraints leave open.
inline constexpr float kFittingRootPriority = 10;
// Wrapping text takes any width it is given; alone it stays on one line.
inline constexpr float kOpenWidthPriority = 5;
// A view nothing places sits at its superview's origin.
inline constexpr float kPlacementPriority = 1;

// sum(coefficient * variable) = constant.
struct LinearTerm {
    std::size_t variable = 0;
    double coefficient = 0;
};

struct LinearEquation {
    std::vector<LinearTerm> terms;
    double constant = 0;
    float priority = ui::kLayoutPriorityRequired;
};

// The values of variableCount variables. Equations are taken strongest first, in their given
// order within one priority; one that contradicts the equations already taken is dropped.
// Variables no equation fixes are 0.
std::vector<double> solveLinearEquations(std::size_t variableCount,
                                         std::vector<LinearEquation> equations);

struct NaturalSize {
    std::optional<double> width;
    float widthPriority = kStretchPriority;
    std::optional<double> height;
    float heightPriority = kHoldPriority;
    // For wrapping text: the height at a width; replaces height once the width is solved.
    std::function<double(double width)> heightForWidth;
    // A stretching view is held at this height where it would get less.
    double minimumHeight = 0;
};

struct LayoutItem {
    const ui::View* view = nullptr;
    // Index of the superview's item; the root (item 0) has none of its own.
    std::size_t parent = 0;
    // In the superview's coordinates; for the root only the size counts.
    ui::Rect frame;
    // The frame is kept as it is (the view translates its autoresizing mask).
    bool fixedFrame = false;
    NaturalSize natural;
};

enum class RootSizing {
    exact,      // the root keeps its size
    preferred,  // the root keeps its size unless the views need more; they take any room to spare
    fitting,    // the size the constraints need; a dimension they leave open keeps its size
};

struct LayoutProblem {
    // The root first, every view after its superview.
    std::vector<LayoutItem> items;
    // Constraints naming a view outside the items are left out.
    std::vector<ui::LayoutConstraint> constraints;
    RootSizing rootSizing = RootSizing::preferred;
};

// One frame per item, in its superview's coordinates; the root's keeps its origin and takes
// the solved size.
std::vector<ui::Rect> solveLayout(const LayoutProblem& problem);

}  // namespace keyturn::platform::qt
