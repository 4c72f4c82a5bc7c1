// Many brackets at once: 1,024 fresh brackets, of the program's cubic (at
// an absolute tolerance and at a relative one), of the cubic with its
// constant term per lane, and of sin x - c with c per lane, solved once as a
// loop of single solves given a capturing lambda, and once through
// biseccion_batch in batches of a given number of lanes, with the kernel
// that the library chose (the label; set BISECCION_MAX_ISA to time
// another). The cubic is also given to the batch as a function of one
// value, f(x), and with a constant per lane as f(x, lane), beside their
// block functions. Eight sets of brackets
// take turns, so that no branch predictor learns them. Every row then
// compares its roots, bit for bit, with those of biseccion_bracket on the
// same brackets, and a root that differs fails the row and the run. In a
// file of its own, so that its code does not change how the compiler
// inlines the single solves of biseccion_bench.cpp.

#include "checked.h"
#include "cubic.h"

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Many brackets: their ends, c for the sine, and the root that the single
// solve biseccion_bracket finds in each, which the rows must reproduce.
struct Lanes {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
    std::vector<double> single_root;
};

constexpr std::size_t lanes_per_set = 1024;
constexpr std::size_t sets = 8;

// Brackets of the cubic's root near -1.2486, and of sin x = c on
// [-pi/2, pi/2], each end drawn on its own, with their single solves,
// computed here, outside the timed loops.
template <typename Case>
std::vector<Lanes> fresh_lanes()
{
    // A fixed seed: the same brackets in every run, so that runs compare.
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
    std::mt19937_64 random(Case::sine ? 2 : 1);
    std::uniform_real_distribution<double> below(Case::sine ? -1.55 : -2.5,
                                                 Case::sine ? -1.0 : -1.3);
    std::uniform_real_distribution<double> above(Case::sine ? 1.0 : -1.2, Case::sine ? 1.55 : 2.5);
    std::uniform_real_distribution<double> c(-0.8, 0.8);
    std::uniform_real_distribution<double> constant(0.95, 1.05);
    std::vector<Lanes> all(sets);
    for (Lanes& lanes : all) {
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            lanes.a.push_back(below(random));
            lanes.b.push_back(above(random));
            lanes.c.push_back(Case::sine ? c(random) : Case::per_lane ? constant(random) : 0.0);
        }
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            lanes.single_root.push_back(
                biseccion_bracket(Case::single(lanes, i), lanes.a[i], lanes.b[i], Case::tolerance)
                    .root);
        }
    }
    return all;
}

// The cubic's coefficients and the sines' c, as a caller holds them.
// batch(lanes, first) is the function of a batch call that solves the
// lanes from first on: the call's lane j is the set's lane first + j.
struct CubicFunctions {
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
    static auto values(const Lanes& /*lanes*/, std::size_t /*first*/)
    {
        const Cubic p = coefficients();
        return [p](double x) { return evaluate(p, x); };
    }
};

// The rows read sine, per_lane and tolerance through their Case, where
// cppcheck does not follow them.
struct BatchCubic : CubicFunctions {
    static constexpr bool sine = false;        // cppcheck-suppress unusedStructMember
    static constexpr bool per_lane = false;    // cppcheck-suppress unusedStructMember
    static constexpr double tolerance = 1e-9;  // cppcheck-suppress unusedStructMember
};

// The cubic to twelve significant digits, with a relative tolerance alone.
struct BatchCubicRelative : CubicFunctions {
    static constexpr bool sine = false;      // cppcheck-suppress unusedStructMember
    static constexpr bool per_lane = false;  // cppcheck-suppress unusedStructMember
    // cppcheck-suppress unusedStructMember
    static constexpr biseccion_tolerance tolerance{0.0, 1e-12};
};

// The cubic with lane i's constant term c[i], near 1, read through the
// lane's id: by a block function, and by a function of one value.
struct BatchCubicPerLane {
    static constexpr bool sine = false;        // cppcheck-suppress unusedStructMember
    static constexpr bool per_lane = true;     // cppcheck-suppress unusedStructMember
    static constexpr double tolerance = 1e-9;  // cppcheck-suppress unusedStructMember
    static auto single(const Lanes& lanes, std::size_t i)
    {
        Cubic p = coefficients();
        p.c0 = lanes.c[i];
        return [p](double x) { return evaluate(p, x); };
    }
    static auto batch(const Lanes& lanes, std::size_t first)
    {
        const Cubic p = coefficients();
        const double* c = lanes.c.data() + first;
        return [p, c](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = ((x[j] * p.c3 + p.c2) * x[j] + p.c1) * x[j] + c[lane[j]];
            }
        };
    }
    static auto values(const Lanes& lanes, std::size_t first)
    {
        const Cubic p = coefficients();
        const double* c = lanes.c.data() + first;
        return [p, c](double x, std::size_t lane) {
            return ((x * p.c3 + p.c2) * x + p.c1) * x + c[lane];
        };
    }
};

struct BatchSine {
    static constexpr bool sine = true;
    static constexpr bool per_lane = false;
    static constexpr double tolerance = 1e-9;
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

std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Compares, bit for bit, the roots that a row left for each set it solved
// (the first `turns` sets, all of them after eight turns) with the single
// solves' roots, and fails the row when one differs.
void check_roots(benchmark::State& state, const std::vector<Lanes>& all,
                 const std::vector<std::vector<double>>& roots, std::size_t turns)
{
    const std::size_t solved = std::min(turns, sets);
    std::size_t wrong = 0;
    std::ostringstream first_wrong;
    first_wrong << std::setprecision(17);
    for (std::size_t set = 0; set < solved; ++set) {
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            const double expected = all[set].single_root[i];
            if (bits_of(roots[set][i]) == bits_of(expected)) {
                continue;
            }
            if (wrong++ == 0) {
                first_wrong << "set " << set << ", lane " << i << ": root " << roots[set][i]
                            << ", single solve " << expected;
            }
        }
    }
    if (wrong > 0) {
        fail_row(state, std::to_string(wrong) + " of " + std::to_string(solved * lanes_per_set) +
                            " roots differ from the single solves'; first " + first_wrong.str());
    }
}

// A loop of single solves over a set of brackets.
template <typename Case>
void loop_of_single_solves(benchmark::State& state)
{
    const std::vector<Lanes> all = fresh_lanes<Case>();
    std::vector<std::vector<double>> roots(sets, std::vector<double>(lanes_per_set));
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t set = turn++ % sets;
        const Lanes& lanes = all[set];
        double* root = roots[set].data();
        for (std::size_t i = 0; i < lanes_per_set; ++i) {
            root[i] = biseccion(Case::single(lanes, i), lanes.a[i], lanes.b[i], Case::tolerance);
        }
        benchmark::DoNotOptimize(root);
        benchmark::ClobberMemory();
    }
    state.counters["brackets"] = lanes_per_set;
    check_roots(state, all, roots, turn);
}

// The same brackets through biseccion_batch, state.range(0) lanes at a time,
// given the function that function(lanes, first) makes.
template <typename Case, typename Make>
void batches(benchmark::State& state, Make function)
{
    const std::vector<Lanes> all = fresh_lanes<Case>();
    const auto width = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<double>> roots(sets, std::vector<double>(lanes_per_set));
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t set = turn++ % sets;
        const Lanes& lanes = all[set];
        double* root = roots[set].data();
        for (std::size_t first = 0; first < lanes_per_set; first += width) {
            const std::size_t n = std::min(width, lanes_per_set - first);
            const auto f = function(lanes, first);
            biseccion_batch(f, n, lanes.a.data() + first, lanes.b.data() + first, Case::tolerance,
                            root + first);
        }
        benchmark::DoNotOptimize(root);
        benchmark::ClobberMemory();
    }
    state.counters["brackets"] = lanes_per_set;
    state.SetLabel(biseccion_batch_kernel());
    check_roots(state, all, roots, turn);
}

template <typename Case>
void batch(benchmark::State& state)
{
    batches<Case>(state, Case::batch);
}

// The same, given f as a function of one value.
template <typename Case>
void batch_of_values(benchmark::State& state)
{
    batches<Case>(state, Case::values);
}

BENCHMARK_TEMPLATE(loop_of_single_solves, BatchCubic);
BENCHMARK_TEMPLATE(batch, BatchCubic)->Arg(1024)->Arg(4)->Arg(3)->Arg(2)->Arg(1);
BENCHMARK_TEMPLATE(batch_of_values, BatchCubic)->Arg(1024)->Arg(4);
BENCHMARK_TEMPLATE(loop_of_single_solves, BatchCubicRelative);
BENCHMARK_TEMPLATE(batch, BatchCubicRelative)->Arg(1024)->Arg(4)->Arg(1);
BENCHMARK_TEMPLATE(loop_of_single_solves, BatchCubicPerLane);
BENCHMARK_TEMPLATE(batch, BatchCubicPerLane)->Arg(1024)->Arg(4);
BENCHMARK_TEMPLATE(batch_of_values, BatchCubicPerLane)->Arg(1024)->Arg(4)->Arg(1);
BENCHMARK_TEMPLATE(loop_of_single_solves, BatchSine);
BENCHMARK_TEMPLATE(batch, BatchSine)->Arg(1024)->Arg(4)->Arg(3)->Arg(2)->Arg(1);

}  // namespace
