// biseccion_batch: every lane is the single solve of biseccion_bracket given
// that lane's function, calls included, whatever the mix of lanes in the
// batch, its size and its tolerance. ctest runs these tests once with each
// kernel the library has (BISECCION_MAX_ISA).

#include "solve_record.h"
#include "test_functions.h"

#include <biseccion_routines.h>

#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#elif defined(__arm__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

double double_from_bits(std::uint64_t bits)
{
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The points a plain function was called at: it has no other place.
Calls& recorded_points()
{
    static Calls points;
    return points;
}

double recorded_identity(double x)
{
    recorded_points().push_back(bits_of(x));
    return x;
}

// A lane: its bracket, and its function, a shape with a parameter c.
enum class Shape { cubic, sine, cube, identity, constant, signed_zeros, nan_above, falling };

struct Lane {
    double a;
    double b;
    Shape shape;
    double c;
};

double value(const Lane& lane, double x)
{
    switch (lane.shape) {
    case Shape::cubic:
        return pol(x);
    case Shape::sine:
        return std::sin(x) - lane.c;
    case Shape::cube:
        return x * x * x - lane.c;
    case Shape::identity:
        return x - lane.c;
    case Shape::constant:
        return 1.0;
    case Shape::signed_zeros:
        // -0 is non-negative, the negative subnormal is not.
        return x >= lane.c ? -0.0 : -tiniest;
    case Shape::nan_above:
        return x >= lane.c
                   ? not_a_number
                   : inf;  // NOLINT(bugprone-narrowing-conversions,cppcoreguidelines-narrowing-conversions)
    case Shape::falling:
        return lane.c - x;
    }
    return 0.0;
}

template <class Tolerance>
Solve single_solve(const Lane& lane, Tolerance tolerance)
{
    Solve s{};
    s.result = biseccion_bracket(
        [&](double x) {
            s.calls.push_back(bits_of(x));
            return value(lane, x);
        },
        lane.a, lane.b, tolerance);
    s.root = s.result.root;
    return s;
}

bool aligned(const void* p)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    return reinterpret_cast<std::uintptr_t>(p) % 32 == 0;
}

// The batch's f: records each lane's calls, and checks what the contract
// promises about every call: m running lanes below n, in increasing order
// (so each at most once), arrays aligned and padded. A lane that does not
// end throws at the call limit. It reads the padding of x and lane, and
// writes NaN into y's, which the solver must ignore.
// NOLINTBEGIN(misc-non-private-member-variables-in-classes)
struct Recorder {
    const std::vector<Lane>* lanes;
    std::vector<Calls>* calls;
    std::vector<std::string>* faults;
    int* call_count;
    // NOLINTEND(misc-non-private-member-variables-in-classes)

    void operator()(const double* x, const std::size_t* lane, std::size_t m, double* y) const
    {
        const std::size_t n = lanes->size();
        ++*call_count;
        if (!aligned(x) || !aligned(y) || m == 0 || m > n) {
            faults->push_back("a call with unaligned arrays or m = " + std::to_string(m));
            return;
        }
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t i = lane[j];
            if (i >= n || (j > 0 && i <= lane[j - 1])) {
                faults->push_back("lane " + std::to_string(i) +
                                  " out of range, or not above the lane before it");
                return;
            }
            (*calls)[i].push_back(bits_of(x[j]));
            if ((*calls)[i].size() > static_cast<std::size_t>(call_limit)) {
                throw TooManyCalls();
            }
            y[j] = value((*lanes)[i], x[j]);
        }
        for (std::size_t j = m; j % 4 != 0; ++j) {
            if (lane[j] >= n || std::isinf(x[j] * 0.0)) {
                faults->push_back("padding that does not hold a lane below n and a number");
            }
            y[j] = not_a_number;
        }
    }
};

struct BatchSolves {
    std::vector<Solve> solves;
    std::vector<std::string> faults;
    int calls_of_f = 0;
};

// The lanes' ends, as the batch takes them: a column of each.
std::pair<std::vector<double>, std::vector<double>> ends_of(const std::vector<Lane>& lanes)
{
    std::pair<std::vector<double>, std::vector<double>> ends;
    for (const Lane& lane : lanes) {
        ends.first.push_back(lane.a);
        ends.second.push_back(lane.b);
    }
    return ends;
}

// The lanes through the batch, with the Recorder as f; without results
// asked for, each solve's result is left as it was made, zero.
template <class Tolerance>
BatchSolves batch_solve(const std::vector<Lane>& lanes, Tolerance tolerance,
                        bool with_results = true)
{
    const std::size_t n = lanes.size();
    const auto [a, b] = ends_of(lanes);
    std::vector<double> root(n, 7.0);
    std::vector<biseccion_result> result(n);
    std::vector<Calls> lane_calls(n);
    BatchSolves out;
    biseccion_batch(Recorder{&lanes, &lane_calls, &out.faults, &out.calls_of_f}, n, a.data(),
                    b.data(), tolerance, root.data(), with_results ? result.data() : nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        out.solves.push_back({result[i], root[i], lane_calls[i]});
    }
    return out;
}

// Every lane against its single solve.
template <class Tolerance>
void expect_single_solves(const std::vector<Lane>& lanes, Tolerance tolerance)
{
    const BatchSolves batch = batch_solve(lanes, tolerance);
    EXPECT_EQ(batch.faults, std::vector<std::string>{});
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const Solve expected = single_solve(lanes[i], tolerance);
        ASSERT_EQ(describe(batch.solves[i]), describe(expected))
            << "lane " << i << " of " << lanes.size() << ", [" << lanes[i].a << ", " << lanes[i].b
            << "], shape " << static_cast<int>(lanes[i].shape) << ", c " << lanes[i].c;
    }
}

constexpr double u = 0x1p-52;

// Ends of every kind: both methods, the demonstration's brackets, overflowing
// widths, subnormal brackets, signed zeros, neighbours, equal and reversed
// ends, infinite and NaN ends.
std::vector<Lane> edge_lanes()
{
    const std::vector<std::pair<double, double>> ends = {
        {-2.0, 2.0},
        {3.0, 4.0},
        {-1.0, 1.0},
        {0.0, 1.0},
        {-0.0, 1.0},
        {-1.0, -0.0},
        {-0.0, 0.0},
        {1.0, 2.0},
        {-largest, largest},
        {-largest, largest / 2},
        {largest / 4, largest},
        {-largest, -largest / 2},
        {tiniest, 4 * tiniest},
        {tiniest, 1.0},
        {-3 * tiniest, 5 * tiniest},
        {0.0, tiniest},
        {1.0, 1.0 + u},
        {1.0 + u, 1.0 + 2 * u},
        {1.0, 1.0 + 2 * u},
        {1.0, 1.0},
        {1.0, -1.0},
        {-inf, 1.0},
        {0.0, inf},
        {-inf, inf},
        {not_a_number, 1.0},
        {-not_a_number, 1.0},
        {0.0, not_a_number},
        {1e-300, 1e300},
        {-3.0, -1e-310},
        {0x1p-1000, 0.7},
        {0x1p-1000, 0.3},
    };
    const std::vector<std::pair<Shape, double>> functions = {
        {Shape::cubic, 0.0},        {Shape::sine, 0.25},    {Shape::cube, 0.5},
        {Shape::identity, 1e-100},  {Shape::constant, 0.0}, {Shape::signed_zeros, 0.0},
        {Shape::nan_above, 1e-200}, {Shape::falling, -1.5}, {Shape::falling, 0.0},
        {Shape::falling, 1.2},
    };
    std::vector<Lane> lanes;
    for (const auto& e : ends) {
        for (const auto& f : functions) {
            // cppcheck-suppress useStlAlgorithm ; a table of every pairing reads plainer
            lanes.push_back({e.first, e.second, f.first, f.second});
        }
    }
    return lanes;
}

// Fresh brackets of x^3 = k: widths from 1e-6 to 1e6 around the root, and
// k of both signs.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::vector<Lane> fresh_lanes(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> root(-100.0, 100.0);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::vector<Lane> lanes;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = root(random);
        const double width = std::pow(10.0, exponent(random));
        const double below = width * share(random);
        lanes.push_back({r - below, r - below + width, Shape::cube, r * r * r});
    }
    return lanes;
}

class BatchTolerance : public testing::TestWithParam<double> {};

TEST_P(BatchTolerance, EveryEdgeLaneIsItsSingleSolve)
{
    expect_single_solves(edge_lanes(), GetParam());
}

TEST_P(BatchTolerance, FreshBracketsAreTheirSingleSolves)
{
    expect_single_solves(fresh_lanes(300, 1), GetParam());
}

// Halving (with widths that do and do not fall under it), the order of the
// doubles (0, negative, -0, the smallest subnormal), and one pass (NaN).
INSTANTIATE_TEST_SUITE_P(Biseccion, BatchTolerance,
                         testing::Values(1e-9, 1e-300, 0x1.8p-54, 1.0, 0.0, -1.0, -0.0, tiniest,
                                         inf, -inf, not_a_number));

// Two-part tolerances: lanes of both methods, bounds of one sign and across
// 0, a negative absolute, infinite parts and the invalid forms. Widths equal
// to their bounds run another pass: {0, 0.5} halving [1, 2], where 1.2 - x
// moves b onto 1.5, and {-1, 1} by places, where a moves onto 1.5. With
// relative > 0, no solve makes more than 65 calls.
class BatchTwoPartTolerance : public testing::TestWithParam<biseccion_tolerance> {};

TEST_P(BatchTwoPartTolerance, EveryLaneIsItsSingleSolve)
{
    std::vector<Lane> lanes = edge_lanes();
    const std::vector<Lane> fresh = fresh_lanes(300, 4);
    lanes.insert(lanes.end(), fresh.begin(), fresh.end());
    expect_single_solves(lanes, GetParam());
    if (GetParam().relative > 0.0) {
        for (const Lane& lane : lanes) {
            EXPECT_LE(single_solve(lane, GetParam()).result.evaluations, 65)
                << "[" << lane.a << ", " << lane.b << "]";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Biseccion, BatchTwoPartTolerance,
    testing::Values(biseccion_tolerance{1e-9, 1e-12}, biseccion_tolerance{0.0, 0x1p-50},
                    biseccion_tolerance{1e-300, 1e-10}, biseccion_tolerance{-1e-3, 1e-6},
                    biseccion_tolerance{0.0, 0.5}, biseccion_tolerance{0.0, 1.0},
                    biseccion_tolerance{-1.0, 1.0}, biseccion_tolerance{inf, 1e-12},
                    biseccion_tolerance{-inf, 1e-12}, biseccion_tolerance{0.0, inf},
                    biseccion_tolerance{1e-9, -0.0}, biseccion_tolerance{not_a_number, 1e-12},
                    biseccion_tolerance{1e-9, -1e-12}, biseccion_tolerance{1e-9, not_a_number}));

// Sizes around the vector widths, the 16 lanes whose columns stay on the
// stack and the chunk of 256 lanes solved at a time, with lanes of every
// kind.
TEST(Batch, EverySizeGivesEachLaneItsSingleSolve)
{
    const std::vector<Lane> edges = edge_lanes();
    for (const std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 255, 256, 257, 1025, 2100}) {
        for (const double tolerance : {1e-9, 0.0}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", tolerance " + std::to_string(tolerance));
            std::vector<Lane> lanes = fresh_lanes(n, static_cast<unsigned>(n));
            for (std::size_t i = 0; i < n; i += 3) {
                lanes[i] = edges[(i * 7) % edges.size()];
            }
            expect_single_solves(lanes, tolerance);
        }
    }
}

// Every lane's calls and root against its single solve's, without results.
void expect_single_roots(const std::vector<Lane>& lanes, double tolerance)
{
    const BatchSolves batch = batch_solve(lanes, tolerance, false);
    EXPECT_EQ(batch.faults, std::vector<std::string>{});
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const Solve expected = single_solve(lanes[i], tolerance);
        ASSERT_EQ(bits_of(batch.solves[i].root), bits_of(expected.root)) << "lane " << i;
        ASSERT_EQ(batch.solves[i].calls, expected.calls) << "lane " << i;
    }
}

// Lanes of each kind (halving, in the order of the doubles, ending on a
// and on b, and one pass, of equal ends or a NaN end) in every slot around the edges between
// chunks of 256 lanes, among fresh brackets: each call holds its lanes in
// increasing order (the Recorder checks), and each lane is its single
// solve, its root alone when no results are asked for.
TEST(Batch, LaneKindsAtChunkEdgesAreTheirSingleSolves)
{
    const std::vector<Lane> kinds = {
        {1.0, 2.0, Shape::cube, 2.0},
        {1e10, 1e10 + 4096.0, Shape::identity, 1e10 + 1000.0},
        {1e10, 1e10 + 4096.0, Shape::identity, 1e10 + 1000.000001},
        {1.0, 1.0, Shape::identity, 0.0},
        {-1.0, not_a_number, Shape::falling, 0.0},
    };
    for (std::size_t shift = 0; shift < kinds.size(); ++shift) {
        std::vector<Lane> lanes = fresh_lanes(2051, static_cast<unsigned>(shift));
        for (const std::size_t edge : {256, 1024, 2048}) {
            for (std::size_t i = edge - 3; i < edge + 3; ++i) {
                lanes[i] = kinds[(i + shift) % kinds.size()];
            }
        }
        SCOPED_TRACE("shift " + std::to_string(shift));
        expect_single_solves(lanes, 1e-9);
        expect_single_roots(lanes, 1e-9);
    }
}

// Brackets on both sides of the least magnitude whose spacing reaches the
// tolerance, where the order of the doubles begins: [m, 4m] and [-4m, -m]
// take it, [0.75m, 4m] and [-4m, -0.75m] halve. Each sits in every slot of
// a group whose other lanes halve, so that a group is taken for halving
// whole only when all four do.
TEST(Batch, BracketsWhereTheOrderOfTheDoublesBeginsAreTheirSingleSolves)
{
    // A tolerance, and the least magnitude m from which it takes that order.
    const std::vector<std::pair<double, double>> edges = {
        {0x1p-52, 1.0},           {std::nextafter(0x1p-52, 1.0), 2.0},
        {0x1.8p-54, 0.5},         {1e-9, 0x1p23},
        {4 * tiniest, 0x1p-1020},
    };
    for (const auto& [tolerance, m] : edges) {
        const std::vector<Lane> kinds = {
            {m, 4 * m, Shape::identity, 2 * m},
            {-4 * m, -m, Shape::identity, -2 * m},
            {0.75 * m, 4 * m, Shape::identity, 2 * m},
            {-4 * m, -0.75 * m, Shape::identity, -2 * m},
        };
        std::vector<Lane> lanes;
        for (const Lane& kind : kinds) {
            for (std::size_t slot = 0; slot < 4; ++slot) {
                for (std::size_t i = 0; i < 4; ++i) {
                    lanes.push_back(i == slot ? kind : Lane{-1.0, 2.0, Shape::cube, 2.0});
                }
            }
        }
        SCOPED_TRACE("tolerance " + std::to_string(tolerance));
        expect_single_solves(lanes, tolerance);
    }
}

// The same edge at every exponent: for each power of two t = 2^e that is a
// spacing of the doubles, m = 2^(e + 52) is the least magnitude whose
// spacing reaches t, and the driver's threshold, worked out in closed
// form, must send [m, 4m] by places and [0.75m, 4m] to halving exactly as
// the single solve's comparison of spacings does: at t, and at the doubles
// on either side of it. Each bracket leads a group of halving lanes, which
// the vector code takes whole only when all four halve.
TEST(Batch, TheOrderOfTheDoublesBeginsWhereTheSingleSolvesAtEveryExponent)
{
    for (int e = -1074; e <= 969; ++e) {
        const double t = std::ldexp(1.0, e);
        const double m = std::ldexp(1.0, e + 52);
        std::vector<Lane> lanes;
        for (const Lane& kind :
             {Lane{m, 4 * m, Shape::identity, 2 * m}, Lane{-4 * m, -m, Shape::identity, -2 * m},
              Lane{0.75 * m, 4 * m, Shape::identity, 2 * m},
              Lane{-4 * m, -0.75 * m, Shape::identity, -2 * m}}) {
            lanes.push_back(kind);
            lanes.insert(lanes.end(), 3, Lane{-1.0, 2.0, Shape::cube, 2.0});
        }
        for (const double tolerance : {std::nextafter(t, 0.0), t, std::nextafter(t, inf)}) {
            SCOPED_TRACE("exponent " + std::to_string(e) + ", tolerance " +
                         std::to_string(tolerance));
            expect_single_solves(lanes, tolerance);
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

// The points a function of one value was called at for a lane hold the
// single solve's calls in order, and besides them only points in the
// padding, which are 0 or lie within the lane's bracket.
void expect_calls_among(const Calls& points, const Solve& expected, const Lane& lane)
{
    std::size_t next = 0;
    for (const std::uint64_t point : points) {
        if (next < expected.calls.size() && point == expected.calls[next]) {
            ++next;
            continue;
        }
        const double x = double_from_bits(point);
        EXPECT_TRUE(point == 0 || (x >= lane.a && x <= lane.b))
            << "called at " << x << " in the padding of [" << lane.a << ", " << lane.b << "]";
    }
    EXPECT_EQ(next, expected.calls.size()) << "[" << lane.a << ", " << lane.b << "]";
}

// f as a function of one value, f(x, lane) or f(x), with sizes below 4,
// around a group and past a chunk: every lane gets its single solve's
// result, and f(x, lane) records each lane's points.
template <class Tolerance>
void expect_value_batches(std::vector<Lane> lanes, Tolerance tolerance)
{
    const std::size_t n = lanes.size();
    const auto [a, b] = ends_of(lanes);
    std::vector<Calls> points(n);
    std::vector<double> root(n, 7.0);
    std::vector<biseccion_result> result(n);
    biseccion_batch(
        [&](double x, std::size_t lane) {
            points.at(lane).push_back(bits_of(x));
            return value(lanes[lane], x);
        },
        n, a.data(), b.data(), tolerance, root.data(), result.data());
    for (std::size_t i = 0; i < n; ++i) {
        const Solve expected = single_solve(lanes[i], tolerance);
        ASSERT_EQ(describe({result[i], root[i], {}}),
                  describe({expected.result, expected.root, {}}))
            << "f(x, lane), lane " << i << " of " << n;
        expect_calls_among(points[i], expected, lanes[i]);
    }

    // One function for every lane, as f(x).
    for (Lane& lane : lanes) {
        lane.shape = Shape::cube;
        lane.c = 2.0;
    }
    biseccion_batch([](double x) { return x * x * x - 2.0; }, n, a.data(), b.data(), tolerance,
                    root.data(), result.data());
    for (std::size_t i = 0; i < n; ++i) {
        const Solve expected = single_solve(lanes[i], tolerance);
        ASSERT_EQ(describe({result[i], root[i], {}}),
                  describe({expected.result, expected.root, {}}))
            << "f(x), lane " << i << " of " << n;
    }
}

TEST(Batch, AFunctionOfOneValueGivesEachLaneItsSingleSolve)
{
    const std::vector<Lane> edges = edge_lanes();
    for (const std::size_t n : {1, 2, 3, 4, 5, 1025}) {
        std::vector<Lane> lanes = fresh_lanes(n, static_cast<unsigned>(n) + 10);
        for (std::size_t i = 0; i < n; i += 3) {
            lanes[i] = edges[(i * 7) % edges.size()];
        }
        SCOPED_TRACE("n = " + std::to_string(n));
        expect_value_batches(lanes, 1e-9);
        expect_value_batches(lanes, 0.0);
        expect_value_batches(lanes, biseccion_tolerance{1e-9, 1e-12});
    }
    expect_value_batches(edges, 1e-9);
    expect_value_batches(edges, 0.0);
}

// One lane alone makes one call of f per pass.
TEST(Batch, OneLaneMakesOneCallPerPass)
{
    const BatchSolves batch = batch_solve({{-2.0, 2.0, Shape::cubic, 0.0}}, 1e-9);
    EXPECT_EQ(batch.calls_of_f, 33);
    EXPECT_EQ(batch.solves[0].result.evaluations, 33);
}

TEST(Batch, NoLanesMakeNoCall)
{
    int calls_of_f = 0;
    biseccion_batch([&](const double*, const std::size_t*, std::size_t, double*) { ++calls_of_f; },
                    0, nullptr, nullptr, 1e-9, nullptr, nullptr);
    EXPECT_EQ(calls_of_f, 0);
}

// root may be the array of a or of b.
TEST(Batch, SolvesInPlace)
{
    const std::vector<Lane> lanes = fresh_lanes(50, 2);
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> k;
    for (const Lane& lane : lanes) {
        a.push_back(lane.a);
        b.push_back(lane.b);
        k.push_back(lane.c);
    }
    const auto cube = [&k](const double* x, const std::size_t* lane, std::size_t m, double* y) {
        for (std::size_t j = 0; j < m; ++j) {
            y[j] = x[j] * x[j] * x[j] - k[lane[j]];
        }
    };
    std::vector<double> into_a = a;
    std::vector<double> into_b = b;
    std::vector<biseccion_result> result(lanes.size());
    biseccion_batch(cube, lanes.size(), into_a.data(), b.data(), 1e-9, into_a.data(),
                    result.data());
    biseccion_batch(cube, lanes.size(), a.data(), into_b.data(), 1e-9, into_b.data());
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const Solve expected = single_solve(lanes[i], 1e-9);
        EXPECT_EQ(describe({result[i], into_a[i], {}}),
                  describe({expected.result, expected.root, {}}));
        EXPECT_EQ(bits_of(into_b[i]), bits_of(expected.root));
    }
}

void cube_minus_two(const double* x, const std::size_t* /*lane*/, std::size_t m, double* y)
{
    for (std::size_t j = 0; j < m; ++j) {
        y[j] = x[j] * x[j] * x[j] - 2.0;
    }
}

double cube_minus_two_at(double x)
{
    return x * x * x - 2.0;
}

// A plain function, a pointer to one and std::function are taken as they
// are, as block functions and as functions of one value, with the same
// roots.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the expansions of EXPECT_EQ
TEST(Batch, TakesFunctionsAndFunctionObjects)
{
    const std::vector<double> a = {0.0, 1.0, -5.0};
    const std::vector<double> b = {2.0, 3.0, 5.0};
    std::vector<double> by_name(3);
    std::vector<double> by_pointer(3);
    std::vector<double> by_function(3);
    biseccion_batch(cube_minus_two, 3, a.data(), b.data(), 0.0, by_name.data());
    void (*pointer)(const double*, const std::size_t*, std::size_t, double*) = cube_minus_two;
    biseccion_batch(pointer, 3, a.data(), b.data(), 0.0, by_pointer.data());
    const std::function<void(const double*, const std::size_t*, std::size_t, double*)> function =
        cube_minus_two;
    biseccion_batch(function, 3, a.data(), b.data(), 0.0, by_function.data());
    std::vector<double> value_by_name(3);
    std::vector<double> value_by_function(3);
    biseccion_batch(cube_minus_two_at, 3, a.data(), b.data(), 0.0, value_by_name.data());
    const std::function<double(double, std::size_t)> value_function =
        [](double x, std::size_t /*lane*/) { return cube_minus_two_at(x); };
    biseccion_batch(value_function, 3, a.data(), b.data(), 0.0, value_by_function.data());
    for (std::size_t i = 0; i < 3; ++i) {
        const double single = biseccion([](double x) { return x * x * x - 2.0; }, a[i], b[i], 0.0);
        EXPECT_EQ(bits_of(by_name[i]), bits_of(single));
        EXPECT_EQ(bits_of(by_pointer[i]), bits_of(single));
        EXPECT_EQ(bits_of(by_function[i]), bits_of(single));
        EXPECT_EQ(bits_of(value_by_name[i]), bits_of(single));
        EXPECT_EQ(bits_of(value_by_function[i]), bits_of(single));
    }
}

// An exception from f, thrown in a later pass of one lane among many,
// reaches the caller; the sanitizers and valgrind see that nothing leaks.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the expansion of EXPECT_THROW
TEST(Batch, AnExceptionFromTheFunctionPassesThrough)
{
    const std::vector<Lane> lanes = fresh_lanes(40, 3);
    const auto [a, b] = ends_of(lanes);
    std::vector<double> root(lanes.size());
    int calls_of_lane_5 = 0;
    const auto throws = [&](const double* x, const std::size_t* lane, std::size_t m, double* y) {
        for (std::size_t j = 0; j < m; ++j) {
            if (lane[j] == 5 && ++calls_of_lane_5 == 4) {
                throw std::domain_error("outside the domain");
            }
            y[j] = value(lanes[lane[j]], x[j]);
        }
    };
    EXPECT_THROW(biseccion_batch(throws, lanes.size(), a.data(), b.data(), 1e-9, root.data()),
                 std::domain_error);
    EXPECT_EQ(calls_of_lane_5, 4);
}

#if defined(__x86_64__) || defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP))
// The floating-point control register: MXCSR on x86-64, FPCR on aarch64,
// FPSCR on armhf.
std::uint64_t read_mode()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#elif defined(__aarch64__)
    std::uint64_t mode = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
#else
    std::uint32_t mode = 0;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(mode));
    return mode;
#endif
}

void write_mode(std::uint64_t mode)
{
#if defined(__x86_64__)
    _mm_setcsr(static_cast<unsigned>(mode));
#elif defined(__aarch64__)
    __asm__ volatile("msr fpcr, %0" : : "r"(mode));
#else
    __asm__ volatile("vmsr fpscr, %0" : : "r"(static_cast<std::uint32_t>(mode)));
#endif
}

// The mode, restored when the test ends.
class RestoredMode {
public:
    RestoredMode() = default;
    RestoredMode(const RestoredMode&) = delete;
    RestoredMode(RestoredMode&&) = delete;
    RestoredMode& operator=(const RestoredMode&) = delete;
    RestoredMode& operator=(RestoredMode&&) = delete;
    ~RestoredMode()
    {
        write_mode(saved_);
    }
    [[nodiscard]] std::uint64_t saved() const
    {
        return saved_;
    }

private:
    std::uint64_t saved_ = read_mode();
};

#if defined(__x86_64__)
// Flush-to-zero and denormals-are-zero, as the start-up code of a program
// linked with -Ofast sets them.
constexpr std::uint64_t flush_subnormals = 0x8040U;
constexpr std::uint64_t denormals_are_zero = 0x0040U;
#else
// Flush-to-zero, FZ, which on ARM reads subnormal operands as zero too.
constexpr std::uint64_t flush_subnormals = std::uint64_t{1} << 24U;
constexpr std::uint64_t denormals_are_zero = flush_subnormals;
#endif

// Whether every call of the solve, its root and its final bracket lie within
// finite ends a <= b, compared by places, as doubles are ordered.
bool stays_within(const Solve& s, double a, double b)
{
    const auto inside = [a, b](double x) {
        using biseccion_detail::place_of;
        return !std::isnan(x) && place_of(a) <= place_of(x) && place_of(x) <= place_of(b);
    };
    bool all = inside(s.root) && inside(s.result.lower) && inside(s.result.upper);
    for (const std::uint64_t call : s.calls) {
        double x = 0.0;
        std::memcpy(&x, &call, sizeof x);
        all = all && inside(x);
    }
    return all;
}

// With subnormals flushed to zero, the processor's arithmetic reads
// subnormal ends as zero and flushes subnormal half-widths, so halving
// alone would put midpoints outside a subnormal bracket, at 0. Every call
// and root still lies within the bracket, and every lane gets its single
// solve's calls and bits, in a call with results and in one without, whose
// roots the kernel may write as it closes up the lanes.
TEST(Batch, SubnormalsFlushedToZeroKeepEverySolveWithinItsBracket)
{
    const RestoredMode mode;
    write_mode(mode.saved() | flush_subnormals);
    const std::vector<Lane> lanes = edge_lanes();
    for (const double tolerance : {1e-9, 0.0, 1e-310}) {
        expect_single_solves(lanes, tolerance);
        expect_single_roots(lanes, tolerance);
        expect_single_solves(lanes, biseccion_tolerance{tolerance, 1e-12});
        for (const Lane& lane : lanes) {
            if (std::isfinite(lane.a) && std::isfinite(lane.b) && lane.a <= lane.b) {
                EXPECT_TRUE(stays_within(single_solve(lane, tolerance), lane.a, lane.b))
                    << "[" << lane.a << ", " << lane.b << "] at " << tolerance << ": "
                    << describe(single_solve(lane, tolerance));
            }
        }
    }
}

// A library that f calls may set denormals-are-zero lazily, part-way
// through a batch. Each pass then computes in the new mode, as a single
// solve's would, and no decision reads the mode: the lanes, whose values
// of f are negative subnormals and zeros, keep their single solves, when
// each single solve's f sets the mode at the same call.
TEST(Batch, AFunctionThatSetsDenormalsAreZeroMidwayKeepsTheSingleSolves)
{
    std::vector<Lane> lanes(16);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const auto share = static_cast<double>(i) / 16.0;
        lanes[i] = {-1.0, 1.0 + share, Shape::signed_zeros, share / 2.0};
    }
    const auto sets_the_mode_at_its_second_call = [](int& count) {
        if (++count == 2) {
            write_mode(read_mode() | denormals_are_zero);
        }
    };
    std::vector<Solve> expected;
    for (const Lane& lane : lanes) {
        const RestoredMode mode;
        int count = 0;
        Solve s{};
        s.result = biseccion_bracket(
            [&](double x) {
                sets_the_mode_at_its_second_call(count);
                s.calls.push_back(bits_of(x));
                return value(lane, x);
            },
            lane.a, lane.b, 1e-9);
        s.root = s.result.root;
        expected.push_back(s);
    }
    const RestoredMode mode;
    int count = 0;
    const auto [a, b] = ends_of(lanes);
    std::vector<double> root(lanes.size());
    std::vector<biseccion_result> result(lanes.size());
    std::vector<Calls> lane_calls(lanes.size());
    biseccion_batch(
        [&](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            sets_the_mode_at_its_second_call(count);
            for (std::size_t j = 0; j < m; ++j) {
                lane_calls[lane[j]].push_back(bits_of(x[j]));
                y[j] = value(lanes[lane[j]], x[j]);
            }
        },
        lanes.size(), a.data(), b.data(), 1e-9, root.data(), result.data());
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        EXPECT_EQ(describe({result[i], root[i], lane_calls[i]}), describe(expected[i]))
            << "lane " << i;
    }
}
#endif

#if !defined(__i386__)
// No kernel raises a flag on f's values that the single solve does not: a
// signalling NaN among them, or left in y's padding, which the solver
// ignores, raises no invalid flag. Nor do infinite ends, whose NaN midpoint
// the solver makes from the bits. (32-bit x86 returns a function's double
// through the x87 unit, whose load raises the flag in f's own return.)
TEST(Batch, RaisesNoInvalidFlagOnTheFunctionsValues)
{
    const double signalling = double_from_bits(0x7ff0000000000001U);
    const std::vector<double> a = {-1.0, -2.0, -3.0, -inf, 0.5, 1.0, -1.0};
    const std::vector<double> b = {1.0, 2.0, 3.0, inf, 4.0, inf, 2.0};
    std::vector<double> root(a.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    biseccion_batch(
        [&](const double* /*x*/, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = lane[j] % 2 == 0 ? signalling : not_a_number;
            }
            for (std::size_t j = m; j % 4 != 0; ++j) {
                y[j] = signalling;
            }
        },
        a.size(), a.data(), b.data(), 1e-9, root.data());
    EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "the batch";
    std::feclearexcept(FE_ALL_EXCEPT);
    for (std::size_t i = 0; i < a.size(); ++i) {
        biseccion([signalling](double) { return signalling; }, a[i], b[i], 1e-9);
    }
    EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "the single solves";
}
#endif

// Step lanes [a[i], b[i]], whose functions change class at c[i], under a
// tolerance.
struct StepLanes {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
    double tolerance;
};

// The flags that the batch of the lanes raises, and those that their
// single solves raise, each from the flags `before` alone; the single
// solves run in the library's compiled method, through a reference to f,
// where the compiler cannot drop or move their arithmetic, as it may that
// of a solve inlined here whose root goes unused. f is a compare, which
// raises none itself. The roots must agree too.
std::pair<int, int> raised_flags(const StepLanes& t, int before)
{
    std::vector<double> root(t.a.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(before);
    biseccion_batch(
        [&t](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = x[j] < t.c[lane[j]] ? -1.0 : 1.0;
            }
        },
        t.a.size(), t.a.data(), t.b.data(), t.tolerance, root.data());
    const int batch = std::fetestexcept(FE_ALL_EXCEPT);
    std::vector<double> single(t.a.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(before);
    for (std::size_t i = 0; i < t.a.size(); ++i) {
        const double c = t.c[i];
        auto f = [c](double x) { return x < c ? -1.0 : 1.0; };
        const biseccion_detail::function_ref ref{&f,
                                                 &biseccion_detail::call_referenced<decltype(f)>};
        single[i] = biseccion_detail::bisect_referenced(ref, t.a[i], t.b[i], t.tolerance).root;
    }
    const int singles = std::fetestexcept(FE_ALL_EXCEPT);
    for (std::size_t i = 0; i < t.a.size(); ++i) {
        EXPECT_EQ(bits_of(root[i]), bits_of(single[i])) << "lane " << i;
    }
    return {batch, singles};
}

// Random step lanes: ends among the subnormals and the smallest normals,
// some a few places apart; from an odd subnormal to a small normal, across
// the boundary where halving a width first rounds; and ends a few places
// around 1, where halving is exact but for the last passes; 4 to 40 lanes.
StepLanes random_step_lanes(std::mt19937_64& random)
{
    const std::vector<double> tolerances = {1e-10, 0.0,   1e-320,   2 * tiniest,
                                            3e-16, 1e-15, 0x1p-1022};
    StepLanes t{{}, {}, {}, tolerances.at(random() % tolerances.size())};
    const std::size_t n = 4 + random() % 37;
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0.0;
        double y = 0.0;
        switch (random() % 3) {
        case 0: {
            const std::uint64_t magnitude = random() % (std::uint64_t{1} << (52 + random() % 3));
            const std::uint64_t sign = random() % 2 == 0 ? 0 : std::uint64_t{1} << 63U;
            x = double_from_bits(magnitude | sign);
            y = double_from_bits((magnitude + 1 + random() % 6) | sign);
            break;
        }
        case 1:
            x = double_from_bits((random() % (std::uint64_t{1} << 52U)) | 1U);
            y = std::ldexp(1.0 + static_cast<double>(random() % 1024) / 1024.0,
                           -1022 + static_cast<int>(random() % 3));
            break;
        default:
            x = 1.0 - static_cast<double>(random() % 40) * 0x1p-53;
            y = 1.0 + static_cast<double>(1 + random() % 40) * 0x1p-52;
            break;
        }
        t.a.push_back(std::fmin(x, y));
        t.b.push_back(std::fmax(x, y));
        const double share = static_cast<double>(random() % 1000) / 1000.0;
        t.c.push_back(random() % 3 == 0 ? 2.0 : t.a.back() + (t.b.back() - t.a.back()) * share);
    }
    return t;
}

// No kernel raises any flag that the lanes' single solves do not: not by
// halving the last width of a lane that ends, nor by the step from the
// bracket that f's value does not leave, which a set of one group may work
// out before f's value is known, where the flags it may raise are raised
// already. From cleared flags, from inexact alone and from inexact with
// underflow: subnormal brackets two places apart, whose last width's half
// is inexact; a bracket around 1 whose halving is exact in every pass its
// single solve makes, but whose step from the other half in one pass is
// not; and random lanes.
TEST(Batch, RaisesNoFlagThatItsLanesSingleSolvesDoNot)
{
    const double a = -0x0.a896d74b9b6c3p-1022;
    const double b = -0x0.a896d74b9b6c1p-1022;
    std::vector<StepLanes> cases = {
        {std::vector<double>(4, a), std::vector<double>(4, b), std::vector<double>(4, 1.0), 1e-10},
        {std::vector<double>(5, tiniest),
         std::vector<double>(5, 3 * tiniest),
         {0.0, 1.0, 2 * tiniest, 0.0, 1.0},
         1e-300},
        {std::vector<double>(4, 0x1.fffffffffffe2p-1), std::vector<double>(4, 0x1.000000000001fp+0),
         std::vector<double>(4, 0x1.fffffffffffe4p-1), 0x1.203af9ee75616p-48},
    };
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same lanes in every run
    std::mt19937_64 random(11);
    for (int k = 0; k < 2000; ++k) {
        cases.push_back(random_step_lanes(random));
    }
    for (const int before : {0, FE_INEXACT, FE_INEXACT | FE_UNDERFLOW}) {
        int differing = 0;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const std::pair<int, int> flags = raised_flags(cases[k], before);
            if ((flags.first & ~flags.second) != 0 && ++differing <= 3) {
                ADD_FAILURE() << "case " << k << " from flags " << before << ": the batch raised "
                              << flags.first << ", its single solves " << flags.second;
            }
        }
        EXPECT_EQ(differing, 0) << "from flags " << before;
    }
}

// Nor does a two-part tolerance of infinite relative part, whose product
// with a zero end, where the bound is the absolute part alone, would be
// NaN: at brackets of one sign, across zero and with an end at zero, in
// both methods.
TEST(Batch, AnInfiniteRelativeToleranceRaisesNoInvalidFlag)
{
    const std::vector<double> a = {0.0, -1.0, -2.0, 0.5, -0.0, 1e10, 0.0, -3.0};
    const std::vector<double> b = {1.0, 1.0, 0.0, 4.0, 2.0, 1e10 + 4096.0, 3.0, -0.0};
    std::vector<double> root(a.size());
    for (const double absolute : {0.0, 1e-9}) {
        const biseccion_tolerance tolerance{absolute, inf};
        std::feclearexcept(FE_ALL_EXCEPT);
        biseccion_batch([](double x) { return x - 0.3; }, a.size(), a.data(), b.data(), tolerance,
                        root.data());
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "the batch, absolute " << absolute;
        std::feclearexcept(FE_ALL_EXCEPT);
        for (std::size_t i = 0; i < a.size(); ++i) {
            biseccion([](double x) { return x - 0.3; }, a[i], b[i], tolerance);
        }
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "the single solves, absolute " << absolute;
    }
}

// Lanes [a[i], b[i]] whose functions are x - c[i], under a two-part
// tolerance.
struct ShiftedLanes {
    biseccion_tolerance tolerance;
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
};

// The bits of their roots in one batch, whose f writes nothing past the
// lanes it is given; sets `overflowed` to whether it raised the flag.
std::vector<std::uint64_t> batch_roots(const ShiftedLanes& t, bool& overflowed)
{
    std::vector<double> root(t.a.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    biseccion_batch(
        [&t](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = x[j] - t.c[lane[j]];
            }
        },
        t.a.size(), t.a.data(), t.b.data(), t.tolerance, root.data());
    overflowed = std::fetestexcept(FE_OVERFLOW) != 0;
    std::vector<std::uint64_t> bits(root.size());
    std::transform(root.begin(), root.end(), bits.begin(), [](double r) { return bits_of(r); });
    return bits;
}

// The same from their single solves.
std::vector<std::uint64_t> single_roots(const ShiftedLanes& t, bool& overflowed)
{
    std::vector<std::uint64_t> bits;
    bits.reserve(t.a.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    for (std::size_t i = 0; i < t.a.size(); ++i) {
        const double c = t.c[i];
        bits.push_back(
            bits_of(biseccion([c](double x) { return x - c; }, t.a[i], t.b[i], t.tolerance)));
    }
    overflowed = std::fetestexcept(FE_OVERFLOW) != 0;
    return bits;
}

// Nor does a huge relative part raise the overflow flag where no single
// solve does, which takes no bound at neighbouring ends and none at a
// bracket that it never reached. Once a lane ends and the running ones
// close up, the slots past the count hold the ended lane or a copy of a
// running one, and an f that writes nothing there leaves the value of
// another call: steered by it, the slot would go on into brackets that its
// lane never took, where relative times their smaller magnitude
// overflows.
TEST(Batch, AHugeRelativeToleranceRaisesNoOverflowFlagThatTheSingleSolvesDoNot)
{
    const double four_places_above_one = 1.0 + 4 * std::ldexp(1.0, -52);
    const std::vector<ShiftedLanes> cases = {
        // Halving: the first lane ends on [1, 5e8], where the bound is
        // 1e300; at [5e8, 5e8] it would be 5e308.
        {{1e-3, 1e300}, {1.0, -1.0, -1.0, -1.0}, {1e9, 1.0, 1.0, 1.0}, {2.0, 0.3, 0.3, 0.3}},
        // In the order of the doubles, no bound being positive: the first
        // lane ends on neighbours after two passes; the others' a stays at
        // 1.5e5 or below, and a copy that moves a goes above 1.8e8.
        {{-1e308, 1e300},
         {1.0, 1.0, 1.0, 1.0},
         {four_places_above_one, 1e20, 1e20, 1e20},
         {1.5, 1.5e5, 1.5e5, 1.5e5}},
        // In the order of the doubles, up to the least double L with
        // 1e300 * L infinite, 0x1.56e1fc2f8f359p+27: the last pass moves
        // a onto L, next to b.
        {{-1.7976931348623157e308, 1e300},
         std::vector<double>(4, 1.0),
         std::vector<double>(4, 1e12),
         std::vector<double>(4, 0x1.56e1fc2f8f35ap+27)},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        bool batch_overflowed = false;
        bool singles_overflowed = false;
        EXPECT_EQ(batch_roots(cases[k], batch_overflowed),
                  single_roots(cases[k], singles_overflowed))
            << "case " << k;
        EXPECT_FALSE(batch_overflowed) << "the batch, case " << k;
        EXPECT_FALSE(singles_overflowed) << "the single solves, case " << k;
    }
}

// NaN midpoints, of a NaN end or an infinite left end, have bits decided
// from the ends' bits, the same whichever way f is given and whichever
// order the compiler gives the operands: b's NaN, quieted, when b is one,
// else a's, else the default NaN of x86, which has its sign bit set.
struct NaNCase {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t midpoint;
};

void PrintTo(const NaNCase& c, std::ostream* os)
{
    *os << std::hex << c.a << ", " << c.b;
}

class NaNMidpoint : public testing::TestWithParam<NaNCase> {};

TEST_P(NaNMidpoint, HasTheSameBitsInEverySingleSolve)
{
    const NaNCase& c = GetParam();
    const double a = double_from_bits(c.a);
    const double b = double_from_bits(c.b);
    const Calls expected_calls = {bits_of(a), c.midpoint};
    Calls points;
    const auto f = [&points](double x) {
        points.push_back(bits_of(x));
        return x;
    };
    EXPECT_EQ(bits_of(biseccion(f, a, b, 1e-9)), c.midpoint);
    EXPECT_EQ(points, expected_calls);
    recorded_points().clear();
    EXPECT_EQ(bits_of(biseccion(recorded_identity, a, b, 1e-9)), c.midpoint);
    EXPECT_EQ(recorded_points(), expected_calls);
}

TEST_P(NaNMidpoint, HasTheSameBitsInEveryBatch)
{
    const NaNCase& c = GetParam();
    const double a = double_from_bits(c.a);
    const double b = double_from_bits(c.b);
    const Calls expected_calls = {bits_of(a), c.midpoint};
    for (const std::size_t n : {1, 4}) {
        for (const Solve& s :
             batch_solve(std::vector<Lane>(n, {a, b, Shape::identity, 0.0}), 1e-9).solves) {
            EXPECT_EQ(describe(s),
                      describe({s.result, double_from_bits(c.midpoint), expected_calls}))
                << n << " lanes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Batch, NaNMidpoint,
    testing::Values(NaNCase{0x7ff8000000000000U, 0xfff8000000000000U, 0xfff8000000000000U},
                    NaNCase{0xfff8000000000000U, 0x7ff8000000000000U, 0x7ff8000000000000U},
                    NaNCase{0x7ff0000000000001U, 0x3ff0000000000000U, 0x7ff8000000000001U},
                    NaNCase{0x3ff0000000000000U, 0xfff8000000000123U, 0xfff8000000000123U},
                    NaNCase{0xfff0000000000000U, 0x7ff4000000000000U, 0x7ffc000000000000U},
                    NaNCase{0xfff0000000000000U, 0x7ff0000000000000U, 0xfff8000000000000U},
                    NaNCase{0x7ff0000000000000U, 0x3ff0000000000000U, 0xfff8000000000000U}));

// Batches of 1 to 3 lanes are solved lane by lane, with f's arrays on the
// solver's stack: they are aligned to 32 bytes however deep the caller's
// frame lies, and padded to 4 elements, which the Recorder reads and writes
// (the sanitizers see any overrun).
template <std::size_t Bytes>
__attribute__((noinline)) void small_batches_below_a_frame_of()
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays): a frame's size
    volatile unsigned char frame[Bytes] = {};
    frame[Bytes - 1] = frame[0];
    for (const std::size_t n : {1, 2, 3}) {
        const BatchSolves batch = batch_solve(fresh_lanes(n, 7), 1e-9);
        EXPECT_EQ(batch.faults, std::vector<std::string>{}) << n << " lanes below " << Bytes;
    }
}

TEST(Batch, SmallBatchesGiveAlignedPaddedArraysFromAnyFrame)
{
    small_batches_below_a_frame_of<8>();
    small_batches_below_a_frame_of<24>();
    small_batches_below_a_frame_of<40>();
    small_batches_below_a_frame_of<56>();
}

// BISECCION_MAX_ISA caps the kernel: each ctest run of these tests names the
// one it means to exercise, and gets it where the processor has it. A cap
// at a kernel that the processor lacks gives the widest it has, and skips
// this test, so that the run says so; no cap, or a name of no kernel, gives
// the widest.
TEST(Batch, TheKernelFollowsTheCap)
{
    const char* cap = std::getenv("BISECCION_MAX_ISA");  // NOLINT(concurrency-mt-unsafe)
    // The cap names a kernel in any case.
    std::string wanted = cap == nullptr ? "" : cap;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // The build's kernels, narrowest first, and whether the processor has
    // each.
    std::vector<std::pair<std::string, bool>> kernels = {{"scalar", true}};
#if defined(__x86_64__)
    __builtin_cpu_init();
    kernels.emplace_back("sse2", true);
    kernels.emplace_back("avx2", static_cast<bool>(__builtin_cpu_supports("avx2")));
    kernels.emplace_back("avx512", static_cast<bool>(__builtin_cpu_supports("avx512f")));
#elif defined(__aarch64__)
    kernels.emplace_back("neon", true);
#elif defined(__arm__)
    kernels.emplace_back("neon", (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0);
#endif
    std::size_t capped = kernels.size();
    for (std::size_t i = 0; i < kernels.size(); ++i) {
        if (kernels[i].first == wanted) {
            capped = i + 1;
        }
    }
    std::size_t widest = capped;
    while (!kernels[widest - 1].second) {
        --widest;
    }
    EXPECT_EQ(biseccion_batch_kernel(), kernels[widest - 1].first);
    if (widest != capped && kernels[capped - 1].first == wanted) {
        GTEST_SKIP() << "this processor has no " << wanted << ": the " << kernels[widest - 1].first
                     << " kernel ran in its place";
    }
}

}  // namespace
