// Bounded least squares by cyclic coordinate descent.
#include "fit.h"

#include <math.h>

#include <algorithm>

namespace
{

// sum of w x column x values over the column's run.
double WeightedDot(const FitColumn& column, const std::vector<double>& weight,
                   const std::vector<double>& values)
{
    double sum = 0;
    for (const FitRun& run : column.runs)
        for (size_t k = 0; k < run.values.size(); k++) {
            size_t i = run.first + k;
            sum += weight[i] * run.values[k] * values[i];
        }
    return sum;
}

double WeightedNorm(const FitColumn& column, const std::vector<double>& weight)
{
    double sum = 0;
    for (const FitRun& run : column.runs)
        for (size_t k = 0; k < run.values.size(); k++)
            sum += weight[run.first + k] * run.values[k] * run.values[k];
    return sum;
}

// The coefficient's bounds now: a linked column's move with its link.
void FindBounds(const FitColumn& column, const std::vector<double>& coefficients, double* lower,
                double* upper)
{
    *lower = column.lower;
    *upper = column.upper;
    if (column.link == FIT_NO_LINK)
        return;
    double linked = std::max(coefficients[column.link], 0.0);
    *lower = column.lower * linked;
    *upper = column.upper * linked;
}

} // namespace

void AddColumn(const FitColumn& column, double scale, std::vector<double>* values)
{
    if (scale == 0)
        return;
    for (const FitRun& run : column.runs)
        for (size_t k = 0; k < run.values.size(); k++)
            (*values)[run.first + k] += scale * run.values[k];
}

std::vector<double> ComputeResidual(const FitProblem& problem,
                                    const std::vector<FitColumn>& columns,
                                    const std::vector<bool>& active,
                                    const std::vector<double>& coefficients)
{
    std::vector<double> residual = problem.target;
    for (size_t j = 0; j < columns.size(); j++)
        if (active[j])
            AddColumn(columns[j], -coefficients[j], &residual);
    return residual;
}

void SolveBounded(const FitProblem& problem, const std::vector<FitColumn>& columns,
                  const std::vector<bool>& active, std::vector<double>* coefficients,
                  std::vector<double>* residual, int sweeps)
{
    std::vector<double>& c = *coefficients;
    c.resize(columns.size(), 0);
    for (size_t j = 0; j < columns.size(); j++)
        if (!active[j])
            c[j] = 0;
    *residual = ComputeResidual(problem, columns, active, c);
    std::vector<double> norms(columns.size(), 0);
    for (size_t j = 0; j < columns.size(); j++)
        if (active[j])
            norms[j] = WeightedNorm(columns[j], problem.weight);
    for (int sweep = 0; sweep < sweeps; sweep++) {
        double largest = 0;
        for (size_t j = 0; j < columns.size(); j++) {
            if (!active[j] || !(norms[j] > 0))
                continue;
            double lower = 0, upper = 0;
            FindBounds(columns[j], c, &lower, &upper);
            double best = c[j] + WeightedDot(columns[j], problem.weight, *residual) / norms[j];
            best = std::min(std::max(best, lower), upper);
            double change = best - c[j];
            if (change == 0)
                continue;
            AddColumn(columns[j], -change, residual);
            c[j] = best;
            largest = std::max(largest, fabs(change) * sqrt(norms[j]));
        }
        if (largest < 1e-6)
            break;
    }
}

double WeightedDotColumn(const FitColumn& column, const std::vector<double>& weight,
                         const std::vector<double>& values)
{
    return WeightedDot(column, weight, values);
}

double WeightedNormColumn(const FitColumn& column, const std::vector<double>& weight)
{
    return WeightedNorm(column, weight);
}

double WeightedSquares(const std::vector<double>& values, const std::vector<double>& weight)
{
    double sum = 0;
    for (size_t i = 0; i < values.size(); i++)
        sum += weight[i] * values[i] * values[i];
    return sum;
}
