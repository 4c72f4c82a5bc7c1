// Every kind of callable against a plain function, solved here by the
// header's inline front where the header has one, against the same function
// through a pointer hidden from the compiler, as a weak function and given
// to the library's compiled routines, and all against the roots and calls
// of a plain build: the same calls of f and the same bits, under whatever compiler and
// flags this program is built with. Every lane of a batch against its single
// solve, likewise. Prints which way the header ran the method,
// and exits 1 on any difference.
//
// Built with -DCALLABLES_PRAGMA_OFAST (g++ only), the header is read under
// #pragma GCC optimize("Ofast"), which changes the arithmetic of the code
// after it and defines no macro that says so. With
// -DCALLABLES_HIDDEN_VISIBILITY, it is read under hidden visibility, as a
// shared library of a caller's may include it.

#if defined(CALLABLES_PRAGMA_OFAST)
#pragma GCC optimize("Ofast")
#endif

#if defined(CALLABLES_HIDDEN_VISIBILITY)
#pragma GCC visibility push(hidden)
#endif
#include <biseccion_routines.h>
#if defined(CALLABLES_HIDDEN_VISIBILITY)
#pragma GCC visibility pop
#endif

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

// Weak functions, the way a plugin's hook or an optional override is
// declared: the compiler sees which function each is, but cannot assume
// that its address is not null. Weak, they have external linkage.
double weak_recorded_call(double x);
double weak_cube_minus_two(double x);

namespace {

std::uint64_t bits(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

using Calls = std::vector<std::uint64_t>;

// The plain function's calls go to a global: it has no other place.
Calls recorded;                       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
double (*current)(double) = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

double recorded_call(double x)
{
    recorded.push_back(bits(x));
    return current(x);
}

double identity(double x)
{
    return x;
}

double one(double /*x*/)
{
    return 1.0;
}

double step_above_one(double x)
{
    return x > 1.0 + DBL_EPSILON ? 1.0 : -1.0;
}

double step_at_three_tenths(double x)
{
    return x < 0.3 ? -1.0 : 1.0;
}

constexpr double tiniest = std::numeric_limits<double>::denorm_min();

double step_at_three_tiniest(double x)
{
    return x < 3 * tiniest ? -1.0 : 1.0;
}

double sine(double x)
{
    return std::sin(x);
}

double minus_one_and_a_half(double x)
{
    return x - 1.5;
}

double minus_huge(double x)
{
    return x - 3e305;
}

struct Problem {
    const char* name;
    double (*f)(double);
    double a;
    double b;
    double tolerance;
    // What a plain build gets: the root's bits and the calls of f.
    std::uint64_t root;
    int evaluations;
    // With a relative part other than 0, the tolerance is
    // {tolerance, relative}.
    double relative;
};

// The solve of biseccion_bracket, with the problem's tolerance.
template <typename F>
biseccion_result bracket_of(F&& f, const Problem& p)
{
    if (p.relative != 0.0) {
        return biseccion_bracket(f, p.a, p.b, biseccion_tolerance{p.tolerance, p.relative});
    }
    return biseccion_bracket(f, p.a, p.b, p.tolerance);
}

template <typename F>
double root_of(F&& f, const Problem& p)
{
    if (p.relative != 0.0) {
        return biseccion(f, p.a, p.b, biseccion_tolerance{p.tolerance, p.relative});
    }
    return biseccion(f, p.a, p.b, p.tolerance);
}

struct Solve {
    biseccion_result result;
    double root;
    Calls calls;
};

bool same(const Solve& x, const Solve& y)
{
    return bits(x.result.root) == bits(y.result.root) &&
           bits(x.result.lower) == bits(y.result.lower) &&
           bits(x.result.upper) == bits(y.result.upper) &&
           x.result.evaluations == y.result.evaluations && x.result.status == y.result.status &&
           bits(x.root) == bits(y.root) && x.calls == y.calls;
}

struct Recorder {
    double (*f)(double);
    Calls* calls;
    double operator()(double x) const
    {
        calls->push_back(bits(x));
        return f(x);
    }
};

template <typename F>
Solve solve(F&& f, const Problem& p, Calls& calls)
{
    Solve s{bracket_of(f, p), root_of(f, p), {}};
    s.calls = calls;
    return s;
}

// The library's own routines, through the overloads' addresses, hidden from
// the compiler so that it cannot inline the header's fronts in their place.
template <class Tolerance>
biseccion_result (*library_bracket())(double (*)(double), double, double, Tolerance)
{
    biseccion_result (*const volatile routine)(double (*)(double), double, double, Tolerance) =
        biseccion_bracket;
    return routine;
}

template <class Tolerance>
double (*library_root())(double (*)(double), double, double, Tolerance)
{
    double (*const volatile routine)(double (*)(double), double, double, Tolerance) = biseccion;
    return routine;
}

template <class Tolerance>
Solve solve_in_library(Tolerance tolerance, const Problem& p)
{
    recorded.clear();
    Solve s{library_bracket<Tolerance>()(recorded_call, p.a, p.b, tolerance), 0.0, {}};
    s.root = library_root<Tolerance>()(recorded_call, p.a, p.b, tolerance);
    s.calls = recorded;
    return s;
}

Solve solve_in_library(const Problem& p)
{
    if (p.relative != 0.0) {
        return solve_in_library(biseccion_tolerance{p.tolerance, p.relative}, p);
    }
    return solve_in_library(p.tolerance, p);
}

constexpr std::uint64_t magnitude_bits = ~(std::uint64_t{1} << 63U);
constexpr std::uint64_t infinity_bits = 0x7ff0000000000000;

double from_bits(std::uint64_t b)
{
    double x = 0.0;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// A root the same as a plain build's, by its bits, NaNs included: the
// solver decides a NaN midpoint's bits itself, the same on every processor.
bool same_root(double root, std::uint64_t expected)
{
    return bits(root) == expected;
}

// The class of v from its bits, as the solver takes it: NaN, or a sign bit
// with a magnitude other than zero. A comparison would take a subnormal for
// zero in a process that treats subnormals as zero (-Ofast).
bool negative_class(double v)
{
    const std::uint64_t magnitude = bits(v) & magnitude_bits;
    return magnitude > infinity_bits || (bits(v) != magnitude && magnitude != 0);
}

int failures = 0;

}  // namespace

#if defined(__GNUC__)
__attribute__((weak))
#endif
double
weak_recorded_call(double x)
{
    recorded.push_back(bits(x));
    return current(x);
}

#if defined(__GNUC__)
__attribute__((weak))
#endif
double
weak_cube_minus_two(double x)
{
    return x * x * x - 2.0;
}

namespace {

// At -O0 these calls leave this program's own out-of-line copies of
// std::isinf, std::isnan and std::isfinite, weak symbols that the linker
// keeps in place of any other; under -ffast-math they answer false. The
// library's method must not be one of their callers.
const char* kind_of(double x)
{
    return std::isnan(x) ? "NaN" : std::isinf(x) ? "infinite" : std::isfinite(x) ? "finite" : "?";
}

void check(const char* kind, const Problem& p, const Solve& got, const Solve& expected)
{
    if (!same(got, expected)) {
        std::printf("%s, %s: root %a (%s) after %d calls, not %a after %d\n", p.name, kind,
                    got.result.root, kind_of(got.result.root), got.result.evaluations,
                    expected.result.root, expected.result.evaluations);
        ++failures;
    }
}

double cube_minus_two(double x)
{
    return x * x * x - 2.0;
}

// F named at each call, so that the compiler knows which function it is
// where it inlines the front, against the library's routines: the same
// roots, at both kinds of tolerance, also in one expression with another
// solve.
template <double (*F)(double)>
void check_named(const char* name)
{
    const biseccion_tolerance two_part{0.0, 1e-12};
    const double got[] = {biseccion(F, 1.0, 2.0, 1e-9), biseccion_bracket(F, 1.0, 2.0, 1e-9).root,
                          biseccion(F, 1.0, 2.0, two_part),
                          biseccion_bracket(F, 1.0, 2.0, two_part).root,
                          biseccion(F, 1.0, 2.0, 1e-9) + biseccion(std::sin, 3.0, 4.0, 1e-9)};
    const double in_library = library_root<double>()(F, 1.0, 2.0, 1e-9);
    const double expected[] = {in_library, in_library,
                               library_root<biseccion_tolerance>()(F, 1.0, 2.0, two_part),
                               library_root<biseccion_tolerance>()(F, 1.0, 2.0, two_part),
                               in_library + library_root<double>()(std::sin, 3.0, 4.0, 1e-9)};
    for (std::size_t i = 0; i < sizeof got / sizeof got[0]; ++i) {
        if (bits(got[i]) != bits(expected[i])) {
            std::printf("%s named at the call, solve %zu: root %a, not %a\n", name, i, got[i],
                        expected[i]);
            ++failures;
        }
    }
}

// The lambda's solve inlined into a function for a target with fused
// multiply-adds, where no flag or macro of this file says so. One solve:
// with two, the compilers no longer inline the method here.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CALLABLES_FMA_TARGET 1
__attribute__((target("fma"))) Solve solve_for_fma_target(const Problem& p)
{
    Calls calls;
    const auto lambda = [&calls, &p](double x) {
        calls.push_back(bits(x));
        return p.f(x);
    };
    const biseccion_result result = bracket_of(lambda, p);
    return {result, result.root, calls};
}
#endif

// The solve of biseccion_bracket alone, with its share of the calls.
Solve bracket_only(const Solve& s)
{
    const auto end = s.calls.begin() + s.result.evaluations;
    return {s.result, s.result.root, Calls(s.calls.begin(), end)};
}

// Every problem's bracket and function as the lanes of one batch, at the
// tolerance of each problem in turn, each lane against the single solve of
// biseccion_bracket given a lambda that calls its function.
template <std::size_t N>
void check_batch(const Problem (&problems)[N])
{
    double a[N];
    double b[N];
    for (std::size_t i = 0; i < N; ++i) {
        a[i] = problems[i].a;
        b[i] = problems[i].b;
    }
    for (const Problem& at : problems) {
        std::vector<Calls> calls(N);
        const auto f = [&](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                calls[lane[j]].push_back(bits(x[j]));
                y[j] = problems[lane[j]].f(x[j]);
            }
        };
        double root[N];
        biseccion_result result[N];
        if (at.relative != 0.0) {
            biseccion_batch(f, N, a, b, biseccion_tolerance{at.tolerance, at.relative}, root,
                            result);
        } else {
            biseccion_batch(f, N, a, b, at.tolerance, root, result);
        }
        // The same lanes given f as a function of one value, which the header
        // calls here, under this program's flags, padding included: their
        // results are compared, not their calls.
        const auto value = [&problems](double x, std::size_t lane) { return problems[lane].f(x); };
        double value_root[N];
        biseccion_result value_result[N];
        if (at.relative != 0.0) {
            biseccion_batch(value, N, a, b, biseccion_tolerance{at.tolerance, at.relative},
                            value_root, value_result);
        } else {
            biseccion_batch(value, N, a, b, at.tolerance, value_root, value_result);
        }
        for (std::size_t i = 0; i < N; ++i) {
            Calls single_calls;
            const Problem& p = problems[i];
            const auto lambda = [&single_calls, &p](double x) {
                single_calls.push_back(bits(x));
                return p.f(x);
            };
            const Problem lane{p.name, p.f, p.a, p.b, at.tolerance, 0, 0, at.relative};
            const biseccion_result single = bracket_of(lambda, lane);
            check("a lane of a batch", lane, {result[i], root[i], calls[i]},
                  {single, single.root, single_calls});
            check("a lane of a batch of values", lane, {value_result[i], value_root[i], {}},
                  {single, single.root, {}});
        }
    }
}

}  // namespace

int main()
{
    const double largest = DBL_MAX;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halving and bisection by places; subnormal ends, whose halving a
    // fused multiply-add changes; an overflowing width; the ends and
    // tolerances that finite-math assumptions would misjudge.
    const Problem problems[] = {
        {"sine", sine, 3.0, 4.0, 1e-9, 0x400921fb54600000, 31, 0.0},
        {"identity by places", identity, -1.0, 1.0, 0.0, 0x8000000000000001, 64, 0.0},
        {"step by places", step_above_one, -largest, largest, -1.0, 0x3ff0000000000002, 65, 0.0},
        {"overflowing width", identity, -largest, largest / 2, 1.0, 0xbfda6996356cf766, 1026, 0.0},
        {"step on the widest bracket", step_at_three_tenths, -largest, largest, 1e-9,
         0x3fd3333332ffffff, 1056, 0.0},
        {"subnormal bracket halved", identity, tiniest, 4 * tiniest, 1e-9, 3, 2, 0.0},
        {"subnormal bracket by places", identity, tiniest, 4 * tiniest, 0.0, 3, 3, 0.0},
        {"subnormal step", identity, -3 * tiniest, 5 * tiniest, 2 * tiniest, 0, 4, 0.0},
        {"identity on a fused bracket", identity, tiniest, 4 * tiniest, 2 * tiniest, 3, 2, 0.0},
        {"step on a fused bracket", step_at_three_tiniest, tiniest, 4 * tiniest, 2 * tiniest, 2, 3,
         0.0},
        {"NaN tolerance", identity, -1.0, 1.0, nan, 0, 2, 0.0},
        {"infinite left end", identity, -inf, 1.0, 1e-9, 0xfff8000000000000, 2, 0.0},
        {"NaN right end by places", identity, 0.0, nan, 0.0, 0x7ff8000000000000, 2, 0.0},
        {"no change, below b", one, std::ldexp(1.0, -1000), 0.3, 1e-300, 0x3fd3333333333332, 53,
         0.0},
        // Two-part tolerances: a bound at the ends of one sign, across 0,
        // by places on a huge bracket, and beside an absolute part.
        {"relative bound", minus_one_and_a_half, 1.0, 2.0, 0.0, 0x3ff7fc0000000000, 11,
         std::ldexp(1.0, -10)},
        {"relative across zero", identity, -1.0, 2.0, 0.0, 0x8000000000000001, 64, 1e-12},
        {"relative on a huge bracket", minus_huge, 1e300, 1e308, 0.0, 0x7f5b577a25c45e33, 45,
         1e-12},
        {"sine at both parts", sine, 3.0, 4.0, 1e-9, 0x400921fb54600000, 31, 1e-12},
        {"sine to the last bits", sine, 3.0, 4.0, 0.0, 0x400921fb54442d19, 52, DBL_EPSILON},
        {"negative absolute", minus_one_and_a_half, 1.0, 2.0, -1.0, 0x3ff7ffffffffffff, 53, 1e-6},
    };
    const bool flushes_subnormals = [] {
        volatile double x = DBL_MIN;
        return x * 0.5 == 0.0;
    }();
    const bool has_fma = [] {
#if defined(CALLABLES_FMA_TARGET)
        return __builtin_cpu_supports("fma") != 0;
#else
        return false;
#endif
    }();
    for (const Problem& p : problems) {
        current = p.f;
        recorded.clear();
        const Solve expected = solve(recorded_call, p, recorded);
        // A process that flushes subnormals has other roots among them.
        if (!flushes_subnormals && (!same_root(expected.result.root, p.root) ||
                                    expected.result.evaluations != p.evaluations)) {
            std::printf("%s, plain function: root %a (%s) after %d calls, not %a after %d\n",
                        p.name, expected.result.root, kind_of(expected.result.root),
                        expected.result.evaluations, from_bits(p.root), p.evaluations);
            ++failures;
        }

        // The same function through a pointer that the compiler cannot
        // follow, as a weak function, and given to the library's routines,
        // where the named function above may have been solved here, in an
        // inline front.
        double (*const volatile hidden)(double) = recorded_call;
        recorded.clear();
        check("plain function through a hidden pointer", p, solve(hidden, p, recorded), expected);
        recorded.clear();
        check("weak function", p, solve(weak_recorded_call, p, recorded), expected);
        check("the library's routines", p, solve_in_library(p), expected);

        Calls calls;
        const auto lambda = [&calls, &p](double x) {
            calls.push_back(bits(x));
            return p.f(x);
        };
        check("capturing lambda", p, solve(lambda, p, calls), expected);
        calls.clear();
        check("function object", p, solve(Recorder{p.f, &calls}, p, calls), expected);
        calls.clear();
        const std::function<double(double)> function = Recorder{p.f, &calls};
        check("std::function", p, solve(function, p, calls), expected);
        calls.clear();
        const Recorder recorder{p.f, &calls};
        check("std::reference_wrapper", p, solve(std::cref(recorder), p, calls), expected);
        calls.clear();
        const auto single = [&calls, &p](double x) {
            calls.push_back(bits(x));
            return static_cast<float>(negative_class(p.f(x)) ? -1.0 : 1.0);
        };
        check("lambda returning float", p, solve(single, p, calls), expected);
#if defined(CALLABLES_FMA_TARGET)
        if (has_fma) {
            check("lambda in a target(\"fma\") function", p, solve_for_fma_target(p),
                  bracket_only(expected));
        }
#endif
    }

    check_batch(problems);
    check_named<cube_minus_two>("a function");
    check_named<weak_cube_minus_two>("a weak function");

    // An exception from f reaches the caller.
    bool passed_through = false;
    try {
        biseccion([](double x) -> double { throw std::domain_error(x < 0 ? "<0" : ">=0"); }, -1.0,
                  1.0, 1e-9);
    } catch (const std::domain_error&) {
        passed_through = true;
    }
    if (!passed_through) {
        std::printf("the exception from f did not reach the caller\n");
        ++failures;
    }

    std::printf("callables: the method ran %s%s, batches with the %s kernel; %d differences\n",
                BISECCION_INLINES_CALLABLES ? "here" : "in the library",
                has_fma ? ", also for an FMA target" : "", biseccion_batch_kernel(), failures);
    return failures == 0 ? 0 : 1;
}
