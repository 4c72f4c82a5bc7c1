// The batch at 4, 1,024 and 65,536 lanes a call, beside a loop of single
// solves and beside the same method written by hand in AVX2 with f inlined.
//
// Every row solves the same fresh brackets of the cubic
// 5x^3 + 4x^2 - 2x + c with c drawn per lane, at the tolerance 1e-9, in
// calls of n lanes (state.range(0)) over max(n, 1,024) brackets a turn:
//  - a loop of single solves, given a capturing lambda;
//  - biseccion_batch given a plain block f that loops over the m lanes, and
//    given f(x, lane), with the library at the kernel it chose (the label;
//    BISECCION_MAX_ISA caps it);
//  - biseccion_batch given a block f written with AVX2 intrinsics;
//  - the method itself, written with AVX2 intrinsics with the cubic inlined
//    and every column in registers: what the machine can do, and the speed
//    that the batch is measured against.
// The two AVX2 rows are registered only where the processor has AVX2, and
// say so on standard error where it does not. Several sets of brackets take
// turns, so that no branch predictor learns them. Every row compares its
// roots, bit for bit, with those of biseccion_bracket on the same brackets,
// and a root that differs fails the row and the run; the hand-written
// kernel is also checked for the number of calls of f in every lane.

#include "checked.h"
#include "cubic.h"

#include <biseccion_routines.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr double tolerance = 1e-9;

// Brackets of the cubic's root near -1.2486, each end drawn on its own, the
// constant term of each lane's cubic, near 1, and what the single solve
// biseccion_bracket finds in each.
struct Brackets {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
    std::vector<double> single_root;
    std::vector<int> single_calls;
};

// The brackets of the rows of one width: sets of `lanes` brackets each.
struct Workload {
    std::size_t lanes = 0;
    std::vector<Brackets> sets;
};

// The cubic of a lane, its constant term being c.
Cubic lane_cubic(const Cubic& p, double c)
{
    return {p.c3, p.c2, p.c1, c};
}

// The brackets for calls of `width` lanes, made once per process (the
// single solves of 131,072 brackets take a while) and shared by the rows:
// at least 8,192 brackets in all, so that they do not stay in the branch
// predictor.
const Workload& workload(std::size_t width)
{
    static std::map<std::size_t, std::unique_ptr<Workload>> made;
    std::unique_ptr<Workload>& slot = made[width];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Workload>();
    Workload& w = *slot;
    w.lanes = std::max<std::size_t>(width, 1024);
    w.sets.resize(std::max<std::size_t>(2, 8192 / w.lanes));
    // A fixed seed: the same brackets in every run, so that runs compare.
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp)
    std::mt19937_64 random(width);
    std::uniform_real_distribution<double> below(-2.5, -1.3);
    std::uniform_real_distribution<double> above(-1.2, 2.5);
    std::uniform_real_distribution<double> constant(0.95, 1.05);
    const Cubic p = coefficients();
    for (Brackets& set : w.sets) {
        for (std::size_t i = 0; i < w.lanes; ++i) {
            set.a.push_back(below(random));
            set.b.push_back(above(random));
            set.c.push_back(constant(random));
            const Cubic q = lane_cubic(p, set.c.back());
            const biseccion_result r = biseccion_bracket([q](double x) { return evaluate(q, x); },
                                                         set.a.back(), set.b.back(), tolerance);
            set.single_root.push_back(r.root);
            set.single_calls.push_back(r.evaluations);
        }
    }
    return w;
}

std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Compares, bit for bit, the roots that a row left in each set it solved
// (the first `turns` sets) with the single solves', and fails the row when
// one differs.
void check_roots(benchmark::State& state, const Workload& w,
                 const std::vector<std::vector<double>>& roots, std::size_t turns)
{
    const std::size_t solved = std::min(turns, w.sets.size());
    std::size_t wrong = 0;
    std::ostringstream first_wrong;
    first_wrong << std::setprecision(17);
    for (std::size_t set = 0; set < solved; ++set) {
        for (std::size_t i = 0; i < w.lanes; ++i) {
            const double expected = w.sets[set].single_root[i];
            if (bits_of(roots[set][i]) != bits_of(expected) && wrong++ == 0) {
                first_wrong << "set " << set << ", lane " << i << ": root " << roots[set][i]
                            << ", single solve " << expected;
            }
        }
    }
    if (wrong > 0) {
        fail_row(state, std::to_string(wrong) + " of " + std::to_string(solved * w.lanes) +
                            " roots differ from the single solves'; first " + first_wrong.str());
    }
}

// A row: each turn solves the next set, in calls solve(p, set, first, n,
// root) of n = state.range(0) lanes from `first` on (fewer in the last
// call), p holding the cubic's other coefficients, read at run time.
template <typename Solve>
void row(benchmark::State& state, Solve solve)
{
    const auto width = static_cast<std::size_t>(state.range(0));
    const Workload& w = workload(width);
    const Cubic p = coefficients();
    std::vector<std::vector<double>> roots(w.sets.size(), std::vector<double>(w.lanes));
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t set = turn++ % w.sets.size();
        double* root = roots[set].data();
        for (std::size_t first = 0; first < w.lanes; first += width) {
            solve(p, w.sets[set], first, std::min(width, w.lanes - first), root + first);
        }
        benchmark::DoNotOptimize(root);
        benchmark::ClobberMemory();
    }
    state.counters["brackets"] = static_cast<double>(w.lanes);
    check_roots(state, w, roots, turn);
}

void loop_of_single_solves(benchmark::State& state)
{
    row(state,
        [](const Cubic& p, const Brackets& set, std::size_t first, std::size_t n, double* root) {
            for (std::size_t i = first; i < first + n; ++i) {
                const Cubic q = lane_cubic(p, set.c[i]);
                root[i - first] = biseccion([q](double x) { return evaluate(q, x); }, set.a[i],
                                            set.b[i], tolerance);
            }
        });
}

// The block f of the guide: a plain loop over the m lanes, each lane's
// constant read through its id.
void batch_of_plain_f(benchmark::State& state)
{
    row(state,
        [](const Cubic& p, const Brackets& set, std::size_t first, std::size_t n, double* root) {
            const double* c = set.c.data() + first;
            biseccion_batch(
                [p, c](const double* x, const std::size_t* lane, std::size_t m, double* y) {
                    for (std::size_t j = 0; j < m; ++j) {
                        y[j] = ((x[j] * p.c3 + p.c2) * x[j] + p.c1) * x[j] + c[lane[j]];
                    }
                },
                n, set.a.data() + first, set.b.data() + first, tolerance, root);
        });
    state.SetLabel(biseccion_batch_kernel());
}

// The same f as a function of one value and its lane.
void batch_of_values(benchmark::State& state)
{
    row(state,
        [](const Cubic& p, const Brackets& set, std::size_t first, std::size_t n, double* root) {
            const double* c = set.c.data() + first;
            biseccion_batch(
                [p, c](double x, std::size_t lane) {
                    return ((x * p.c3 + p.c2) * x + p.c1) * x + c[lane];
                },
                n, set.a.data() + first, set.b.data() + first, tolerance, root);
        });
    state.SetLabel(biseccion_batch_kernel());
}

#if defined(__x86_64__)

// Each multiplication and addition of the AVX2 code below is rounded on its
// own, as in evaluate, whatever flags the build adds: the target compiles
// with -fno-fast-math -ffp-contract=off after them, so that no compiler
// fuses or reorders them, also where -march=native offers FMA.

// The cubic's coefficients but the constant term, in every lane.
struct Coefficients4 {
    __m256d c3;
    __m256d c2;
    __m256d c1;
};

__attribute__((target("avx2"))) Coefficients4 broadcast(const Cubic& p)
{
    return {_mm256_set1_pd(p.c3), _mm256_set1_pd(p.c2), _mm256_set1_pd(p.c1)};
}

// The cubic at four points, with their lanes' constant terms c, in the
// order of evaluate's operations.
__attribute__((target("avx2"))) inline __m256d cubic4(const Coefficients4& p, __m256d x, __m256d c)
{
    const __m256d inner = _mm256_add_pd(_mm256_mul_pd(x, p.c3), p.c2);
    const __m256d middle = _mm256_add_pd(_mm256_mul_pd(inner, x), p.c1);
    return _mm256_add_pd(_mm256_mul_pd(middle, x), c);
}

// A block f written by hand: four lanes at a time over the padded arrays.
// Where a group's four lanes are consecutive, as the solver's increasing
// order makes most groups until many lanes have ended, their constants are
// loaded as one vector; elsewhere each is gathered through its id, and so
// in the last group of a call that ends within it, whose padding may hold
// any lanes. x and y are aligned to 32 bytes; lane need not be.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): f's block call, after the constants
__attribute__((target("avx2"))) void cubic_block_avx2(const Cubic& p, const double* c,
                                                      const double* x, const void* lane,
                                                      std::size_t m, double* y)
{
    const Coefficients4 q = broadcast(p);
    const auto* ids = static_cast<const std::size_t*>(lane);
    for (std::size_t j = 0; j < m; j += 4) {
        const std::size_t first = ids[j];
        const __m256d constant =
            j + 4 <= m && ids[j + 3] == first + 3
                ? _mm256_loadu_pd(c + first)
                : _mm256_i64gather_pd(
                      c, _mm256_loadu_si256(static_cast<const __m256i*>(lane) + j / 4), 8);
        _mm256_store_pd(y + j, cubic4(q, _mm256_load_pd(x + j), constant));
    }
    _mm256_zeroupper();
}

void batch_of_avx2_f(benchmark::State& state)
{
    row(state,
        [](const Cubic& p, const Brackets& set, std::size_t first, std::size_t n, double* root) {
            const double* c = set.c.data() + first;
            biseccion_batch([p, c](const double* x, const std::size_t* lane, std::size_t m,
                                   double* y) { cubic_block_avx2(p, c, x, lane, m, y); },
                            n, set.a.data() + first, set.b.data() + first, tolerance, root);
        });
    state.SetLabel(biseccion_batch_kernel());
}

// Whether each lane of v is v >= 0, the non-negative class, as a full mask.
__attribute__((target("avx2"))) inline __m256d non_negative(__m256d v)
{
    return _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GE_OQ);
}

// The columns of the kernel's lanes: their ends, their cubics' constant
// terms, and where their roots and (when counted) their calls of f go.
struct Columns {
    const double* a;
    const double* b;
    const double* c;
    double* root;
    int* calls;
};

// Four lanes of the kernel, in registers: the bracket, the constant term,
// the class of f(a), which lanes still run, the last midpoint and the
// passes made.
struct Group {
    __m256d lower;
    __m256d upper;
    __m256d constant;
    __m256d left;
    __m256d running;
    __m256d last;
    __m256i passes;
};

// Four lanes from k on, after their call of f at a.
__attribute__((target("avx2"), always_inline)) inline Group
start(const Coefficients4& p, const Columns& lanes, std::size_t k)
{
    Group g{};
    g.lower = _mm256_loadu_pd(lanes.a + k);
    g.upper = _mm256_loadu_pd(lanes.b + k);
    g.constant = _mm256_loadu_pd(lanes.c + k);
    g.left = non_negative(cubic4(p, g.lower, g.constant));
    g.running = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    g.last = g.lower;
    g.passes = _mm256_setzero_si256();
    return g;
}

// A pass of biseccion's method over four lanes: m = (b - a) * 0.5 + a,
// f(m), b onto m where f(m)'s class differs from f(a)'s and a onto it
// otherwise; a lane runs on while b - a >= the tolerance, and a lane that
// has stopped keeps its ends and its last midpoint. Returns the lanes that
// run on, as bits.
template <bool Count>
__attribute__((target("avx2"), always_inline)) inline int pass(const Coefficients4& p, Group& g)
{
    const __m256d m =
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(g.upper, g.lower), _mm256_set1_pd(0.5)), g.lower);
    const __m256d other = _mm256_xor_pd(non_negative(cubic4(p, m, g.constant)), g.left);
    g.upper = _mm256_blendv_pd(g.upper, m, _mm256_and_pd(other, g.running));
    g.lower = _mm256_blendv_pd(g.lower, m, _mm256_andnot_pd(other, g.running));
    g.last = _mm256_blendv_pd(g.last, m, g.running);
    if (Count) {
        g.passes = _mm256_sub_epi64(g.passes, _mm256_castpd_si256(g.running));
    }
    const __m256d wide =
        _mm256_cmp_pd(_mm256_sub_pd(g.upper, g.lower), _mm256_set1_pd(tolerance), _CMP_GE_OQ);
    g.running = _mm256_and_pd(g.running, wide);
    return _mm256_movemask_pd(g.running);
}

// Stores four lanes' roots from k on, and with Count their calls of f.
template <bool Count>
__attribute__((target("avx2"), always_inline)) inline void
finish(const Group& g, const Columns& lanes, std::size_t k)
{
    _mm256_storeu_pd(lanes.root + k, g.last);
    if (Count) {
        std::array<std::int64_t, 4> passes{};
        _mm256_storeu_si256(static_cast<__m256i*>(static_cast<void*>(passes.data())), g.passes);
        for (std::size_t j = 0; j < 4; ++j) {
            lanes.calls[k + j] = 1 + static_cast<int>(passes.at(j));
        }
    }
}

// Sixteen lanes from k on, as four groups in flight at once, so that the
// passes of one overlap the latency of the others'. Four ran fastest of
// one to eight groups, at 3.0 times one group's speed on 1,024 lanes,
// though their columns do not all fit in the registers.
template <bool Count>
__attribute__((target("avx2"))) void solve16(const Coefficients4& p, const Columns& lanes,
                                             std::size_t k)
{
    Group g0 = start(p, lanes, k);
    Group g1 = start(p, lanes, k + 4);
    Group g2 = start(p, lanes, k + 8);
    Group g3 = start(p, lanes, k + 12);
    int running = 0;
    do {
        running = pass<Count>(p, g0);
        running |= pass<Count>(p, g1);
        running |= pass<Count>(p, g2);
        running |= pass<Count>(p, g3);
    } while (running != 0);
    finish<Count>(g0, lanes, k);
    finish<Count>(g1, lanes, k + 4);
    finish<Count>(g2, lanes, k + 8);
    finish<Count>(g3, lanes, k + 12);
}

// Four lanes from k on.
template <bool Count>
__attribute__((target("avx2"))) void solve4(const Coefficients4& p, const Columns& lanes,
                                            std::size_t k)
{
    Group g = start(p, lanes, k);
    while (pass<Count>(p, g) != 0) {
    }
    finish<Count>(g, lanes, k);
}

// The method written by hand in AVX2, with the cubic inlined, on n lanes:
// sixteen at a time, then four, then a last partial group padded with
// copies of the last lane. That is biseccion's method for finite brackets
// far wider than the tolerance, where no midpoint rounds onto an end, as in
// these rows; the checks against the single solves would catch any other.
template <bool Count>
__attribute__((target("avx2"))) void kernel_avx2(const Cubic& p, std::size_t n,
                                                 const Columns& lanes)
{
    const Coefficients4 q = broadcast(p);
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        solve16<Count>(q, lanes, k);
    }
    for (; k + 4 <= n; k += 4) {
        solve4<Count>(q, lanes, k);
    }
    if (k < n) {
        std::array<double, 4> a{};
        std::array<double, 4> b{};
        std::array<double, 4> c{};
        std::array<double, 4> root{};
        std::array<int, 4> calls{};
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t from = std::min(k + j, n - 1);
            a.at(j) = lanes.a[from];
            b.at(j) = lanes.b[from];
            c.at(j) = lanes.c[from];
        }
        solve4<Count>(q, {a.data(), b.data(), c.data(), root.data(), calls.data()}, 0);
        for (std::size_t j = 0; k + j < n; ++j) {
            lanes.root[k + j] = root.at(j);
            if (Count) {
                lanes.calls[k + j] = calls.at(j);
            }
        }
    }
}

// Every set through the kernel once more, in calls of `width` lanes as
// timed, counting the calls of f, against the single solves' roots and
// calls.
void check_kernel_calls(benchmark::State& state, std::size_t width)
{
    const Workload& w = workload(width);
    const Cubic p = coefficients();
    std::vector<double> root(w.lanes);
    std::vector<int> calls(w.lanes);
    for (std::size_t set = 0; set < w.sets.size(); ++set) {
        const Brackets& s = w.sets[set];
        for (std::size_t first = 0; first < w.lanes; first += width) {
            kernel_avx2<true>(p, std::min(width, w.lanes - first),
                              {s.a.data() + first, s.b.data() + first, s.c.data() + first,
                               root.data() + first, calls.data() + first});
        }
        for (std::size_t i = 0; i < w.lanes; ++i) {
            if (calls[i] != s.single_calls[i] || bits_of(root[i]) != bits_of(s.single_root[i])) {
                std::ostringstream what;
                what << std::setprecision(17) << "set " << set << ", lane " << i << ": root "
                     << root[i] << " after " << calls[i] << " calls, the single solve "
                     << s.single_root[i] << " after " << s.single_calls[i];
                fail_row(state, what.str());
                return;
            }
        }
    }
}

void hand_written_avx2(benchmark::State& state)
{
    row(state,
        [](const Cubic& p, const Brackets& set, std::size_t first, std::size_t n, double* root) {
            kernel_avx2<false>(
                p, n,
                {set.a.data() + first, set.b.data() + first, set.c.data() + first, root, nullptr});
        });
    if (!state.error_occurred()) {
        check_kernel_calls(state, static_cast<std::size_t>(state.range(0)));
    }
}

#endif

// Whether the processor runs AVX2 code; says on standard error which rows
// are skipped where it does not.
bool runs_avx2()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return true;
    }
#endif
    std::cerr << "biseccion_bench: this processor has no AVX2; the rows lanes_batch_of_avx2_f "
                 "and lanes_hand_written_avx2 are skipped\n";
    return false;
}

// A row registered, with its sizes of calls.
benchmark::internal::Benchmark* sized(benchmark::internal::Benchmark* row)
{
    return row->Arg(4)->Arg(1024)->Arg(65536)->Unit(benchmark::kMicrosecond);
}

// The rows, in the order the tables show them, registered before main as
// BENCHMARK does. Interleave them with
// --benchmark_enable_random_interleaving=true and repetitions.
// NOLINTBEGIN(cert-err58-cpp)
const bool avx2 = runs_avx2();
[[maybe_unused]] const benchmark::internal::Benchmark* const loop_row =
    sized(benchmark::RegisterBenchmark("lanes_loop_of_single_solves", loop_of_single_solves));
[[maybe_unused]] const benchmark::internal::Benchmark* const plain_row =
    sized(benchmark::RegisterBenchmark("lanes_batch_of_plain_f", batch_of_plain_f));
[[maybe_unused]] const benchmark::internal::Benchmark* const values_row =
    sized(benchmark::RegisterBenchmark("lanes_batch_of_values", batch_of_values));
#if defined(__x86_64__)
[[maybe_unused]] const benchmark::internal::Benchmark* const avx2_f_row =
    avx2 ? sized(benchmark::RegisterBenchmark("lanes_batch_of_avx2_f", batch_of_avx2_f)) : nullptr;
[[maybe_unused]] const benchmark::internal::Benchmark* const kernel_row =
    avx2 ? sized(benchmark::RegisterBenchmark("lanes_hand_written_avx2", hand_written_avx2))
         : nullptr;
#endif
// NOLINTEND(cert-err58-cpp)

}  // namespace
