// Times single solves of the program's two cases, on one repeated bracket
// (run rows, which also report the evaluations of the function per solve)
// and on fresh brackets of the same function (fresh rows, eight sets of
// 1,024 that take turns, so that no branch predictor learns them). The
// function is given three ways: as a plain function pointer that the
// compiler sees here, which the header's inline front solves in this code
// with the function called directly; as the same pointer hidden from the
// compiler, which the front calls through in every pass; and as a capturing
// lambda, which the header's template solves in this code. When Boost's headers are found, its
// bisection routine is timed on the same brackets, given the same function the same three ways,
// with the same stopping width, for comparison.
//
// Every timed solve is checked: biseccion's roots bit for bit against the
// library's own routine's, computed before the timed loop,
// and Boost's within the tolerance of the root to full precision. A row
// with a wrong result fails, and so does the run.
// The batch rows are in batch_bench.cpp.

#include "checked.h"
#include "cubic.h"

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef BISECCION_BENCH_BOOST
#include <boost/math/tools/roots.hpp>
#endif

namespace {

constexpr double tolerance = 1e-9;

struct Bracket {
    double a;
    double b;
};

double cubic(double x)
{
    return evaluate(program_cubic, x);
}

double sine(double x)
{
    return std::sin(x);
}

// The program's two cases: a plain function, and a lambda that captures
// what the function needs (the cubic's coefficients, the sine's shift of 0),
// read at run time so that the compiler cannot fold them into the code.
// Fresh brackets draw each end on its own, from below and above the root.
struct CubicCase {
    static constexpr Bracket bracket{-2.0, 2.0};
    static constexpr Bracket below{-2.5, -1.3};
    static constexpr Bracket above{-1.2, 2.5};
    static double function(double x)
    {
        return cubic(x);
    }
    static auto lambda()
    {
        const Cubic p = coefficients();
        return [p](double x) { return evaluate(p, x); };
    }
};

struct SineCase {
    static constexpr Bracket bracket{3.0, 4.0};
    static constexpr Bracket below{2.5, 3.1};
    static constexpr Bracket above{3.2, 3.9};
    static double function(double x)
    {
        return sine(x);
    }
    static auto lambda()
    {
        const volatile double zero = 0.0;
        const double shift = zero;
        return [shift](double x) { return std::sin(x - shift); };
    }
};

std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

template <typename Case>
double (*hidden_function())(double)
{
    double (*const volatile f)(double) = &Case::function;
    return f;
}

// The reference solves, through the library's own routine, called through
// the overload's address, which the compiler cannot follow to inline the
// header's front in its place.
using Routine = double (*)(double (*)(double), double, double, double);
Routine library_routine()
{
    const volatile Routine routine = biseccion;
    return routine;
}

template <typename Case>
double library_root(Bracket ends)
{
    return library_routine()(&Case::function, ends.a, ends.b, tolerance);
}

// The root to full precision, against which Boost's results are checked.
template <typename Case>
double exact_root()
{
    return library_routine()(&Case::function, Case::bracket.a, Case::bracket.b, 0.0);
}

// A plain function named at the call, as in biseccion(pol, ...): the
// pointer that each solver is given is a constant at its call, whether or
// not the compiler inlines the benchmark's own wrappers around it (at -O2
// GCC keeps WithBiseccion::solve out of line once the method is inlined
// into it, and a pointer passed to it is no longer seen).
template <double (*Function)(double)>
struct Named {
    double operator()(double x) const
    {
        return Function(x);
    }
};

struct WithBiseccion {
    static constexpr bool checks_bits = true;
    template <typename F>
    static double solve(F f, double a, double b)
    {
        return biseccion(f, a, b, tolerance);
    }
    template <double (*Function)(double)>
    static double solve(Named<Function> /*f*/, double a, double b)
    {
        return biseccion(Function, a, b, tolerance);
    }
};

#ifdef BISECCION_BENCH_BOOST
// The template is inlined into the caller: a function pointer that is a
// constant there is called directly, a lambda is inlined. It evaluates both
// ends and stops when the bracket is narrower than the tolerance.
struct WithBoost {
    static constexpr bool checks_bits = false;
    template <typename F>
    static double solve(F f, double a, double b)
    {
        const auto narrow = [](double lo, double hi) { return hi - lo < tolerance; };
        return boost::math::tools::bisect(f, a, b, narrow).first;
    }
    template <double (*Function)(double)>
    static double solve(Named<Function> /*f*/, double a, double b)
    {
        const auto narrow = [](double lo, double hi) { return hi - lo < tolerance; };
        return boost::math::tools::bisect(Function, a, b, narrow).first;
    }
};
#endif

// How the function is given: the case's plain function, named at the call
// or through a pointer hidden from the compiler, or its lambda.
struct AsPointer {
    template <typename Case>
    static auto make()
    {
        return Named<&Case::function>{};
    }
};

struct AsHiddenPointer {
    template <typename Case>
    static auto make()
    {
        return hidden_function<Case>();
    }
};

struct AsLambda {
    template <typename Case>
    static auto make()
    {
        return Case::lambda();
    }
};

// Whether a timed root is right: biseccion's the bits of the library's
// solve, Boost's within the tolerance of the exact root.
template <typename Solver>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the root, then what it is checked against
bool right(double root, double expected, double exact)
{
    if (Solver::checks_bits) {
        return bits_of(root) == bits_of(expected);
    }
    return std::fabs(root - exact) <= tolerance;
}

void check_count(benchmark::State& state, std::size_t wrong, std::size_t solves)
{
    if (wrong > 0) {
        fail_row(state,
                 std::to_string(wrong) + " of " + std::to_string(solves) + " roots are wrong");
    }
}

// Times solves of the case's bracket; one more, untimed and counted, gives
// the evaluations, so that counting costs nothing in the timed loop.
template <typename Case, typename Given, typename Solver>
void run(benchmark::State& state)
{
    const double expected = library_root<Case>(Case::bracket);
    const double exact = exact_root<Case>();
    // Read afresh in every solve, so that the compiler cannot treat the
    // bracket as a constant.
    const volatile Bracket ends = Case::bracket;
    const auto f = Given::template make<Case>();
    std::size_t wrong = 0;
    std::size_t solves = 0;
    for (auto _ : state) {
        const double root = Solver::solve(f, ends.a, ends.b);
        wrong += right<Solver>(root, expected, exact) ? 0 : 1;
        ++solves;
    }
    long calls = 0;
    const auto counted = [&calls, f](double x) {
        ++calls;
        return f(x);
    };
    Solver::solve(counted, Case::bracket.a, Case::bracket.b);
    state.counters["evaluations"] = static_cast<double>(calls);
    check_count(state, wrong, solves);
}

constexpr std::size_t fresh_brackets = std::size_t{8} * 1024;

// Fresh brackets of the case, with the library's root of each, drawn
// outside the timed loops; a fixed seed gives every run the same ones.
struct FreshBrackets {
    std::vector<Bracket> ends;
    std::vector<double> expected;
};

template <typename Case>
FreshBrackets fresh_brackets_of()
{
    FreshBrackets brackets;
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> below(Case::below.a, Case::below.b);
    std::uniform_real_distribution<double> above(Case::above.a, Case::above.b);
    for (std::size_t i = 0; i < fresh_brackets; ++i) {
        const double a = below(random);
        brackets.ends.push_back({a, above(random)});
        brackets.expected.push_back(library_root<Case>(brackets.ends.back()));
    }
    return brackets;
}

// Times one solve per iteration, each of the next fresh bracket.
template <typename Case, typename Given, typename Solver>
void fresh(benchmark::State& state)
{
    const FreshBrackets brackets = fresh_brackets_of<Case>();
    const double exact = exact_root<Case>();
    const auto f = Given::template make<Case>();
    std::size_t wrong = 0;
    std::size_t i = 0;
    std::size_t solves = 0;
    for (auto _ : state) {
        const Bracket ends = brackets.ends[i];
        const double root = Solver::solve(f, ends.a, ends.b);
        wrong += right<Solver>(root, brackets.expected[i], exact) ? 0 : 1;
        i = (i + 1) % fresh_brackets;
        ++solves;
    }
    check_count(state, wrong, solves);
}

// Each row beside its peer: biseccion's, then Boost's, given the function
// the same way.
#ifdef BISECCION_BENCH_BOOST
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): registers rows, as BENCHMARK_TEMPLATE does
#define BISECCION_BENCH_ROWS(row, Case, Given)                                                     \
    BENCHMARK_TEMPLATE(row, Case, Given, WithBiseccion);                                           \
    BENCHMARK_TEMPLATE(row, Case, Given, WithBoost)
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_BENCH_ROWS(row, Case, Given) BENCHMARK_TEMPLATE(row, Case, Given, WithBiseccion)
#endif

BISECCION_BENCH_ROWS(run, CubicCase, AsPointer);
BISECCION_BENCH_ROWS(run, CubicCase, AsHiddenPointer);
BISECCION_BENCH_ROWS(run, CubicCase, AsLambda);
BISECCION_BENCH_ROWS(run, SineCase, AsPointer);
BISECCION_BENCH_ROWS(run, SineCase, AsHiddenPointer);
BISECCION_BENCH_ROWS(run, SineCase, AsLambda);
BISECCION_BENCH_ROWS(fresh, CubicCase, AsPointer);
BISECCION_BENCH_ROWS(fresh, CubicCase, AsHiddenPointer);
BISECCION_BENCH_ROWS(fresh, CubicCase, AsLambda);
BISECCION_BENCH_ROWS(fresh, SineCase, AsPointer);
BISECCION_BENCH_ROWS(fresh, SineCase, AsHiddenPointer);
BISECCION_BENCH_ROWS(fresh, SineCase, AsLambda);

}  // namespace
