// The constraint solver on its own: views are plain boxes, natural sizes are given by hand.

#include "platform/linux/qt/layout_solver.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ui/layout_box.h"

namespace keyturn::platform::qt {
namespace {

TEST(LinearEquationsTest, StrongerEquationsWinAndFirstComeWinsAmongEquals) {
    // x2 is left free.
    const std::vector<LinearEquation> equations{
        {{{0, 1}}, 4, 750},
        {{{0, 1}}, 7, 750},  // contradicts the one before
        {{{1, 1}}, 1, 500},  // contradicts the sum below
        {{{0, 1}, {1, 1}}, 10, ui::kLayoutPriorityRequired},
        {{{0, 2}, {1, 2}}, 20, 100},  // follows from the sum: no harm
    };
    const auto values = solveLinearEquations(3, equations);
    EXPECT_DOUBLE_EQ(values[0], 4);
    EXPECT_DOUBLE_EQ(values[1], 6);
    EXPECT_DOUBLE_EQ(values[2], 0);
}

TEST(LinearEquationsTest, AChainOfEquationsIsSolvedThroughEveryLink) {
    // Each equation shares a variable with one taken before it; the weaker last one fixes the
    // variable the chain leaves free, and every other value follows from it.
    const std::vector<LinearEquation> equations{
        {{{0, 1}, {1, 1}}, 10, ui::kLayoutPriorityRequired},
        {{{1, 1}, {2, 1}}, 5, ui::kLayoutPriorityRequired},
        {{{0, 1}, {3, 1}}, 8, ui::kLayoutPriorityRequired},
        {{{2, 1}}, 1, 500},
    };
    const auto values = solveLinearEquations(4, equations);
    EXPECT_DOUBLE_EQ(values[0], 6);
    EXPECT_DOUBLE_EQ(values[1], 4);
    EXPECT_DOUBLE_EQ(values[2], 1);
    EXPECT_DOUBLE_EQ(values[3], 2);
}

// Four views: the root and three subviews a, b and c.
class LayoutTest : public ::testing::Test {
protected:
    static NaturalSize held(double width, double height) {
        return {width, kStretchPriority, height, kHoldPriority, {}};
    }

    LayoutProblem problem(RootSizing sizing, ui::Size rootSize,
                          std::vector<ui::LayoutConstraint> constraints) {
        LayoutProblem p;
        p.rootSizing = sizing;
        p.items.push_back({&root, 0, {0, 0, rootSize.width, rootSize.height}, false, {}});
        for (auto* view : {&a, &b, &c}) {
            p.items.push_back({view, 0, {}, false, held(100, 20)});
        }
        p.constraints = std::move(constraints);
        return p;
    }

    Box root, a, b, c;
};

void expectFrame(const ui::Rect& actual, const ui::Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
    EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

TEST_F(LayoutTest, PlacesChainsCentresAndTrailingEdges) {
    struct Case {
        const char* name;
        RootSizing sizing;
        std::vector<ui::LayoutConstraint> constraints;
        // Root, a, b, c.
        std::vector<ui::Rect> frames;
    };
    const Case cases[] = {
        {"a vertical chain decides the fitting height",
         RootSizing::fitting,
         {a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 22),
          b.topAnchor().constraintEqualToAnchor(a.bottomAnchor(), 6),
          c.topAnchor().constraintEqualToAnchor(b.bottomAnchor(), 18),
          c.bottomAnchor().constraintEqualToAnchor(root.bottomAnchor(), -20)},
         {{0, 0, 480, 126}, {0, 22, 100, 20}, {0, 48, 100, 20}, {0, 86, 100, 20}}},
        {"centred on the root, fixed width",
         RootSizing::exact,
         {a.centerXAnchor().constraintEqualToAnchor(root.centerXAnchor()),
          a.widthAnchor().constraintEqualToConstant(20),
          a.centerYAnchor().constraintEqualToAnchor(root.centerYAnchor())},
         {{0, 0, 480, 300}, {230, 140, 20, 20}, {0, 0, 100, 20}, {0, 0, 100, 20}}},
        {"centred on another view",
         RootSizing::exact,
         {b.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 20),
          a.centerYAnchor().constraintEqualToAnchor(b.centerYAnchor()),
          a.heightAnchor().constraintEqualToConstant(40),
          b.topAnchor().constraintEqualToAnchor(root.topAnchor(), 50)},
         {{0, 0, 480, 300}, {0, 40, 100, 40}, {20, 50, 100, 20}, {0, 0, 100, 20}}},
        {"negative trailing constants stretch a text between the edges",
         RootSizing::exact,
         {a.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 20),
          a.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor(), -20),
          b.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor(), -20),
          b.bottomAnchor().constraintEqualToAnchor(root.bottomAnchor(), -16)},
         {{0, 0, 480, 300}, {20, 0, 440, 20}, {360, 264, 100, 20}, {0, 0, 100, 20}}},
        {"a constraint naming a view outside the tree is left out",
         RootSizing::exact,
         {a.leadingAnchor().constraintEqualToAnchor(Box().leadingAnchor(), 20),
          a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 5)},
         {{0, 0, 480, 300}, {0, 5, 100, 20}, {0, 0, 100, 20}, {0, 0, 100, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = solveLayout(problem(c.sizing, {480, 300}, c.constraints));
        ASSERT_EQ(frames.size(), c.frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            expectFrame(frames[i], c.frames[i]);
        }
    }
}

// Two columns under one label; the label below them must clear the longer column. The
// optional constraint to the shorter column gives way instead of stretching a label.
TEST_F(LayoutTest, AnOptionalConstraintGivesWayToRequiredOnesWithoutStretchingLabels) {
    Box d;
    auto p =
        problem(RootSizing::exact, {500, 430},
                {a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 10),
                 b.topAnchor().constraintEqualToAnchor(a.bottomAnchor(), 8),
                 c.topAnchor().constraintEqualToAnchor(root.topAnchor(), 10),
                 d.topAnchor().constraintEqualToAnchor(c.bottomAnchor(), 12),
                 d.topAnchor().constraintEqualToAnchor(a.bottomAnchor(), 12).setPriority(750)});
    p.items[3].natural = held(100, 60);  // c: the longer column
    p.items.push_back({&d, 0, {}, false, held(100, 20)});

    const auto frames = solveLayout(p);

    EXPECT_DOUBLE_EQ(frames[4].y, 10 + 60 + 12);
    EXPECT_DOUBLE_EQ(frames[1].height, 20);
    EXPECT_DOUBLE_EQ(frames[2].height, 20);
    EXPECT_DOUBLE_EQ(frames[3].height, 60);
}

TEST_F(LayoutTest, TheRootKeepsItsSizeOrGrowsForHeldSizesAndStretchingViewsTakeTheRest) {
    struct Case {
        const char* name;
        RootSizing sizing;
        float bHeightPriority;
        double bMinimumHeight;
        double rootHeightBefore;
        double rootHeight;
        double bHeight;
    };
    // Chain: 10 + a (20) + 10 + b (natural 20) + 10 = root height.
    const Case cases[] = {
        {"a window too short for held sizes grows", RootSizing::preferred, kHoldPriority, 0, 50, 70,
         20},
        {"a window with room to spare keeps its size", RootSizing::preferred, kHoldPriority, 0, 300,
         300, 250},
        {"a window too tall stretches the stretching view", RootSizing::preferred, kStretchPriority,
         0, 300, 300, 250},
        {"a window grows rather than take a stretching view below its minimum",
         RootSizing::preferred, kStretchPriority, 100, 100, 150, 100},
        {"the user's size is kept exactly", RootSizing::exact, kHoldPriority, 0, 300, 300, 250},
        {"the user's size is kept even below a minimum", RootSizing::exact, kStretchPriority, 100,
         100, 100, 50},
        {"the fitting size takes the stretching view's natural size", RootSizing::fitting,
         kStretchPriority, 0, 300, 70, 20},
        {"the fitting size holds the minimum over the natural size", RootSizing::fitting,
         kStretchPriority, 100, 300, 150, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = problem(c.sizing, {480, c.rootHeightBefore},
                         {a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 10),
                          b.topAnchor().constraintEqualToAnchor(a.bottomAnchor(), 10),
                          b.bottomAnchor().constraintEqualToAnchor(root.bottomAnchor(), -10)});
        p.items[2].natural.heightPriority = c.bHeightPriority;
        p.items[2].natural.minimumHeight = c.bMinimumHeight;

        const auto frames = solveLayout(p);

        EXPECT_DOUBLE_EQ(frames[0].height, c.rootHeight);
        EXPECT_DOUBLE_EQ(frames[2].height, c.bHeight);
        EXPECT_DOUBLE_EQ(frames[1].height, 20);
    }
}

// Wrapping text: 15 per line, 600 wide on one line. Its height follows the width the
// constraints give it, and the fitting height follows its height.
TEST_F(LayoutTest, WrappingTextTakesItsHeightFromItsSolvedWidth) {
    struct Case {
        double rootWidth;
        double textHeight;
    };
    for (const auto& c : {Case{480, 30}, Case{260, 45}, Case{700, 15}}) {
        SCOPED_TRACE(c.rootWidth);
        auto p = problem(RootSizing::fitting, {c.rootWidth, 100},
                         {a.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 20),
                          a.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor(), -20),
                          a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 10),
                          b.topAnchor().constraintEqualToAnchor(a.bottomAnchor(), 10),
                          b.bottomAnchor().constraintEqualToAnchor(root.bottomAnchor(), -10)});
        p.items[1].natural = {600, kOpenWidthPriority, std::nullopt, kHoldPriority,
                              [](double width) { return 15 * std::ceil(600 / width); }};

        const auto frames = solveLayout(p);

        EXPECT_DOUBLE_EQ(frames[0].width, c.rootWidth);
        EXPECT_DOUBLE_EQ(frames[1].width, c.rootWidth - 40);
        EXPECT_DOUBLE_EQ(frames[1].height, c.textHeight);
        EXPECT_DOUBLE_EQ(frames[0].height, 10 + c.textHeight + 10 + 20 + 10);
    }
}

// Measuring a text lays it out: the passes that settle its height ask once per width.
TEST_F(LayoutTest, AWrappingTextIsMeasuredOncePerWidth) {
    int measurements = 0;
    auto p = problem(RootSizing::preferred, {480, 300},
                     {a.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 20),
                      a.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor(), -20),
                      a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 10)});
    p.items[1].natural = {600, kOpenWidthPriority, std::nullopt, kHoldPriority,
                          [&measurements](double width) {
                              ++measurements;
                              return 15 * std::ceil(600 / width);
                          }};

    const auto frames = solveLayout(p);

    EXPECT_DOUBLE_EQ(frames[1].height, 30);
    EXPECT_EQ(measurements, 1);
}

// Frames come back in the superview's coordinates; a view that translates its autoresizing
// mask keeps its frame; a view nothing places sits at its superview's origin.
TEST_F(LayoutTest, NestedFramesAreRelativeToTheirSuperview) {
    auto p = problem(RootSizing::exact, {480, 300},
                     {a.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 30),
                      a.topAnchor().constraintEqualToAnchor(root.topAnchor(), 40),
                      b.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor(), 35)});
    p.items[2].parent = 1;                                    // b inside a
    p.items[3] = {&c, 1, {5, 6, 7, 8}, true, held(100, 20)};  // c inside a, fixed frame

    const auto frames = solveLayout(p);

    expectFrame(frames[2], {5, 0, 100, 20});
    expectFrame(frames[3], {5, 6, 7, 8});
}

}  // namespace
}  // namespace keyturn::platform::qt
