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

// The program's two cases. The pointers are constant; the check would also
// have the functions they point to be const, which a function cannot be.
struct Cubic {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static constexpr double (*f)(double) = pol;
    // cppcheck-suppress unusedStructMember ; read by run() through its template parameter
    static constexpr Bracket bracket{-2.0, 2.0};
};

struct Sine {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static constexpr double (*f)(double) = std::sin;
    // cppcheck-suppress unusedStructMember ; read by run() through its template parameter
    static constexpr Bracket bracket{3.0, 4.0};
};

// The solvers under test, each given the function as a template argument.
struct WithBiseccion {
    template <double (*F)(double)>
    static double solve(double a, double b)
    {
        return biseccion(F, a, b, tolerance);
    }
};

#ifdef BISECCION_BENCH_BOOST
// The template is inlined into the caller, where the function pointer is a
// constant, so each evaluation is a direct call; the function itself is not
// inlined. It evaluates both ends and stops when the bracket is narrower
// than the tolerance.
struct WithBoost {
    template <double (*F)(double)>
    static double solve(double a, double b)
    {
        const auto narrow = [](double lo, double hi) { return hi - lo < tolerance; };
        return boost::math::tools::bisect(F, a, b, narrow).first;
    }
};
#endif

// Times solves of the case; one more, untimed and counted, gives the
// evaluations, so that counting costs nothing in the timed loop.
template <typename Case, typename Solver>
void run(benchmark::State& state)
{
    // Read afresh in every solve, so that the compiler cannot treat the
    // bracket as a constant.
    const volatile Bracket ends = Case::bracket;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Solver::template solve<Case::f>(ends.a, ends.b));
    }
    calls = 0;
    Solver::template solve<counted<Case::f>>(Case::bracket.a, Case::bracket.b);
    state.counters["evaluations"] = static_cast<double>(calls);
}

BENCHMARK_TEMPLATE(run, Cubic, WithBiseccion);
BENCHMARK_TEMPLATE(run, Sine, WithBiseccion);
#ifdef BISECCION_BENCH_BOOST
BENCHMARK_TEMPLATE(run, Cubic, WithBoost);
BENCHMARK_TEMPLATE(run, Sine, WithBoost);
#endif

}  // namespace
