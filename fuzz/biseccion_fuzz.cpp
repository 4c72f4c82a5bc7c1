// libFuzzer target for the solver. The input gives the two ends, the
// tolerance and the function: a step at a point c (rising or falling), a
// constant, or a pattern of classes with many changes, each with its own
// values for the two classes (among them -0, +infinity and NaN). Every call
// is checked against the properties of check_solve.

#include "solve_check.h"
#include "test_functions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
Function current;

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
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = (bits ^ g.seed) * 0x9E3779B97F4A7C15u;
    return (bits >> 63) != 0 ? g.non_negative_value : g.negative_value;
}

double take_double(const std::uint8_t*& data)
{
    double v = 0.0;
    std::memcpy(&v, data, sizeof v);
    data += sizeof v;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t input_size = 4 * sizeof(double) + 2;
    if (size < input_size) {
        return 0;
    }
    const double a = take_double(data);
    const double b = take_double(data);
    const double tolerance = take_double(data);
    const double c = take_double(data);
    const std::uint8_t shape = data[0];
    const std::uint8_t values = data[1];

    static const double non_negative_values[] = {1.0, 0.0, -0.0, inf};
    static const double negative_values[] = {-1.0, not_a_number, -inf, -tiniest};
    current.shape = static_cast<Shape>(shape % 5);
    current.c = c;
    current.non_negative_value = non_negative_values[values & 3];
    current.negative_value = negative_values[(values >> 2) & 3];
    std::memcpy(&current.seed, &c, sizeof current.seed);

    // A step at c changes class between c and the double below it; at a NaN
    // c or at -infinity there is no change, since x >= c is then constant
    // over the doubles that can be ends.
    std::vector<Change> changes;
    const bool step = current.shape == Shape::rising || current.shape == Shape::falling;
    if (step && c > -inf) {
        changes.push_back({std::nextafter(c, -inf), c});
    }
    const bool changes_known = current.shape != Shape::pattern;

    const std::string failure =
        check_solve(counted<fuzzed>, a, b, tolerance, changes_known ? &changes : nullptr);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
