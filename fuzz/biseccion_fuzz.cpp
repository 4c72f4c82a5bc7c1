// libFuzzer target for the solver. The input gives the two ends, the
// tolerance and the function: a step at a point c (rising or falling), a
// constant, or a pattern of classes with many changes, each with its own
// values for the two classes (among them -0, +infinity and NaN). Every call
// is checked against the properties of check_solve.

#include "solve_check.h"
#include "test_functions.h"

#include <array>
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

    const std::string failure =
        check_solve(counted<fuzzed>, in.a, in.b, in.tolerance, changes_known ? &changes : nullptr);
    if (!failure.empty()) {
        std::cerr << failure << std::endl;
        std::abort();
    }
    return 0;
}
