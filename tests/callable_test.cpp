// Callables other than plain functions, and biseccion_bracket: every way of
// giving f, the library's own routines among them, makes the same calls and
// gets the same bits as a plain function, and biseccion_bracket says what
// was found.

#include "solve_record.h"
#include "test_functions.h"

#include <biseccion_routines.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The plain function's calls go to a global: it has no other place.
Calls recorded;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

template <double (*F)(double)>
double recorded_call(double x)
{
    recorded.push_back(bits_of(x));
    return F(x);
}

double sine(double x)
{
    return std::sin(x);
}

// Changes class between 1 + 2^-52 and 1 + 2^-51.
double step_above_one(double x)
{
    return x > 1.0 + 0x1p-52 ? 1.0 : -1.0;
}

struct Problem {
    const char* name;
    double (*f)(double);
    double (*recorded_f)(double);
    double a;
    double b;
    double tolerance;
    bool needs_subnormals;
};

void PrintTo(const Problem& p, std::ostream* os)
{
    *os << p.name;
}

template <double (*F)(double)>
Problem problem(const char* name, double a, double b, double tolerance, bool needs_subnormals)
{
    return {name, F, recorded_call<F>, a, b, tolerance, needs_subnormals};
}

// Both kinds of midpoint, the demonstration's cases, and the brackets whose
// digits a fused multiply-add or flush-to-zero would change.
std::vector<Problem> problems()
{
    return {
        problem<pol>("cubic", -2.0, 2.0, 1e-9, false),
        problem<sine>("sine", 3.0, 4.0, 1e-9, false),
        problem<identity>("identity_by_places", -1.0, 1.0, 0.0, true),
        problem<step_above_one>("step_by_places", -largest, largest, -1.0, false),
        problem<identity>("overflowing_width", -largest, largest / 2, 1.0, false),
        problem<identity>("subnormal_bracket_halved", tiniest, 4 * tiniest, 1e-9, true),
        problem<identity>("subnormal_bracket_by_places", tiniest, 4 * tiniest, 0.0, true),
        problem<plus_one>("no_change", 0.25, 1.0, 0x1.8p-54, false),
        problem<identity>("reversed", 1.0, -1.0, -5.0, false),
    };
}

// Each solve here runs biseccion_bracket, then biseccion, and keeps the
// calls of both.
Solve solve_pointer(const Problem& p)
{
    recorded.clear();
    Solve s{biseccion_bracket(p.recorded_f, p.a, p.b, p.tolerance), 0.0, {}};
    s.root = biseccion(p.recorded_f, p.a, p.b, p.tolerance);
    s.calls = recorded;
    return s;
}

// The library's own routines for a plain function, reached through the
// overloads' addresses, hidden from the compiler so that it cannot inline
// the header's fronts in their place.
template <class Tolerance>
using BracketRoutine = biseccion_result (*)(double (*)(double), double, double, Tolerance);
template <class Tolerance>
using RootRoutine = double (*)(double (*)(double), double, double, Tolerance);

template <class Tolerance>
BracketRoutine<Tolerance> library_bracket()
{
    const volatile BracketRoutine<Tolerance> routine = biseccion_bracket;
    return routine;
}

template <class Tolerance>
RootRoutine<Tolerance> library_root()
{
    const volatile RootRoutine<Tolerance> routine = biseccion;
    return routine;
}

Solve solve_in_library(const Problem& p)
{
    recorded.clear();
    Solve s{library_bracket<double>()(p.recorded_f, p.a, p.b, p.tolerance), 0.0, {}};
    s.root = library_root<double>()(p.recorded_f, p.a, p.b, p.tolerance);
    s.calls = recorded;
    return s;
}

// f, recording the points it is called at in `points`.
auto recorder(double (*f)(double), Calls& points)
{
    return [f, &points](double x) {
        points.push_back(bits_of(x));
        return f(x);
    };
}

using Recorder = decltype(recorder(nullptr, std::declval<Calls&>()));

// A function object of a class of its own, with a call operator that is not
// const.
class CountingRecorder {
public:
    CountingRecorder(double (*f)(double), Calls& points) : f_(f), calls_(&points) {}
    double operator()(double x)
    {
        calls_->push_back(bits_of(x));
        return f_(x);
    }

private:
    double (*f_)(double);
    Calls* calls_;
};

// Each way of giving f to the templates, or to the library's compiled method
// through a reference; each solves the problem with both routines.
using Kind = std::function<Solve(const Problem&)>;

template <typename F>
Solve solve_with(F&& f, const Problem& p, const Calls& points)
{
    Solve s{biseccion_bracket(f, p.a, p.b, p.tolerance), 0.0, {}};
    s.root = biseccion(f, p.a, p.b, p.tolerance);
    s.calls = points;
    return s;
}

std::vector<std::pair<const char*, Kind>> kinds()
{
    return {
        {"capturing lambda",
         [](const Problem& p) {
             Calls points;
             return solve_with(recorder(p.f, points), p, points);
         }},
        {"function object with a call operator that is not const",
         [](const Problem& p) {
             Calls points;
             CountingRecorder f(p.f, points);
             return solve_with(f, p, points);
         }},
        {"const function object",
         [](const Problem& p) {
             Calls points;
             const auto f = recorder(p.f, points);
             return solve_with(f, p, points);
         }},
        {"std::function",
         [](const Problem& p) {
             Calls points;
             return solve_with(std::function<double(double)>(recorder(p.f, points)), p, points);
         }},
        {"std::reference_wrapper",
         [](const Problem& p) {
             Calls points;
             CountingRecorder f(p.f, points);
             return solve_with(std::ref(f), p, points);
         }},
        {"the library's routines for a plain function", solve_in_library},
        {"the library's compiled method, through a reference",
         [](const Problem& p) {
             Calls points;
             auto f = recorder(p.f, points);
             const biseccion_detail::function_ref ref{&f,
                                                      &biseccion_detail::call_referenced<Recorder>};
             Solve s{biseccion_detail::bisect_referenced(ref, p.a, p.b, p.tolerance), 0.0, {}};
             s.root = biseccion_detail::bisect_referenced(ref, p.a, p.b, p.tolerance).root;
             s.calls = points;
             return s;
         }},
    };
}

class EveryCallable : public testing::TestWithParam<Problem> {};

TEST_P(EveryCallable, GivesThePointerRoutinesCallsAndBits)
{
    const Problem& p = GetParam();
    if (p.needs_subnormals && subnormals_flushed()) {
        GTEST_SKIP() << "this process flushes subnormals to zero";
    }
    const Solve expected = solve_pointer(p);
    ASSERT_EQ(expected.calls.size(), static_cast<std::size_t>(2 * expected.result.evaluations));

    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.first);
        EXPECT_EQ(describe(kind.second(p)), describe(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Biseccion, EveryCallable, testing::ValuesIn(problems()),
                         [](const testing::TestParamInfo<Problem>& info) {
                             return std::string(info.param.name);
                         });

// A result that converts to double: a float keeps the class of every value
// of a step of +-1.
TEST(Callables, AResultThatConvertsToDoubleIsTakenAsADouble)
{
    const Problem p = problems().at(3);
    Calls points;
    const auto single = [&p, &points](double x) {
        points.push_back(bits_of(x));
        return static_cast<float>(p.f(x));
    };
    EXPECT_EQ(describe(solve_with(single, p, points)), describe(solve_pointer(p)));
}

double identity_noexcept(double x) noexcept
{
    return x;
}

// Plain functions, noexcept ones too, and function pointers reach the
// compiled routine; every other callable, the template. A float function
// cannot convert to double (*)(double), so it is a callable like any other.
using biseccion_detail::takes_callable;
static_assert(!takes_callable<double (&)(double)>::value, "a function's name");
static_assert(!takes_callable<decltype(identity_noexcept)&>::value, "a noexcept function");
static_assert(!takes_callable<double (*)(double)>::value, "a function pointer");
static_assert(!takes_callable<double (*const&)(double) noexcept>::value, "a pointer variable");
static_assert(takes_callable<float (*)(float)>::value, "a function of another type");
static_assert(takes_callable<std::function<double(double)>&>::value, "std::function");
static_assert(!takes_callable<double (*)(double, double)>::value, "two arguments");
static_assert(!takes_callable<const char*>::value, "not callable");

TEST(Callables, EveryKindOfFunctionTakesOnePath)
{
    const double expected = biseccion(identity, -1.0, 1.0, 1e-9);
    EXPECT_EQ(biseccion(identity_noexcept, -1.0, 1.0, 1e-9), expected);
    EXPECT_EQ(biseccion(&identity_noexcept, -1.0, 1.0, 1e-9), expected);
    EXPECT_EQ(biseccion([](float x) { return x; }, -1.0, 1.0, 1e-9), expected);
    EXPECT_EQ(biseccion([](double x) noexcept { return x; }, -1.0, 1.0, 1e-9), expected);
}

template <typename Solve>
bool lets_domain_error_through(Solve solve)
{
    try {
        solve();
    } catch (const std::domain_error&) {
        return true;
    }
    return false;
}

// Whichever way the method runs, an exception from f reaches the caller.
TEST(Callables, AnExceptionFromTheFunctionPassesThrough)
{
    int made = 0;
    const auto third_call_throws = [&made](double x) {
        if (++made == 3) {
            throw std::domain_error("outside the domain");
        }
        return x;
    };
    EXPECT_TRUE(lets_domain_error_through([&] { biseccion(third_call_throws, -1.0, 1.0, 1e-9); }));
    EXPECT_EQ(made, 3);
    made = 0;
    const biseccion_detail::function_ref ref{
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): cast back by call_referenced
        const_cast<void*>(static_cast<const void*>(&third_call_throws)),
        &biseccion_detail::call_referenced<decltype(third_call_throws) const>};
    EXPECT_TRUE(lets_domain_error_through(
        [&] { biseccion_detail::bisect_referenced(ref, -1.0, 1.0, 1e-9); }));
    EXPECT_EQ(made, 3);
}

// Eight threads solve x^2 = k at once, each with its own k, and each gets the
// root that a solve alone gets.
TEST(Callables, SolvesOnSeveralThreadsKeepTheirOwnParameters)
{
    constexpr int threads = 8;
    const auto root_of = [](double k) {
        return biseccion([k](double x) { return x * x - k; }, 0.0, 4.0, 0.0);
    };
    std::array<double, threads> alone{};
    for (int i = 0; i < threads; ++i) {
        alone.at(i) = root_of(i + 1.0);
    }
    std::array<double, threads> together{};
    std::vector<std::thread> running;
    running.reserve(threads);
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&together, &root_of, i] {
            for (int repeat = 0; repeat < 2000; ++repeat) {
                together.at(i) = root_of(i + 1.0);
            }
        });
    }
    for (std::thread& t : running) {
        t.join();
    }
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(together.at(i), alone.at(i)) << "k = " << i + 1;
        // At a tolerance of 0 the ends are neighbours around the change of
        // class: the root is within one double of sqrt(k).
        const double root = std::sqrt(i + 1.0);
        EXPECT_GE(alone.at(i), std::nextafter(root, 0.0)) << "k = " << i + 1;
        EXPECT_LE(alone.at(i), std::nextafter(root, inf)) << "k = " << i + 1;
    }
}

// A solve of biseccion_bracket at a tolerance of either kind, and what it
// returns.
template <class Tolerance>
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): an aggregate that the tables give whole
struct FoundAt {
    const char* name;
    double (*f)(double);
    double a;
    double b;
    Tolerance tolerance;
    double root;
    double lower;
    double upper;
    int evaluations;
    biseccion_status status;
    bool needs_subnormals = false;
};

template <class Tolerance>
void PrintTo(const FoundAt<Tolerance>& c, std::ostream* os)
{
    *os << c.name;
}

using Found = FoundAt<double>;

double small_root(double x)
{
    return x * x * x - 1e-300;
}

class BracketCase : public testing::TestWithParam<Found> {};

TEST_P(BracketCase, SaysWhatWasFound)
{
    const Found& c = GetParam();
    if (c.needs_subnormals && subnormals_flushed()) {
        GTEST_SKIP() << "this process flushes subnormals to zero";
    }
    calls = 0;
    const biseccion_result r = biseccion_bracket(c.f, c.a, c.b, c.tolerance);
    EXPECT_EQ(calls, r.evaluations);
    const biseccion_result expected{c.root, c.lower, c.upper, c.evaluations, c.status};
    EXPECT_EQ(describe({r, r.root, {}}), describe({expected, expected.root, {}}));
}

constexpr double below_one = 1.0 - 0x1p-53;
constexpr double just_below_one = 1.0 - 0x1p-30;  // 1 - 2^-30, within 1e-9 of 1
const double small = std::cbrt(1e-300);

std::vector<Found> found_cases()
{
    using S = biseccion_status;
    const double u = 0x1p-52;
    // clang-format off
    return {
        {"cubic", counted<pol>, -2.0, 2.0, 1e-9,
         -1.2486314652487636, -1.2486314661800861, -1.2486314652487636, 33, S::bracketed},
        // sin(0) = 0 is non-negative, like every later value: the root at a
        // is never confirmed, and a climbs to within 1e-9 of b.
        {"root_at_a", counted<std::sin>, 0.0, 1.0, 1e-9,
         just_below_one, just_below_one, 1.0, 31, S::unconfirmed},
        {"no_root", counted<plus_one>, 1.0, 2.0, 1e-9,
         1.0 + just_below_one, 1.0 + just_below_one, 2.0, 31, S::unconfirmed},
        // At a tolerance of 0, nothing changed class: a ends on the double
        // below b.
        {"no_root_by_places", counted<plus_one>, 0.0, 1.0, 0.0,
         below_one, below_one, 1.0, 63, S::unconfirmed},
        // Where the doubles near b lie farther apart than the tolerance, the
        // solve ends on neighbours below b, whose midpoint is a tie: rounded
        // to even, it is b for 0.7, 1 and 3, and the double below b for 0.3.
        {"no_root_ends_on_b", counted<plus_one>, 0x1p-1000, 0.7, 1e-300,
         0.7, std::nextafter(0.7, 0.0), 0.7, 54, S::unconfirmed},
        {"no_root_ends_on_one", counted<plus_one>, 0x1p-1000, 1.0, 1e-300,
         1.0, below_one, 1.0, 54, S::unconfirmed},
        {"no_root_ends_on_three", counted<plus_one>, 0x1p-1000, 3.0, 1e-300,
         3.0, std::nextafter(3.0, 0.0), 3.0, 54, S::unconfirmed},
        {"no_root_ends_below_b", counted<plus_one>, 0x1p-1000, 0.3, 1e-300,
         std::nextafter(0.3, 0.0), std::nextafter(0.3, 0.0), 0.3, 53, S::unconfirmed},
        // Three consecutive doubles at a tolerance of 0: one pass by places,
        // onto the middle one.
        {"three_doubles_by_places", counted<plus_one>, 1.0, 1.0 + 2 * u, 0.0,
         1.0 + u, 1.0 + u, 1.0 + 2 * u, 2, S::unconfirmed},
        {"reversed", counted<identity>, 1.0, -1.0, 1e-9, 0.0, 1.0, -1.0, 2, S::invalid},
        // Ends that are not finite halve once at a tolerance of 0 too.
        // The NaN of an infinite left end is x86's default, with its sign
        // bit set; a NaN end gives its own.
        {"infinite_left_end_by_places", counted<identity>, -inf, 1.0, 0.0,
         -not_a_number, -inf, 1.0, 2, S::invalid},
        {"infinite_right_end_by_places", counted<identity>, 0.0, inf, 0.0,
         inf, 0.0, inf, 2, S::invalid},
        {"nan_left_end_by_places", counted<identity>, not_a_number, 1.0, 0.0,
         not_a_number, not_a_number, 1.0, 2, S::invalid},
        // A NaN with its sign bit set has the lowest place of all.
        {"negative_nan_left_end_by_places", counted<identity>, -not_a_number, 1.0, 0.0,
         -not_a_number, -not_a_number, 1.0, 2, S::invalid},
        {"nan_right_end_by_places", counted<identity>, 0.0, not_a_number, 0.0,
         not_a_number, 0.0, not_a_number, 2, S::invalid},
        {"nan_tolerance", counted<identity>, -1.0, 1.0, not_a_number,
         0.0, -1.0, 1.0, 2, S::invalid},
        {"infinite_end", counted<identity>, -1.0, inf, 1e-9, inf, -1.0, inf, 2, S::invalid},
        {"equal_ends", counted<identity>, 1.0, 1.0, 1e-9, 1.0, 1.0, 1.0, 2, S::invalid},
        // Neighbours: the first midpoint 1 + u/2 is a tie that rounds to
        // even, onto a = 1, which keeps its class.
        {"neighbours_midpoint_on_a", counted<plus_one>, 1.0, 1.0 + u, 1e-9,
         1.0, 1.0, 1.0 + u, 2, S::unconfirmed},
        // The first midpoint of [1 + u, 1 + 2u] rounds onto b (1 + 2u has
        // the even significand), where f has a's class: a moves onto b.
        {"neighbours_midpoint_on_b", counted<plus_one>, 1.0 + u, 1.0 + 2 * u, 1e-9,
         1.0 + 2 * u, 1.0 + 2 * u, 1.0 + 2 * u, 2, S::unconfirmed},
        // x^3 - 1e-300 changes class at 1e-100. At 1e-9 every midpoint
        // moves b down; at 0 the places close in on the change itself,
        // where the values are subnormal: a process that flushes them to
        // zero finds the class of 0 there instead.
        {"small_root", counted<small_root>, 0.0, 1.0, 1e-9,
         0x1p-30, 0.0, 0x1p-30, 31, S::bracketed},
        {"small_root_by_places", counted<small_root>, 0.0, 1.0, 0.0,
         small, std::nextafter(small, 0.0), small, 63, S::bracketed, true},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Biseccion, BracketCase, testing::ValuesIn(found_cases()),
                         [](const testing::TestParamInfo<Found>& info) {
                             return std::string(info.param.name);
                         });

double minus_one_and_a_half(double x)
{
    return x - 1.5;
}

double minus_huge(double x)
{
    return x - 3e305;
}

double minus_three(double x)
{
    return x - 3.0;
}

// A two-part tolerance and what biseccion_bracket finds with it, through
// the pointer overload, the library's routine, a lambda and the library's
// method for a callable.
using FoundTwoPart = FoundAt<biseccion_tolerance>;

class TwoPartCase : public testing::TestWithParam<FoundTwoPart> {};

TEST_P(TwoPartCase, SaysWhatWasFound)
{
    const FoundTwoPart& c = GetParam();
    if (c.needs_subnormals && subnormals_flushed()) {
        GTEST_SKIP() << "this process flushes subnormals to zero";
    }
    const biseccion_result expected{c.root, c.lower, c.upper, c.evaluations, c.status};
    const biseccion_result by_pointer = biseccion_bracket(c.f, c.a, c.b, c.tolerance);
    EXPECT_EQ(describe({by_pointer, biseccion(c.f, c.a, c.b, c.tolerance), {}}),
              describe({expected, expected.root, {}}));
    const biseccion_result in_library =
        library_bracket<biseccion_tolerance>()(c.f, c.a, c.b, c.tolerance);
    EXPECT_EQ(
        describe({in_library, library_root<biseccion_tolerance>()(c.f, c.a, c.b, c.tolerance), {}}),
        describe({expected, expected.root, {}}));
    auto g = [&c](double x) { return c.f(x); };
    EXPECT_EQ(
        describe(
            {biseccion_bracket(g, c.a, c.b, c.tolerance), biseccion(g, c.a, c.b, c.tolerance), {}}),
        describe({expected, expected.root, {}}));
    // The library's method for a callable, the road of the templates where
    // BISECCION_INLINES_CALLABLES is 0.
    const biseccion_detail::function_ref ref{&g, &biseccion_detail::call_referenced<decltype(g)>};
    const biseccion_result referenced =
        biseccion_detail::bisect_referenced(ref, c.a, c.b, c.tolerance);
    EXPECT_EQ(describe({referenced, referenced.root, {}}), describe({expected, expected.root, {}}));
}

std::vector<FoundTwoPart> two_part_cases()
{
    using S = biseccion_status;
    const double below_one_and_a_half = 1.5 - 0x1p-52;
    // clang-format off
    return {
        // The bound 2^-10 a grows with a as it climbs to 1.5: the width 2^-10
        // of the tenth pass is under it, where an absolute 2^-10 runs an
        // eleventh.
        {"relative_bound_at_the_ends", minus_one_and_a_half, 1.0, 2.0, {0.0, 0x1p-10},
         1.5 - 0x1p-10, 1.5 - 0x1p-10, 1.5, 11, S::bracketed},
        // Where the bracket holds 0 the bound is the absolute part: 32 passes
        // halve the width 3 under 1e-9.
        {"absolute_part_across_zero", identity, -1.0, 2.0, {1e-9, 1e-12},
         -0x1p-32, -0x1p-32, 0x1p-31, 33, S::bracketed},
        // An absolute 0 across 0 can never be reached by halving: the order
        // of the doubles, down to the neighbours around the root at 0.
        {"relative_alone_across_zero_goes_by_places", identity, -1.0, 2.0, {0.0, 1e-12},
         -tiniest, -tiniest, 0.0, 64, S::bracketed, true},
        // 1e-12 of 1e300 lies below 2^-62 of the width 1e308: by places,
        // within the bound of the root 3e305.
        {"huge_bracket_goes_by_places", minus_huge, 1e300, 1e308, {0.0, 1e-12},
         0x1.b577a25c45e33p+1014, 0x1.b577a25c44395p+1014, 0x1.b577a25c45e33p+1014, 45,
         S::bracketed},
        // On [1, 4] the width times 2^-62 is 3 * 2^-62, the reach of 64
        // halvings: a bound at it goes by places, from the second call at
        // 2, and a bound twice as large halves, from 2.5. The ends differ
        // in the last place.
        {"bound_at_the_reach_goes_by_places", minus_three, 1.0, 4.0, {0.0, 0x3p-62},
         std::nextafter(3.0, 0.0), std::nextafter(3.0, 0.0), 3.0, 54, S::bracketed},
        {"bound_above_the_reach_halves", minus_three, 1.0, 4.0, {0.0, 0x3p-61},
         3.0, std::nextafter(3.0, 0.0), 3.0, 53, S::bracketed},
        // A bound that is never positive: the order of the doubles, to the
        // neighbours around 1.5, as for an absolute of -infinity.
        {"negative_absolute_runs_to_neighbours", minus_one_and_a_half, 1.0, 2.0, {-1.0, 1e-6},
         below_one_and_a_half, below_one_and_a_half, 1.5, 53, S::bracketed},
        {"minus_infinity_absolute_runs_to_neighbours", minus_one_and_a_half, 1.0, 2.0,
         {-inf, 1e-12}, below_one_and_a_half, below_one_and_a_half, 1.5, 53, S::bracketed},
        // An infinite bound: one pass, which halves, also where the width
        // overflows: -largest / 2 + largest / 4.
        {"infinite_relative_makes_one_pass", minus_one_and_a_half, 1.0, 2.0, {0.0, inf},
         1.5, 1.0, 1.5, 2, S::bracketed},
        {"infinite_absolute_halves_an_overflowing_width", identity, -largest, largest / 2,
         {inf, 1e-12}, -largest / 4, -largest / 4, largest / 2, 2, S::unconfirmed},
        {"nan_relative_is_invalid", minus_one_and_a_half, 1.0, 2.0, {1e-9, not_a_number},
         1.5, 1.0, 2.0, 2, S::invalid},
        {"negative_relative_is_invalid", minus_one_and_a_half, 1.0, 2.0, {1e-9, -1e-12},
         1.5, 1.0, 2.0, 2, S::invalid},
        {"nan_absolute_beside_a_relative_is_invalid", minus_one_and_a_half, 1.0, 2.0,
         {not_a_number, 1e-12}, 1.5, 1.0, 2.0, 2, S::invalid},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Biseccion, TwoPartCase, testing::ValuesIn(two_part_cases()),
                         [](const testing::TestParamInfo<FoundTwoPart>& info) {
                             return std::string(info.param.name);
                         });

// x - c on a bracket four times as wide as |c|, at a relative tolerance
// alone: the root within 1e-12 |c| of c, within 65 calls.
void expect_relative_root(double c)
{
    const auto f = [c](double x) { return x - c; };
    const double a = c > 0 ? c / 3 : 3 * c;
    const biseccion_result r = biseccion_bracket(f, a, a + 4 * std::fabs(c), {0.0, 1e-12});
    EXPECT_EQ(r.status, biseccion_status::bracketed) << c;
    EXPECT_LE(std::fabs(r.root - c), 1e-12 * std::fabs(c)) << c;
    EXPECT_LE(r.evaluations, 65) << c;
}

// Roots of every magnitude, of both signs, to twelve significant digits
// with one tolerance.
TEST(TwoPart, FindsRootsOfEveryMagnitudeToTheRelativeBound)
{
    for (const double magnitude : {1e-300, 1e-100, 1e-6, 1.0, 1e8, 1e100, 1e300}) {
        expect_relative_root(magnitude);
        expect_relative_root(-magnitude);
    }
}

// The pointer routine's solve of p at the tolerance given.
template <class Tolerance>
Solve solve_pointer_at(const Problem& p, Tolerance tolerance)
{
    recorded.clear();
    Solve s{biseccion_bracket(p.recorded_f, p.a, p.b, tolerance), 0.0, {}};
    s.root = biseccion(p.recorded_f, p.a, p.b, tolerance);
    s.calls = recorded;
    return s;
}

// {t, 0} and {t, -0} are the tolerance t, for every tolerance of the
// pointer routine's problems and beyond: the same calls and bits.
TEST(TwoPart, NoRelativePartIsTheAbsoluteTolerance)
{
    const std::vector<double> tolerances = {0.0,  -0.0, -1.0, 1e-300, tiniest,
                                            1e-9, 1.0,  inf,  -inf,   not_a_number};
    for (const Problem& p : problems()) {
        if (p.needs_subnormals && subnormals_flushed()) {
            continue;
        }
        for (const double t : tolerances) {
            const std::string expected = describe(solve_pointer_at(p, t));
            EXPECT_EQ(describe(solve_pointer_at(p, biseccion_tolerance{t, 0.0})), expected)
                << p.name << " at " << t;
            EXPECT_EQ(describe(solve_pointer_at(p, biseccion_tolerance{t, -0.0})), expected)
                << p.name << " at " << t;
        }
    }
}

}  // namespace
