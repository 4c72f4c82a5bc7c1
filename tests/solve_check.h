// The properties that every call of biseccion must have, whatever its
// arguments: shared by the stress test and the fuzz target.
#ifndef BISECCION_TESTS_SOLVE_CHECK_H
#define BISECCION_TESTS_SOLVE_CHECK_H

#include "test_functions.h"

#include <biseccion_routines.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// The class of a function value, as the solver sees it.
inline bool non_negative(double v)
{
    return v >= 0.0;
}

// A change of class between two neighbouring doubles lo < hi.
struct Change {
    double lo;
    double hi;
};

// Passes that a finite bracket can need: from a width of 2^1025 down to the
// spacing of the smallest subnormals is about 2,100 halvings. Any other
// bracket makes one pass. Every pass is one call, plus the call at a.
constexpr long max_calls = 2200;

// At a tolerance that no width can fall under, the solver bisects the 2^64
// places of the doubles instead: 64 passes and one call at a.
constexpr long max_calls_by_places = 65;

// Whether no width inside [a, b] can fall under the tolerance: finite a < b
// that are not neighbouring doubles, and a tolerance at most the smallest
// spacing of doubles inside [a, b].
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the bracket's ends, in order
inline bool unreachable(double a, double b, double tolerance)
{
    if (!std::isfinite(a) || !std::isfinite(b) || !(a < b) || std::nextafter(a, b) == b) {
        return false;
    }
    double spacing = tiniest;
    if (a > 0.0) {
        spacing = std::nextafter(a, b) - a;
    } else if (b < 0.0) {
        spacing = b - std::nextafter(b, a);
    }
    return tolerance <= spacing;
}

// Calls biseccion(f, a, b, tolerance), where f counts its calls (counted<>),
// and checks that
//  - it ends within max_calls calls, or max_calls_by_places at a tolerance
//    that no width can fall under (when subnormals are not flushed, which
//    would make that test itself unreliable);
//  - after the first pass, f is never called at a or b;
//  - with finite ends, the result lies within the closed bracket;
//  - with finite ends a < b and a tolerance that is not NaN, when `changes`
//    lists every change of class of f and exactly one lies inside [a, b],
//    the result lies within one tolerance of it (one of its two doubles, for
//    a tolerance of zero or below); when none does, the result lies within
//    one tolerance below b.
// `changes` may be null when the changes of f are not known. Returns what
// failed, or an empty string.
inline std::string check_solve(double (*f)(double), double a, double b, double tolerance,
                               const std::vector<Change>* changes)
{
    std::ostringstream failure;
    failure.precision(17);
    failure << "biseccion(f, " << a << ", " << b << ", " << tolerance << ")";

    calls = 0;
    watched_a = a;
    watched_b = b;
    late_calls_at_an_end = 0;
    double r = 0.0;
    try {
        r = biseccion(f, a, b, tolerance);
    } catch (const TooManyCalls&) {
        failure << " did not end within " << call_limit << " calls";
        return failure.str();
    }
    failure << " = " << r << " after " << calls << " calls";
    if (calls > max_calls) {
        failure << ": more calls than a bracket of doubles needs";
        return failure.str();
    }
    if (calls > max_calls_by_places && unreachable(a, b, tolerance) && !subnormals_flushed()) {
        failure << ": more calls than the places of the doubles need";
        return failure.str();
    }
    if (late_calls_at_an_end != 0) {
        failure << ": called f at an end after the first pass";
        return failure.str();
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return "";
    }
    if (!(std::fmin(a, b) <= r && r <= std::fmax(a, b))) {
        failure << ": outside the bracket";
        return failure.str();
    }
    if (changes == nullptr || !(a < b) || std::isnan(tolerance)) {
        return "";
    }

    int inside = 0;
    // With no change inside, a climbs towards b: as if the change were just
    // below b.
    Change target{std::nextafter(b, -inf), b};
    for (const Change& change : *changes) {
        if (a <= change.lo && change.hi <= b) {
            ++inside;
            target = change;
        }
    }
    if (inside > 1) {
        return "";
    }
    const double slack = std::fmax(tolerance, 0.0);
    if (!(target.lo - slack <= r && r <= target.hi + slack)) {
        failure << ": not within one tolerance of the change of class between " << target.lo
                << " and " << target.hi;
        return failure.str();
    }
    return "";
}

#endif
