// Many brackets at once: 1,024 fresh brackets, of the program's cubic and
// of sin x - c with c per lane, solved once as a loop of single solves
// given a capturing lambda, and once through biseccion_batch in batches of
// a given number of lanes, with the kernel that the library chose (the
// label; set BISECCION_MAX_ISA to time another). Eight sets of brackets
// take turns, so that no branch predictor learns them. In a file of its
// own, so that its code does not change how the compiler inlines the
// single solves of biseccion_bench.cpp.

#include "cubic.h"

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

constexpr double tolerance = 1e-9;

// Many brackets: their ends, and c for the sine.
struct Lanes {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
};

constexpr std::size_t lanes_per_set = 1024;
constexpr std::size_t sets = 8;

// Brackets of the cubic's root near -1.2486, and of sin x = c on
// [-pi/2, pi/2], each end drawn on its own.
std::vector<Lanes> fresh_lanes(bool sine_lanes)
{
    std::mt19937_64 random(sine_lanes ? 2 : 1);
    std::uniform_real_distribution<double> below(sine_lanes ? -1.55 : -2.5,
                                                 sine_lanes ? -1.0 : -1.3);
    std::uniform_real_distribution<double> above(sine_lanes ? 1.0 : -1.2, sine_lanes ? 1.55 : 2.5);
    std::uniform_real_distribution<double> c(-0.8, 0.8);
    std::vector<Lanes> all(sets);
    for (Lanes& lanes : all) {
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            lanes.a.push_back(below(random));
            lanes.b.push_back(above(random));
            lanes.c.push_back(sine_lanes ? c(random) : 0.0);
        }
    }
    return all;
}

// The cubic's coefficients and the sines' c, as a caller holds them.
// batch(lanes, first) is the function of a batch call that solves the
// lanes from first on: the call's lane j is the set's lane first + j.
struct BatchCubic {
    static constexpr bool sine = false;
    static auto single(const Lanes& /*lanes*/, std::size_t /*i*/)
    {
        const Cubic p = coefficients();
        return [p](double x) { return evaluate(p, x); };
    }
    static auto batch(const Lanes& /*lanes*/, std::size_t /*first*/)
    {
        const Cubic p = coefficients();
        return [p](const double* x, const std::size_t* /*lane*/, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = evaluate(p, x[j]);
            }
        };
    }
};

struct BatchSine {
    static constexpr bool sine = true;
    static auto single(const Lanes& lanes, std::size_t i)
    {
        const double c = lanes.c[i];
        return [c](double x) { return std::sin(x) - c; };
    }
    static auto batch(const Lanes& lanes, std::size_t first)
    {
        const double* c = lanes.c.data() + first;
        return [c](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = std::sin(x[j]) - c[lane[j]];
            }
        };
    }
};

// A loop of single solves over a set of brackets.
template <typename Case>
void loop_of_single_solves(benchmark::State& state)
{
    const std::vector<Lanes> all = fresh_lanes(Case::sine);
    std::vector<double> root(lanes_per_set);
    std::size_t turn = 0;
    for (auto _ : state) {
        const Lanes& lanes = all[turn++ % sets];
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            root[i] = biseccion(Case::single(lanes, i), lanes.a[i], lanes.b[i], tolerance);
        }
        benchmark::DoNotOptimize(root.data());
        benchmark::ClobberMemory();
    }
    state.counters["brackets"] = lanes_per_set;
}

// The same brackets through biseccion_batch, state.range(0) lanes at a time.
template <typename Case>
void batch(benchmark::State& state)
{
    const std::vector<Lanes> all = fresh_lanes(Case::sine);
    const auto width = static_cast<std::size_t>(state.range(0));
    std::vector<double> root(lanes_per_set);
    std::size_t turn = 0;
    for (auto _ : state) {
        const Lanes& lanes = all[turn++ % sets];
        for (std::size_t first = 0; first < lanes_per_set; first += width) {
            const std::size_t n = std::min(width, lanes_per_set - first);
            const auto f = Case::batch(lanes, first);
            biseccion_batch(f, n, lanes.a.data() + first, lanes.b.data() + first, tolerance,
                            root.data() + first);
        }
        benchmark::DoNotOptimize(root.data());
        benchmark::ClobberMemory();
    }
    state.counters["brackets"] = lanes_per_set;
    state.SetLabel(biseccion_detail::batch_kernel());
}

BENCHMARK_TEMPLATE(loop_of_single_solves, BatchCubic);
BENCHMARK_TEMPLATE(batch, BatchCubic)->Arg(1024)->Arg(4)->Arg(3)->Arg(2)->Arg(1);
BENCHMARK_TEMPLATE(loop_of_single_solves, BatchSine);
BENCHMARK_TEMPLATE(batch, BatchSine)->Arg(1024)->Arg(4)->Arg(3)->Arg(2)->Arg(1);

}  // namespace
