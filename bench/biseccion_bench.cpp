// Times one solve of each of the program's two cases, and reports the
// evaluations of the function per solve. When Boost's headers are found,
// its bisection routine is timed on the same cases, with the same stopping
// width, for comparison.

#include "test_functions.h"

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

constexpr Bracket cubic_bracket{-2.0, 2.0};
constexpr Bracket sine_bracket{3.0, 4.0};

// One untimed, counted solve gives the evaluations; the timed loop calls
// the plain function, so that counting costs nothing there.
template <double (*F)(double)>
void solve(benchmark::State& state, Bracket bracket)
{
    // Read afresh in every solve, so that the compiler cannot treat the
    // bracket as a constant.
    const volatile Bracket ends = bracket;
    for (auto _ : state) {
        benchmark::DoNotOptimize(biseccion(F, ends.a, ends.b, tolerance));
    }
    calls = 0;
    biseccion(counted<F>, bracket.a, bracket.b, tolerance);
    state.counters["evaluations"] = static_cast<double>(calls);
}

void biseccion_pol(benchmark::State& state)
{
    solve<pol>(state, cubic_bracket);
}

void biseccion_sin(benchmark::State& state)
{
    solve<std::sin>(state, sine_bracket);
}
BENCHMARK(biseccion_pol);
BENCHMARK(biseccion_sin);

#ifdef BISECCION_BENCH_BOOST
// The template sees the function's type and can inline it. It evaluates
// both ends and stops when the bracket is narrower than the tolerance.
template <double (*F)(double)>
void solve_with_boost(benchmark::State& state, Bracket bracket)
{
    const auto narrow = [](double a, double b) { return b - a < tolerance; };
    const volatile Bracket ends = bracket;
    for (auto _ : state) {
        benchmark::DoNotOptimize(boost::math::tools::bisect(F, ends.a, ends.b, narrow));
    }
    calls = 0;
    boost::math::tools::bisect(counted<F>, bracket.a, bracket.b, narrow);
    state.counters["evaluations"] = static_cast<double>(calls);
}

void boost_bisect_pol(benchmark::State& state)
{
    solve_with_boost<pol>(state, cubic_bracket);
}

void boost_bisect_sin(benchmark::State& state)
{
    solve_with_boost<std::sin>(state, sine_bracket);
}
BENCHMARK(boost_bisect_pol);
BENCHMARK(boost_bisect_sin);
#endif

}  // namespace
