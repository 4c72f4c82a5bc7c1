// libFuzzer target for the solver. The input gives the two ends, the
// tolerance and the function: a step at a point c (rising or falling), a
// constant, or a pattern of classes with many changes, each with its own
// values for the two classes (among them -0, +infinity and NaN). Every call
// is checked against the properties of check_solve. The input's bracket and
// five made from it are then solved as the lanes of one batch, and each
// lane must make the calls and get the bits of its single solve, at the
// input's tolerance and at the two-part tolerance {tolerance, c}.

#include "solve_check.h"
#include "solve_record.h"
#include "test_functions.h"

#include <biseccion_routines.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

enum class Shape : std::uint8_t {
    rising,
    falling,
    constant_non_negative,
    constant_negative,
    pattern
};

// The function of the current input. The solver takes a plain function
// pointer with no context, so it lives here.
struct Function {
    Shape shape = Shape::rising;
    double c = 0.0;
    double non_negative_value = 1.0;
    double negative_value = -1.0;
    std::uint64_t seed = 0;
};
Function current;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

double fuzzed(double x)
{
    const Function& g = current;
    switch (g.shape) {
    case Shape::rising:
        return x >= g.c ? g.non_negative_value : g.negative_value;
    case Shape::falling:
        return x >= g.c ? g.negative_value : g.non_negative_value;
    case Shape::constant_non_negative:
        return g.non_negative_value;
    case Shape::constant_negative:
        return g.negative_value;
    case Shape::pattern:
        break;
    }
    const std::uint64_t hash = (bits_of(x) ^ g.seed) * 0x9E3779B97F4A7C15U;
    return (hash >> 63) != 0 ? g.non_negative_value : g.negative_value;
}

// The input, read as raw bytes in this order.
struct Input {
    double a;
    double b;
    double tolerance;
    double c;
    std::uint8_t shape;
    std::uint8_t values;  // two bits for each class's value
};
constexpr std::size_t input_size = offsetof(Input, values) + sizeof(Input::values);

constexpr std::array<double, 4> non_negative_values = {1.0, 0.0, -0.0, inf};
constexpr std::array<double, 4> negative_values = {-1.0, not_a_number, -inf, -tiniest};

// The same double, NaNs by their bits too: the solver decides them.
bool same_bits(double x, double y)
{
    return bits_of(x) == bits_of(y);
}

// The batch of lanes made from the input: its bracket, reversed, split at
// c, mirrored, and closed onto neighbours; each against its single solve,
// at the tolerance given (the input's, or a two-part one).
template <class Tolerance>
std::string check_batch(const Input& in, Tolerance tolerance)
{
    const std::array<std::pair<double, double>, 6> ends = {{
        {in.a, in.b},
        {in.b, in.a},
        {in.a, in.c},
        {in.c, in.b},
        {-in.b, -in.a},
        {in.a, std::nextafter(in.a, inf)},
    }};
    std::array<double, 6> a{};
    std::array<double, 6> b{};
    for (std::size_t i = 0; i < ends.size(); ++i) {
        a.at(i) = ends.at(i).first;
        b.at(i) = ends.at(i).second;
    }
    std::array<Calls, 6> lane_calls;
    std::array<double, 6> root{};
    std::array<biseccion_result, 6> result{};
    biseccion_batch(
        [&lane_calls](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                lane_calls.at(lane[j]).push_back(bits_of(x[j]));
                y[j] = fuzzed(x[j]);
            }
        },
        ends.size(), a.data(), b.data(), tolerance, root.data(), result.data());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        Calls single_calls;
        const biseccion_result single = biseccion_bracket(
            [&single_calls](double x) {
                single_calls.push_back(bits_of(x));
                return fuzzed(x);
            },
            a.at(i), b.at(i), tolerance);
        const biseccion_result& r = result.at(i);
        const bool same = same_bits(r.root, single.root) && same_bits(r.lower, single.lower) &&
                          same_bits(r.upper, single.upper) && r.evaluations == single.evaluations &&
                          r.status == single.status && same_bits(root.at(i), single.root) &&
                          lane_calls.at(i) == single_calls;
        if (!same) {
            return "lane " + std::to_string(i) + " of the batch differs from its single solve: " +
                   describe({r, root.at(i), lane_calls.at(i)}) + " against " +
                   describe({single, single.root, single_calls});
        }
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Only inputs of the exact size, so that the corpus holds no entries
    // that differ in bytes nothing reads.
    if (size != input_size) {
        return -1;
    }
    Input in{};
    std::memcpy(&in, data, input_size);

    current.shape = static_cast<Shape>(in.shape % 5);
    current.c = in.c;
    current.non_negative_value = non_negative_values.at(in.values & 3U);
    current.negative_value = negative_values.at((in.values >> 2U) & 3U);
    current.seed = bits_of(in.c);

    // A step at c changes class between c and the double below it; at a NaN
    // c or at -infinity there is no change, since x >= c is then constant
    // over the doubles that can be ends.
    std::vector<Change> changes;
    const bool step = current.shape == Shape::rising || current.shape == Shape::falling;
    if (step && in.c > -inf) {
        changes.push_back({std::nextafter(in.c, -inf), in.c});
    }
    const bool changes_known = current.shape != Shape::pattern;

    std::string failure =
        check_solve(counted<fuzzed>, in.a, in.b, in.tolerance, changes_known ? &changes : nullptr);
    if (failure.empty()) {
        failure = check_batch(in, in.tolerance);
    }
    // The same lanes at the two-part tolerance {tolerance, c}: c of every
    // sign and class, so that the invalid forms come too. With relative > 0
    // no solve makes more than 65 calls.
    const biseccion_tolerance two_part{in.tolerance, in.c};
    if (failure.empty()) {
        failure = check_batch(in, two_part);
    }
    if (failure.empty() && in.c > 0.0) {
        const int evaluations = biseccion_bracket(fuzzed, in.a, in.b, two_part).evaluations;
        if (evaluations > 65) {
            failure = std::to_string(evaluations) + " calls at a relative tolerance";
        }
    }
    if (!failure.empty()) {
        std::cerr << failure << std::endl;
        std::abort();
    }
    return 0;
}
