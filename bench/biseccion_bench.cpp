// Times one solve of each of the program's two cases, and counts the
// evaluations of the function per solve.

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The solver takes a plain function pointer with no context, so the count
// of evaluations lives here.
long evaluations = 0;

template <double (*F)(double)> double counted(double x)
{
    ++evaluations;
    return F(x);
}

double sine(double x) { return std::sin(x); }

template <double (*F)(double)> void solve(benchmark::State& state, double a, double b)
{
    evaluations = 0;
    for (auto _ : state) {
        double lo = a;
        double hi = b;
        // Keep the compiler from treating the bracket as a constant.
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(biseccion(counted<F>, lo, hi, 1e-9));
    }
    state.counters["evaluations"] =
        static_cast<double>(evaluations) / static_cast<double>(state.iterations());
}

void BM_pol(benchmark::State& state) { solve<pol>(state, -2.0, 2.0); }
void BM_sin(benchmark::State& state) { solve<sine>(state, 3.0, 4.0); }

BENCHMARK(BM_pol);
BENCHMARK(BM_sin);

}  // namespace
