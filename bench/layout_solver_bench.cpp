// Laying out a window of stacked texts, as the Diagnostics window is laid out again after each
// key event that changes one of its labels: the root, a wrapping text, then rows of labels held
// between the root's edges, one under the other.

#include <benchmark/benchmark.h>
#include <vector>

#include "platform/linux/qt/layout_solver.h"
#include "ui/layout_box.h"

namespace keyturn::platform::qt {
namespace {

LayoutProblem stackedTexts(std::vector<Box>& boxes) {
    LayoutProblem problem;
    Box& root = boxes.front();
    problem.items.push_back({&root, 0, {0, 0, 560, 420}, false, {}});
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        NaturalSize natural{120, kStretchPriority, 18, kTextHeightPriority, {}};
        if (i == 1) {
            natural.heightForWidth = [](double width) { return width < 400 ? 54 : 36; };
        }
        problem.items.push_back({&box, 0, {}, false, natural});
        auto& constraints = problem.constraints;
        constraints.push_back(
            box.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 20));
        constraints.push_back(
            box.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor(), -20));
        constraints.push_back(
            i == 1 ? box.topAnchor().constraintEqualToAnchor(root.topAnchor(), 20)
                   : box.topAnchor().constraintEqualToAnchor(boxes[i - 1].bottomAnchor(), 6));
    }
    problem.constraints.push_back(
        boxes.back().bottomAnchor().constraintEqualToAnchor(root.bottomAnchor(), -20));
    return problem;
}

void solveStackedTexts(benchmark::State& state) {
    std::vector<Box> boxes(static_cast<std::size_t>(state.range(0)) + 1);
    const LayoutProblem problem = stackedTexts(boxes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(solveLayout(problem));
    }
}
// The Diagnostics window has about 25 views.
BENCHMARK(solveStackedTexts)->Arg(8)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keyturn::platform::qt

BENCHMARK_MAIN();
