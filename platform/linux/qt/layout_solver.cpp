#include "platform/linux/qt/layout_solver.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace keyturn::platform::qt {

namespace {

constexpr double kPivotEpsilon = 1e-9;

// Equations in echelon form, in the order they were taken: each row has its pivot variable and
// no term in the pivot of any row taken before it. A new equation is reduced by the rows in that
// order; what is left of it tells whether it adds anything. Rows are not reduced by the rows
// after them (that would fill every row with every variable); the solution works back from the
// last row instead.
class EchelonSystem {
public:
    explicit EchelonSystem(std::size_t variableCount) : variableCount_(variableCount) {}

    // Takes the equation unless it follows from, or contradicts, the rows taken so far.
    void add(const LinearEquation& equation) {
        std::vector<double> coefficients(variableCount_, 0.0);
        for (const auto& term : equation.terms) {
            coefficients[term.variable] += term.coefficient;
        }
        double constant = equation.constant;
        for (const auto& row : rows_) {
            const double factor = coefficients[row.pivot];
            if (factor != 0) {
                subtract(coefficients, constant, row, factor);
            }
        }
        const auto largest =
            std::max_element(coefficients.begin(), coefficients.end(),
                             [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        if (largest == coefficients.end() || std::fabs(*largest) < kPivotEpsilon) {
            return;
        }
        const auto pivot = static_cast<std::size_t>(largest - coefficients.begin());
        const double scale = coefficients[pivot];
        Row added{{}, constant / scale, pivot};
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            if (coefficients[j] != 0 && j != pivot) {
                added.terms.push_back({j, coefficients[j] / scale});
            }
        }
        rows_.push_back(std::move(added));
    }

    // Free variables are 0. A row's other terms are free variables or pivots of later rows, so
    // the rows are solved from the last to the first.
    std::vector<double> solution() const {
        std::vector<double> values(variableCount_, 0.0);
        for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
            double value = row->constant;
            for (const auto& term : row->terms) {
                value -= term.coefficient * values[term.variable];
            }
            values[row->pivot] = value;
        }
        return values;
    }

private:
    // pivot + sum(terms) = constant, the pivot's coefficient being 1.
    struct Row {
        std::vector<LinearTerm> terms;
        double constant = 0;
        std::size_t pivot = 0;
    };

    static void subtract(std::vector<double>& coefficients, double& constant, const Row& row,
                         double factor) {
        coefficients[row.pivot] = 0;
        for (const auto& term : row.terms) {
            coefficients[term.variable] -= factor * term.coefficient;
        }
        constant -= factor * row.constant;
    }

    std::size_t variableCount_;
    std::vector<Row> rows_;
};

// Each item has four variables in root coordinates: x, y, width, height.
enum Variable : std::size_t { kX, kY, kWidth, kHeight, kVariablesPerItem };

std::size_t variable(std::size_t item, Variable v) {
    return item * kVariablesPerItem + v;
}

std::vector<LinearTerm> attributeTerms(std::size_t item, ui::LayoutAttribute attribute) {
    using A = ui::LayoutAttribute;
    const auto x = variable(item, kX);
    const auto y = variable(item, kY);
    const auto w = variable(item, kWidth);
    const auto h = variable(item, kHeight);
    switch (attribute) {
        case A::leading:
            return {{x, 1}};
        case A::trailing:
            return {{x, 1}, {w, 1}};
        case A::top:
            return {{y, 1}};
        case A::bottom:
            return {{y, 1}, {h, 1}};
        case A::centerX:
            return {{x, 1}, {w, 0.5}};
        case A::centerY:
            return {{y, 1}, {h, 0.5}};
        case A::width:
            return {{w, 1}};
        case A::height:
            return {{h, 1}};
    }
    return {};
}

LinearEquation fixedValue(std::size_t var, double value, float priority) {
    return {{{var, 1}}, value, priority};
}

// The item's offset from its superview along one axis.
LinearEquation offset(std::size_t item, std::size_t parent, Variable axis, double value,
                      float priority) {
    return {{{variable(item, axis), 1}, {variable(parent, axis), -1}}, value, priority};
}

std::optional<std::size_t> indexOf(const std::vector<LayoutItem>& items, const ui::View* view) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [view](const LayoutItem& item) { return item.view == view; });
    if (found == items.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - items.begin());
}

void addConstraint(std::vector<LinearEquation>& equations, const std::vector<LayoutItem>& items,
                   const ui::LayoutConstraint& constraint) {
    const auto first = indexOf(items, constraint.firstView);
    const auto second = constraint.secondView ? indexOf(items, constraint.secondView)
                                              : std::optional<std::size_t>{};
    if (!first || (constraint.secondView && !second)) {
        return;
    }
    LinearEquation equation{attributeTerms(*first, constraint.firstAttribute), constraint.constant,
                            constraint.priority};
    if (second) {
        for (auto term : attributeTerms(*second, constraint.secondAttribute)) {
            term.coefficient = -term.coefficient;
            equation.terms.push_back(term);
        }
    }
    equations.push_back(std::move(equation));
}

float rootSizePriority(RootSizing sizing) {
    switch (sizing) {
        case RootSizing::exact:
            return ui::kLayoutPriorityRequired;
        case RootSizing::preferred:
            return kWindowSizePriority;
        case RootSizing::fitting:
            return kFittingRootPriority;
    }
    return kWindowSizePriority;
}

void addRoot(std::vector<LinearEquation>& equations, const LayoutItem& root, RootSizing sizing) {
    const float priority = rootSizePriority(sizing);
    equations.push_back(fixedValue(variable(0, kX), 0, ui::kLayoutPriorityRequired));
    equations.push_back(fixedValue(variable(0, kY), 0, ui::kLayoutPriorityRequired));
    equations.push_back(fixedValue(variable(0, kWidth), root.frame.width, priority));
    equations.push_back(fixedValue(variable(0, kHeight), root.frame.height, priority));
}

void addFixedFrame(std::vector<LinearEquation>& equations, std::size_t i, const LayoutItem& item) {
    constexpr float required = ui::kLayoutPriorityRequired;
    equations.push_back(offset(i, item.parent, kX, item.frame.x, required));
    equations.push_back(offset(i, item.parent, kY, item.frame.y, required));
    equations.push_back(fixedValue(variable(i, kWidth), item.frame.width, required));
    equations.push_back(fixedValue(variable(i, kHeight), item.frame.height, required));
}

// What the passes have learnt about the items' heights: wrapped heights, held minimums.
struct Heights {
    std::vector<std::optional<double>> natural;
    std::vector<bool> heldAtMinimum;
};

void addNaturalSize(std::vector<LinearEquation>& equations, std::size_t i, const LayoutItem& item,
                    const Heights& heights) {
    const auto& natural = item.natural;
    if (natural.width) {
        equations.push_back(fixedValue(variable(i, kWidth), *natural.width, natural.widthPriority));
    }
    if (heights.natural[i]) {
        equations.push_back(
            fixedValue(variable(i, kHeight), *heights.natural[i], natural.heightPriority));
    }
    if (heights.heldAtMinimum[i]) {
        equations.push_back(
            fixedValue(variable(i, kHeight), natural.minimumHeight, kMinimumSizePriority));
    }
    equations.push_back(offset(i, item.parent, kX, 0, kPlacementPriority));
    equations.push_back(offset(i, item.parent, kY, 0, kPlacementPriority));
}

std::vector<LinearEquation> equationsOf(const LayoutProblem& problem, const Heights& heights) {
    std::vector<LinearEquation> equations;
    addRoot(equations, problem.items.front(), problem.rootSizing);
    for (const auto& constraint : problem.constraints) {
        addConstraint(equations, problem.items, constraint);
    }
    for (std::size_t i = 1; i < problem.items.size(); ++i) {
        const auto& item = problem.items[i];
        if (item.fixedFrame) {
            addFixedFrame(equations, i, item);
        } else {
            addNaturalSize(equations, i, item, heights);
        }
    }
    return equations;
}

// Wrapping text needs its width before its height is known, and a minimum is held only where it
// is not met: a few passes settle both.
constexpr int kMaxPasses = 6;
constexpr double kSettledSize = 0.5;

// The wrapped heights measured so far, by item and width. Measuring lays the text out, and the
// passes and the second solve of a layout ask again for the widths they asked before.
using MeasuredHeights = std::vector<std::map<double, double>>;

double measuredHeight(const NaturalSize& natural, double width,
                      std::map<double, double>& measured) {
    const auto [known, added] = measured.try_emplace(width, 0.0);
    if (added) {
        known->second = natural.heightForWidth(width);
    }
    return known->second;
}

bool updateHeights(const LayoutProblem& problem, const std::vector<double>& values,
                   Heights& heights, MeasuredHeights& measured) {
    bool changed = false;
    for (std::size_t i = 1; i < problem.items.size(); ++i) {
        const auto& natural = problem.items[i].natural;
        if (natural.heightForWidth) {
            const double height =
                measuredHeight(natural, std::max(0.0, values[variable(i, kWidth)]), measured[i]);
            if (!heights.natural[i] || std::fabs(*heights.natural[i] - height) > kSettledSize) {
                heights.natural[i] = height;
                changed = true;
            }
        }
        if (!heights.heldAtMinimum[i] &&
            values[variable(i, kHeight)] < natural.minimumHeight - kSettledSize) {
            heights.heldAtMinimum[i] = true;
            changed = true;
        }
    }
    return changed;
}

std::vector<ui::Rect> solveWithRootSizing(const LayoutProblem& problem, MeasuredHeights& measured) {
    const auto& items = problem.items;
    Heights heights{{}, std::vector<bool>(items.size(), false)};
    for (const auto& item : items) {
        heights.natural.push_back(item.natural.height);
    }
    std::vector<double> values;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        values =
            solveLinearEquations(items.size() * kVariablesPerItem, equationsOf(problem, heights));
        if (!updateHeights(problem, values, heights, measured)) {
            break;
        }
    }
    std::vector<ui::Rect> frames;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto p = items[i].parent;
        frames.push_back({values[variable(i, kX)] - values[variable(p, kX)],
                          values[variable(i, kY)] - values[variable(p, kY)],
                          values[variable(i, kWidth)], values[variable(i, kHeight)]});
    }
    frames.front().x = items.front().frame.x;
    frames.front().y = items.front().frame.y;
    return frames;
}

}  // namespace

std::vector<double> solveLinearEquations(std::size_t variableCount,
                                         std::vector<LinearEquation> equations) {
    std::stable_sort(
        equations.begin(), equations.end(),
        [](const LinearEquation& a, const LinearEquation& b) { return a.priority > b.priority; });
    EchelonSystem system(variableCount);
    for (const auto& equation : equations) {
        system.add(equation);
    }
    return system.solution();
}

std::vector<ui::Rect> solveLayout(const LayoutProblem& problem) {
    if (problem.items.empty()) {
        return {};
    }
    MeasuredHeights measured(problem.items.size());
    auto frames = solveWithRootSizing(problem, measured);
    const auto& root = problem.items.front().frame;
    const auto& solved = frames.front();
    if (problem.rootSizing != RootSizing::preferred ||
        (solved.width >= root.width - kSettledSize &&
         solved.height >= root.height - kSettledSize)) {
        return frames;
    }
    // The views need less than the root has: the root keeps its size and they take the rest.
    LayoutProblem grown = problem;
    grown.rootSizing = RootSizing::exact;
    grown.items.front().frame.width = std::max(root.width, solved.width);
    grown.items.front().frame.height = std::max(root.height, solved.height);
    return solveWithRootSizing(grown, measured);
}

}  // namespace keyturn::platform::qt
