// Weighted least squares with bounds on each coefficient, over columns that
// are each non-zero on one run of points: the element templates, their
// satellites and the broad baseline of a survey's fit. Solved by cyclic
// coordinate descent (each coefficient in turn set to its best value within
// its bounds), which needs no matrix of all the columns and restarts from
// the last solution when a column is added or taken away.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#define FIT_NO_LINK SIZE_MAX

// A run of points a column covers, and its values there.
struct FitRun {
    size_t first;
    std::vector<double> values;
};

struct FitColumn {
    std::vector<FitRun> runs; // apart from one another, in any order
    // Bounds on the coefficient; with a link, bounds on its ratio to the
    // linked column's coefficient (a satellite no stronger than its line).
    double lower, upper;
    size_t link;
};

struct FitProblem {
    std::vector<double> target; // per point
    std::vector<double> weight; // per point: 1 / variance
};

// The coefficients of the given columns, from their values on entry: every
// column counts in the model, those with active[k] false keep their
// coefficient (a fit of a few columns among many already fitted); residual
// receives target - model. Stops after sweeps rounds or when a sweep
// improves the fit by less than a ten-thousandth.
void SolveBounded(const FitProblem& problem, const std::vector<FitColumn>& columns,
                  const std::vector<bool>& active, std::vector<double>* coefficients,
                  std::vector<double>* residual, int sweeps);

// target - sum of the active columns times their coefficients.
std::vector<double> ComputeResidual(const FitProblem& problem,
                                    const std::vector<FitColumn>& columns,
                                    const std::vector<bool>& active,
                                    const std::vector<double>& coefficients);

// Adds scale x column to values.
void AddColumn(const FitColumn& column, double scale, std::vector<double>* values);

// sum of weight x column x values, and of weight x column^2.
double WeightedDotColumn(const FitColumn& column, const std::vector<double>& weight,
                         const std::vector<double>& values);
double WeightedNormColumn(const FitColumn& column, const std::vector<double>& weight);

// The weighted sum of squares of values.
double WeightedSquares(const std::vector<double>& values, const std::vector<double>& weight);
