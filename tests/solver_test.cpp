// The solver's results and its number of calls of the function, on cases
// whose every pass can be followed by hand.

#include "test_functions.h"

#include <biseccion_routines.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

double one_minus(double x)
{
    return 1.0 - x;
}

// Negative exactly where the sign bit is set: -0 is negative, +0 is not.
double sign_bit_clear(double x)
{
    return std::signbit(x) ? -1.0 : 1.0;
}

double minus_one(double x)
{
    return x - 1.0;
}

constexpr double ulp_of_one = 0x1p-52;

// Changes class at 1 + ulp, exactly: x - c is exact for x near c.
double above_one_plus_ulp(double x)
{
    return x - (1.0 + ulp_of_one);
}

// Same classes as the identity, but the negative class is given as NaN and
// the non-negative class as -0.
double nan_then_negative_zero(double x)
{
    return x < 0.0 ? not_a_number : -0.0;
}

struct Case {
    const char* name;
    double (*f)(double);
    double a;
    double b;
    double tolerance;
    double result;
    long calls;
    // The result lies among the subnormals.
    bool needs_subnormals = false;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class SolverCase : public testing::TestWithParam<Case> {};

TEST_P(SolverCase, GivesTheResultAfterTheExpectedCalls)
{
    const Case& c = GetParam();
    if (c.needs_subnormals && subnormals_flushed()) {
        GTEST_SKIP() << "this process flushes subnormals to zero";
    }
    calls = 0;
    const double r = biseccion(c.f, c.a, c.b, c.tolerance);
    if (std::isnan(c.result)) {
        EXPECT_TRUE(std::isnan(r)) << r;
    } else {
        EXPECT_EQ(r, c.result);
    }
    EXPECT_EQ(calls, c.calls);
}

std::vector<Case> cases()
{
    return {
        // Midpoints 0, -0.5, -0.25, -0.125: the value 0 at the first one moves
        // b, and a width equal to the tolerance runs a fourth pass.
        {"width_equal_to_tolerance_runs_another_pass", counted<identity>, -1.0, 1.0, 0.25, -0.125,
         5},
        {"nan_is_negative_and_negative_zero_is_not", counted<nan_then_negative_zero>, -1.0, 1.0,
         0.25, -0.125, 5},
        {"tolerance_wider_than_bracket_makes_one_pass", counted<identity>, -1.0, 1.0, 5.0, 0.0, 2},
        {"reversed_bracket_makes_one_pass", counted<identity>, 1.0, -1.0, 1e-9, 0.0, 2},
        {"nan_end_makes_one_pass", counted<identity>, not_a_number, 1.0, 1e-9, not_a_number, 2},
        {"nan_tolerance_makes_one_pass", counted<identity>, -1.0, 1.0, not_a_number, 0.0, 2},
        {"negative_nan_tolerance_makes_one_pass", counted<identity>, -1.0, 1.0, -not_a_number, 0.0,
         2},
        // Every midpoint takes the left sign, so a climbs towards b.
        {"no_change_of_class_ends_below_b", counted<plus_one>, 0.0, 1.0, 0.25, 0.875, 4},
        {"cubic_on_the_demonstration_bracket", counted<pol>, -2.0, 2.0, 1e-9, -1.2486314652487636,
         33},
        {"sine_on_the_demonstration_bracket", counted<std::sin>, 3.0, 4.0, 1e-9, 3.141592654399574,
         31},

        // A reversed bracket ends after its first pass even when the
        // tolerance is negative: only the first pass runs, whatever the width.
        {"reversed_bracket_with_negative_tolerance_makes_one_pass", counted<identity>, 1.0, -1.0,
         -5.0, 0.0, 2},

        // Tolerances at most the smallest spacing of doubles in the bracket,
        // which no width can fall under: bisection in the order of the
        // doubles. On [-1, 1] the places are -+(2^62 - 2^52); the first
        // midpoint is place 0, +0, whose value moves b, and the 2^62 - 2^52
        // places of [-1, 0] take 62 more passes, down to -tiniest and 0.
        {"zero_tolerance_ends_on_neighbouring_doubles", counted<identity>, -1.0, 1.0, 0.0, -tiniest,
         64, true},
        {"negative_tolerance_ends_like_zero", counted<identity>, -1.0, 1.0, -1.0, -tiniest, 64,
         true},
        {"minus_infinity_tolerance_ends_like_zero", counted<identity>, -1.0, 1.0, -inf, -tiniest,
         64, true},
        // 2^52 places between 1 and 2: 52 passes bring b down to 1 + 2^-52.
        {"tolerance_below_the_spacing_of_doubles", counted<one_minus>, 1.0, 2.0, 1e-300,
         1.0 + ulp_of_one, 53},
        // The smallest spacing in [-4, -1] is 2^-52, just below -1: at that
        // tolerance, 2^53 + 2^52 places take 54 passes, and a ends on the
        // double below -1; just above it, halving takes 54 passes of the
        // width 3 * 2^-k, and rounds a onto that double on the last.
        {"tolerance_equal_to_the_spacing_below_b_goes_by_places", counted<plus_one>, -4.0, -1.0,
         ulp_of_one, -(1.0 + ulp_of_one), 54},
        {"tolerance_above_the_spacing_below_b_halves", counted<plus_one>, -4.0, -1.0,
         1.5 * ulp_of_one, -(1.0 + ulp_of_one), 55},
        // The smallest spacing comes from the exponent of the end nearer to
        // zero. At 2^-971 it is 2^-1023, a subnormal, so a tolerance below
        // it goes by places; at the smallest normal it is the smallest
        // subnormal, so twice that halves, down to the neighbours around 1,
        // whose midpoint rounds onto b; in [tiniest, 8 tiniest] it is
        // tiniest, and 2 tiniest halves too: the half-width 3.5 tiniest
        // rounds to even, to 4, so the midpoints are 5 and 7 tiniest.
        {"tolerance_below_the_spacing_of_small_normals_goes_by_places", counted<plus_one>, 0x1p-971,
         1.0, 0x1p-1060, 1.0 - 0x1p-53, 63},
        {"tolerance_above_the_spacing_of_the_smallest_normal_halves", counted<plus_one>,
         smallest_normal, 1.0, 2 * tiniest, 1.0, 54, true},
        {"tolerance_above_the_spacing_of_subnormals_halves", counted<identity>, tiniest,
         8 * tiniest, 2 * tiniest, 7 * tiniest, 3, true},
        // Across 0 the smallest spacing is the smallest subnormal: twice it
        // halves, 1,075 passes from the width 2 down to [-tiniest, 0],
        // where the order of the doubles would take 63.
        {"tolerance_above_the_spacing_across_zero_halves", counted<identity>, -1.0, 1.0,
         2 * tiniest, -tiniest, 1076, true},
        {"tolerance_of_the_spacing_across_zero_goes_by_places", counted<identity>, -1.0, 1.0,
         tiniest, -tiniest, 64, true},
        // The midpoint at place 0 is +0, never -0: its sign bit moves b
        // there, and a climbs to -tiniest.
        {"zero_midpoint_is_positive_zero", counted<sign_bit_clear>, -1.0, 1.0, 0.0, -tiniest, 64,
         true},
        // Neighbouring ends are not bisected by places: their one pass
        // halves, and the midpoint 1 + 1.5u, a tie, rounds to even, onto b.
        {"neighbouring_ends_at_zero_tolerance_halve_once", counted<plus_one>, 1.0 + ulp_of_one,
         1.0 + 2 * ulp_of_one, 0.0, 1.0 + 2 * ulp_of_one, 2},
        // The worst cases: just under 2^64 places from -largest to largest.
        // The first midpoint is +0; the other 63 passes halve just under
        // 2^63 places.
        {"root_at_zero_on_the_widest_bracket", counted<identity>, -largest, largest, 0.0, -tiniest,
         65, true},
        {"root_at_one_on_the_widest_bracket", counted<minus_one>, -largest, largest, 0.0, 1.0, 65},
        // Places 1 and 4: the midpoints are the places 2 and 3, both of the
        // left class, and no call is made at b.
        {"subnormal_bracket_by_places", counted<identity>, tiniest, 4 * tiniest, 0.0, 3 * tiniest,
         3, true},
        // The same bracket at a tolerance above its width halves once: the
        // half-width 1.5 tiniest rounds to 2 tiniest (ties to even), and the
        // midpoint is 3 tiniest. A fused multiply-add would give 2 tiniest.
        {"subnormal_bracket_halved", counted<identity>, tiniest, 4 * tiniest, 1e-9, 3 * tiniest, 2,
         true},
        // The smallest spacing in [0.25, 1] is 2^-54, below the tolerance
        // 1.5 * 2^-54, but that near 1 is 2^-53: halving climbs to
        // a = 1 - 2^-53, where the midpoint 1 - 2^-54 is a tie that rounds
        // to even, onto b = 1. That is the result, but f is not called at
        // b, where it may be undefined.
        {"midpoint_rounding_onto_b_is_not_evaluated", counted<plus_one>, 0.25, 1.0, 0x1.8p-54, 1.0,
         54},

        // Ends whose midpoint rounds: [1, 1 + 3u] with u = 2^-52. The first
        // midpoint 1 + 1.5u is a tie that rounds to even, to 1 + 2u, where
        // the class changes, so b moves: the width is 2u, not half of 3u,
        // and a tolerance of 2u runs a second pass, whose midpoint 1 + u has
        // the value 0 and moves b again.
        {"stopping_rule_measures_the_rounded_bracket", counted<above_one_plus_ulp>, 1.0,
         1.0 + 3 * ulp_of_one, 2 * ulp_of_one, 1.0 + ulp_of_one, 3},

        // b - a overflows: the first midpoint is 0, not infinity, and a then
        // climbs through -largest/2^k until the width is below 1.
        {"overflowing_width_stays_inside_the_bracket", counted<identity>, -largest, largest, 1.0,
         -(1.0 - 0x1p-53), 1026},
        // Not symmetric, so each end's own halving shows: the first midpoint
        // is -largest/2 + largest/4 = -largest/4, exactly, and moves a; the
        // width 3/4 largest is then below the tolerance.
        {"overflowing_width_halves_each_end", counted<identity>, -largest, largest / 2, largest,
         -largest / 4, 2},
        // The midpoint of [-1, inf] is inf, which cannot shrink the bracket.
        {"infinite_right_end_makes_one_pass", counted<identity>, -1.0, inf, 1e-9, inf, 2},
        // The midpoint of [-inf, 1] is NaN (the one that inf / 2 + -inf
        // gives on x86, made from the bits), in the negative class like
        // -inf: a moves onto it, and the pass is the last.
        {"infinite_left_end_makes_one_pass", counted<identity>, -inf, 1.0, 1e-9, not_a_number, 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Biseccion, SolverCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
