// The bounded least squares the identification fits its templates with:
// exact answers where the bounds allow them, the bounds and the links held
// where they do not, and columns left out of a fit still counted.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "fit.h"

namespace
{

const size_t POINTS = 60;

// A Gaussian of height 1 centred on point centre, over the points it reaches.
FitColumn GaussianColumn(double centre, double sigma, double lower, double upper,
                         size_t link = FIT_NO_LINK)
{
    FitColumn column = {{}, lower, upper, link};
    FitRun run = {0, {}};
    for (size_t i = 0; i < POINTS; i++) {
        double d = ((double)i - centre) / sigma;
        run.values.push_back(exp(-0.5 * d * d));
    }
    column.runs.push_back(run);
    return column;
}

// target = sum of scale x column.
FitProblem MakeProblem(const std::vector<FitColumn>& columns, const std::vector<double>& scales)
{
    FitProblem problem = {std::vector<double>(POINTS, 0), std::vector<double>(POINTS, 1)};
    for (size_t k = 0; k < columns.size(); k++)
        AddColumn(columns[k], scales[k], &problem.target);
    return problem;
}

std::vector<double> Solve(const FitProblem& problem, const std::vector<FitColumn>& columns,
                          std::vector<double> start, std::vector<bool> active = {})
{
    if (active.empty())
        active.assign(columns.size(), true);
    std::vector<double> residual;
    SolveBounded(problem, columns, active, &start, &residual, 500);
    return start;
}

} // namespace

TEST(Fit, OverlappingColumnsAreSeparatedExactly)
{
    std::vector<FitColumn> columns = {GaussianColumn(25, 4, 0, INFINITY),
                                      GaussianColumn(31, 4, 0, INFINITY)};
    FitProblem problem = MakeProblem(columns, {2, 3});
    std::vector<double> found = Solve(problem, columns, {0, 0});
    EXPECT_NEAR(found[0], 2, 1e-3);
    EXPECT_NEAR(found[1], 3, 1e-3);
    std::vector<double> residual = ComputeResidual(problem, columns, {true, true}, found);
    EXPECT_LT(WeightedSquares(residual, problem.weight), 1e-5);
}

TEST(Fit, BoundsAndLinksHold)
{
    const struct {
        const char* name;
        std::vector<FitColumn> columns;
        std::vector<double> truth;
        std::vector<double> expected;
    } cases[] = {
        {"an upper bound caps a coefficient", {GaussianColumn(30, 3, 0, 2)}, {5}, {2}},
        {"nothing is negative", {GaussianColumn(30, 3, 0, INFINITY)}, {-4}, {0}},
        // Apart, equal in norm: min (a-2)^2 + (b-4)^2 with b <= a meets at 3.
        {"a linked column stays within its ratio to its line, both moving",
         {GaussianColumn(20, 3, 0, INFINITY), GaussianColumn(40, 3, 0.5, 1.0, 0)},
         {2, 4},
         {3, 3}},
        // min (a-2)^2 + b^2 with b >= a/2: a = 1.6, b = 0.8.
        {"and at least its lower ratio",
         {GaussianColumn(20, 3, 0, INFINITY), GaussianColumn(40, 3, 0.5, 1.0, 0)},
         {2, 0},
         {1.6, 0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FitProblem problem = MakeProblem(c.columns, c.truth);
        std::vector<double> found =
            Solve(problem, c.columns, std::vector<double>(c.columns.size(), 0));
        for (size_t k = 0; k < found.size(); k++)
            EXPECT_NEAR(found[k], c.expected[k], 0.05) << "column " << k;
    }
}

// A column left out of the fit keeps its coefficient and still counts: the
// others fit what it leaves.
TEST(Fit, AnInactiveColumnKeepsItsCoefficientAndCounts)
{
    std::vector<FitColumn> columns = {GaussianColumn(25, 4, 0, INFINITY),
                                      GaussianColumn(31, 4, 0, INFINITY)};
    FitProblem problem = MakeProblem(columns, {2, 3});
    std::vector<double> found = Solve(problem, columns, {1.5, 0}, {false, true});
    EXPECT_EQ(found[0], 1.5);
    // The second column takes what it can of the first's remaining 0.5.
    EXPECT_GT(found[1], 3);
    std::vector<double> residual = ComputeResidual(problem, columns, {true, true}, found);
    std::vector<double> alone = ComputeResidual(problem, columns, {true, true}, {1.5, 3});
    EXPECT_LT(WeightedSquares(residual, problem.weight), WeightedSquares(alone, problem.weight));
}
