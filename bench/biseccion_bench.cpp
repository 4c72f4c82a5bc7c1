// Times one solve of each of the program's two cases, and reports the
// evaluations of the function per solve: through a plain function pointer,
// which reaches the library's compiled routine, and as a capturing lambda,
// which the header's template solves in this code. When Boost's headers are
// found, its bisection routine is timed on the same cases, given the same
// function and the same lambda, with the same stopping width, for
// comparison.
// The batch rows are in batch_bench.cpp.

#include "cubic.h"

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <cmath>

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
struct CubicCase {
    static constexpr Bracket bracket{-2.0, 2.0};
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

struct WithBiseccion {
    template <typename F>
    static double solve(F f, double a, double b)
    {
        return biseccion(f, a, b, tolerance);
    }
};

#ifdef BISECCION_BENCH_BOOST
// The template is inlined into the caller: a function pointer that is a
// constant there is called directly, a lambda is inlined. It evaluates both
// ends and stops when the bracket is narrower than the tolerance.
struct WithBoost {
    template <typename F>
    static double solve(F f, double a, double b)
    {
        const auto narrow = [](double lo, double hi) { return hi - lo < tolerance; };
        return boost::math::tools::bisect(f, a, b, narrow).first;
    }
};
#endif

// How the function is given: the case's plain function, or its lambda.
struct AsPointer {
    template <typename Case>
    static auto make()
    {
        return &Case::function;
    }
};

struct AsLambda {
    template <typename Case>
    static auto make()
    {
        return Case::lambda();
    }
};

// Times solves of the case; one more, untimed and counted, gives the
// evaluations, so that counting costs nothing in the timed loop.
template <typename Case, typename Given, typename Solver>
void run(benchmark::State& state)
{
    // Read afresh in every solve, so that the compiler cannot treat the
    // bracket as a constant.
    const volatile Bracket ends = Case::bracket;
    const auto f = Given::template make<Case>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Solver::solve(f, ends.a, ends.b));
    }
    long calls = 0;
    const auto counted = [&calls, f](double x) {
        ++calls;
        return f(x);
    };
    Solver::solve(counted, Case::bracket.a, Case::bracket.b);
    state.counters["evaluations"] = static_cast<double>(calls);
}

BENCHMARK_TEMPLATE(run, CubicCase, AsPointer, WithBiseccion);
BENCHMARK_TEMPLATE(run, CubicCase, AsLambda, WithBiseccion);
BENCHMARK_TEMPLATE(run, SineCase, AsPointer, WithBiseccion);
BENCHMARK_TEMPLATE(run, SineCase, AsLambda, WithBiseccion);
#ifdef BISECCION_BENCH_BOOST
BENCHMARK_TEMPLATE(run, CubicCase, AsPointer, WithBoost);
BENCHMARK_TEMPLATE(run, CubicCase, AsLambda, WithBoost);
BENCHMARK_TEMPLATE(run, SineCase, AsPointer, WithBoost);
BENCHMARK_TEMPLATE(run, SineCase, AsLambda, WithBoost);
#endif

}  // namespace
