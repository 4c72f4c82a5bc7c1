// Crosses special doubles for both ends with special tolerances and a few
// functions, and checks every call of the solver against the properties of
// check_solve: it ends, it stays inside a finite bracket, and it lands next
// to the change of class it brackets.

#include "solve_check.h"
#include "test_functions.h"

#include <biseccion_routines.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

double minus_one(double /*x*/)
{
    return -1.0;
}

double always_nan(double /*x*/)
{
    return not_a_number;
}

double square_minus_two(double x)
{
    return x * x - 2.0;
}

// The changes of class of f within 64 doubles either side of a guess.
std::vector<Change> changes_near(double (*f)(double), double guess)
{
    double x = guess;
    for (int i = 0; i < 64; ++i) {
        x = std::nextafter(x, -inf);
    }
    std::vector<Change> found;
    for (int i = 0; i < 128; ++i) {
        const double next = std::nextafter(x, inf);
        if (non_negative(f(x)) != non_negative(f(next))) {
            found.push_back({x, next});
        }
        x = next;
    }
    return found;
}

// A function and the changes of its class: all of them, or, when
// all_changes is false, only those within [-4, 4].
struct Subject {
    const char* name;
    double (*f)(double);
    std::vector<Change> changes;
    bool all_changes;
};

// Without exact arithmetic (see subnormals_flushed) the changes of class near
// 0 can be neither found nor reached: the subjects then list none.
std::vector<Subject> subjects(bool exact)
{
    const auto near = [exact](double (*f)(double), std::initializer_list<double> guesses) {
        std::vector<Change> all;
        if (!exact) {
            return all;
        }
        for (double guess : guesses) {
            const std::vector<Change> found = changes_near(f, guess);
            // Far from the guess the value is much larger than its rounding
            // error, so one change here is every change there is.
            EXPECT_EQ(found.size(), 1U) << "near " << guess;
            all.insert(all.end(), found.begin(), found.end());
        }
        return all;
    };
    const double pi = 3.141592653589793;
    return {
        {"identity", counted<identity>, near(identity, {0.0}), true},
        {"plus_one", counted<plus_one>, {}, true},
        {"minus_one", counted<minus_one>, {}, true},
        {"always_nan", counted<always_nan>, {}, true},
        {"square_minus_two", counted<square_minus_two>,
         near(square_minus_two, {-std::sqrt(2.0), std::sqrt(2.0)}), true},
        {"pol", counted<pol>, near(pol, {-1.2486314655948312}), true},
        // Only -pi, 0 and pi lie in [-4, 4]; ends beyond it hold many more
        // changes, and only the bracket properties are checked there.
        {"sine", counted<std::sin>, near(std::sin, {-pi, 0.0, pi}), false},
    };
}

// Each magnitude with both signs, then NaN and the ends of the two
// demonstration brackets.
std::vector<double> ends()
{
    std::vector<double> values;
    for (double magnitude : {0.0, tiniest, smallest_normal, 1.0, largest, inf}) {
        values.push_back(magnitude);
        values.push_back(-magnitude);
    }
    values.insert(values.end(), {not_a_number, 2.0, -2.0, 3.0, 4.0});
    return values;
}

constexpr std::array<double, 8> tolerances = {not_a_number, -inf, -1.0, 0.0,
                                              tiniest,      1e-9, 1.0,  inf};

// Solves the subject's function over every pair of ends and every
// tolerance; returns one line for each call that failed. Without exact
// arithmetic, only the properties that hold for every call are checked.
std::string failures_of(const Subject& subject, bool exact)
{
    const std::vector<double> both_ends = ends();
    std::string failures;
    for (double a : both_ends) {
        for (double b : both_ends) {
            const bool known =
                exact && (subject.all_changes || (std::fabs(a) <= 4.0 && std::fabs(b) <= 4.0));
            for (double tolerance : tolerances) {
                const std::string failure =
                    check_solve(subject.f, a, b, tolerance, known ? &subject.changes : nullptr);
                if (!failure.empty()) {
                    failures += std::string(subject.name) + ": " + failure + "\n";
                }
            }
        }
    }
    return failures;
}

TEST(SolverStress, EndsInsideTheBracketAndNextToTheChange)
{
    // A process that flushes subnormals to zero (linked with -Ofast) cannot
    // reach the changes of class among them.
    const bool exact = !subnormals_flushed();
    std::string failures;
    for (const Subject& subject : subjects(exact)) {
        failures += failures_of(subject, exact);
    }
    EXPECT_EQ(failures, "");
}

}  // namespace
