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
            // Run values are counted from the run's start, weights and values from the spectrum's
            // first point. Nothing checks the range, so both vectors must reach the end of every
            // run.
            size_t i = run.first + k;
            sum += weight[i] * run.values[k] * values[i];
        }
    return sum;
}

// The column's weighted squared length, by which a dot product is divided to get a best step. It
// is zero for a column without runs or with only zero weights, and callers must not divide by it
// then.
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
    // Without a link the bounds are absolute and do not depend on the other coefficients.
    if (column.link == FIT_NO_LINK)
        return;
    // A negative master counts as zero, so the bounds cannot change places. Ratios of 0.5 to 2
    // under a master at 3 give 1.5 to 6; under a master at 0 both are 0 and the column is held at
    // nothing. The upper ratio must be finite, since infinity times zero is not a number.
    double linked = std::max(coefficients[column.link], 0.0);
    *lower = column.lower * linked;
    *upper = column.upper * linked;
}

} // namespace

// The values must already cover every run, as nothing is resized here. A negative scale takes a
// column out of a residual.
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
    // Starts from a copy of the target, so the problem stays unchanged and can be fitted again.
    std::vector<double> residual = problem.target;
    for (size_t j = 0; j < columns.size(); j++)
        if (active[j])
            AddColumn(columns[j], -coefficients[j], &residual);
    return residual;
}

namespace
{

// After its master moved, a linked column is brought back within its bounds.
double ClampLinked(const std::vector<FitColumn>& columns, const std::vector<size_t>& linked,
                   std::vector<double>* c, std::vector<double>* residual)
{
    // The largest change is returned in the coefficient's own units, not scaled by the column's
    // norm.
    double largest = 0;
    for (size_t k : linked) {
        double lower = 0, upper = 0;
        FindBounds(columns[k], *c, &lower, &upper);
        // Suppose the master fell from 4 to 2 and the upper ratio is 2: a linked coefficient of 5
        // is cut to 4, a change of -1, and one whole column is given back to the residual.
        double clamped = std::min(std::max((*c)[k], lower), upper);
        double change = clamped - (*c)[k];
        // A value already within its bounds comes back from the clamp unaltered, so an exact
        // comparison with zero is enough.
        if (change == 0)
            continue;
        // The residual is target less model, so it moves against the coefficient. Both must change
        // together, because later steps read the residual instead of computing it afresh.
        AddColumn(columns[k], -change, residual);
        (*c)[k] = clamped;
        largest = std::max(largest, fabs(change));
    }
    return largest;
}

// Moves a master and its linked columns together by the best common factor:
// one step that keeps their ratios, which coordinate steps alone approach
// only slowly when the bounds hold them together. scratch is a zeroed
// buffer of one value per point, left zeroed.
double ScaleTogether(const FitProblem& problem, const std::vector<FitColumn>& columns,
                     size_t master, const std::vector<size_t>& linked, std::vector<double>* c,
                     std::vector<double>* residual, std::vector<double>* scratch)
{
    // A copy, since the master joins the list only for this step and must not become its own
    // linked column.
    std::vector<size_t> members = linked;
    members.push_back(master);
    // Their sum, point by point, on the points they cover.
    std::vector<size_t> touched;
    for (size_t k : members) {
        double a = (*c)[k];
        if (a == 0)
            continue;
        for (const FitRun& run : columns[k].runs)
            for (size_t i = 0; i < run.values.size(); i++) {
                double& value = (*scratch)[run.first + i];
                // Zero marks a point not met so far, which is why the buffer has to arrive zeroed.
                // The list of touched points spares a walk over the whole spectrum.
                if (value == 0)
                    touched.push_back(run.first + i);
                value += a * run.values[i];
            }
    }
    double dot = 0, norm = 0;
    for (size_t i : touched) {
        double value = (*scratch)[i];
        dot += problem.weight[i] * value * (*residual)[i];
        norm += problem.weight[i] * value * value;
    }
    // The squares are a parabola in the common factor, so its best value follows directly: a dot
    // of 2 over a norm of 10 gives 1.2. A dot of -15 would give -0.5 and is held at 0, so no
    // coefficient changes sign. A zero norm leaves all as it is.
    double factor = norm > 0 ? std::max(1 + dot / norm, 0.0) : 1;
    // The buffer is cleared in this loop, ahead of the early return below, so it is zeroed on
    // every path for the next master.
    for (size_t i : touched) {
        (*residual)[i] -= (factor - 1) * (*scratch)[i];
        (*scratch)[i] = 0;
    }
    if (factor == 1)
        return 0;
    double largest = 0;
    // The bounds of linked columns scale with the master, so ratios that lay within them stay
    // there and no clamping is needed afterwards.
    for (size_t k : members) {
        double change = (*c)[k] * (factor - 1);
        (*c)[k] += change;
        largest = std::max(largest, fabs(change));
    }
    return largest;
}

} // namespace

void SolveBounded(const FitProblem& problem, const std::vector<FitColumn>& columns,
                  const std::vector<bool>& active, std::vector<double>* coefficients,
                  std::vector<double>* residual, int sweeps)
{
    std::vector<double>& c = *coefficients;
    // Coefficients passed in are kept as the starting point, and columns beyond them start at
    // zero.
    c.resize(columns.size(), 0);
    // Columns held fixed are part of the model too. Left out of this residual, their share of the
    // spectrum would look unexplained and the active columns would grow to fill it.
    std::vector<bool> every(columns.size(), true);
    *residual = ComputeResidual(problem, columns, every, c);
    std::vector<double> norms(columns.size(), 0);
    std::vector<std::vector<size_t>> linked(columns.size());
    for (size_t j = 0; j < columns.size(); j++) {
        if (!active[j])
            continue;
        norms[j] = WeightedNorm(columns[j], problem.weight);
        // Only active columns under active masters are listed, so clamping and joint scaling never
        // touch a coefficient that is to stay fixed.
        if (columns[j].link != FIT_NO_LINK && active[columns[j].link])
            linked[columns[j].link].push_back(j);
    }
    // A linked column whose master stays still keeps within its bounds.
    for (size_t j = 0; j < columns.size(); j++)
        if (active[j] && columns[j].link != FIT_NO_LINK && !active[columns[j].link])
            ClampLinked(columns, {j}, &c, residual);
    double previous = WeightedSquares(*residual, problem.weight);
    std::vector<double> scratch(residual->size(), 0);
    for (int sweep = 0; sweep < sweeps; sweep++) {
        double largest = 0;
        for (size_t j = 0; j < columns.size(); j++) {
            // Written as a negation so that a norm that is not a number is skipped along with
            // zero; either would spoil the division below.
            if (!active[j] || !(norms[j] > 0))
                continue;
            double lower = 0, upper = 0;
            FindBounds(columns[j], c, &lower, &upper);
            // The column's present share is already out of the residual, so the quotient is a step
            // from the current value, not the value itself: at 2, with a dot of 3 and a norm of 6,
            // the best is 2.5. As the squares are a parabola in one coefficient, clamping gives
            // the best value within the bounds.
            double best = c[j] + WeightedDot(columns[j], problem.weight, *residual) / norms[j];
            best = std::min(std::max(best, lower), upper);
            double change = best - c[j];
            if (change == 0)
                continue;
            AddColumn(columns[j], -change, residual);
            c[j] = best;
            // Multiplying by the root of the norm turns the change into the weighted length by
            // which the model moved, so columns of different heights compare fairly.
            largest = std::max(largest, fabs(change) * sqrt(norms[j]));
            // The linked bounds moved with the master just now, so the columns are brought back at
            // once, before any other column is fitted to the residual.
            ClampLinked(columns, linked[j], &c, residual);
        }
        // Joint scaling follows the single steps of each sweep. It needs a positive master with
        // linked columns, as a master at zero has nothing to scale.
        for (size_t j = 0; j < columns.size(); j++)
            if (active[j] && !linked[j].empty() && c[j] > 0)
                largest = std::max(
                    largest, ScaleTogether(problem, columns, j, linked[j], &c, residual, &scratch) *
                                 sqrt(norms[j]));
        // Done when a sweep improves the fit by less than a ten-thousandth.
        double squares = WeightedSquares(*residual, problem.weight);
        // With squares at 1000, a gain of 0.1 or less ends the fit. The difference is negative if
        // clamping made the fit worse, and that ends it too.
        if (largest < 1e-6 || previous - squares <= 1e-4 * squares)
            break;
        previous = squares;
    }
}

// Gives other files the helper above, which is private to this one.
double WeightedDotColumn(const FitColumn& column, const std::vector<double>& weight,
                         const std::vector<double>& values)
{
    return WeightedDot(column, weight, values);
}

double WeightedNormColumn(const FitColumn& column, const std::vector<double>& weight)
{
    return WeightedNorm(column, weight);
}

// Walks every point, not only a column's runs, so there must be a weight for each value. A point
// of zero weight adds nothing, however large its residual.
double WeightedSquares(const std::vector<double>& values, const std::vector<double>& weight)
{
    double sum = 0;
    for (size_t i = 0; i < values.size(); i++)
        sum += weight[i] * values[i] * values[i];
    return sum;
}
