// Special doubles, functions to solve, and a wrapper that counts their
// calls, for the solver's tests.
#ifndef BISECCION_TESTS_TEST_FUNCTIONS_H
#define BISECCION_TESTS_TEST_FUNCTIONS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double tiniest = std::numeric_limits<double>::denorm_min();

// True when the process flushes subnormal results to zero, as a program
// linked with -Ofast does on x86 (the start-up code sets the FTZ and DAZ
// modes). The narrowest bracket is then one of normal doubles, so results that
// lie among the subnormals cannot be reached.
inline bool subnormals_flushed()
{
    volatile double x = smallest_normal;
    return x * 0.5 == 0.0;
}

// The program's cubic, from its own source file (the biseccion_cubic target).
double pol(double x);

inline double identity(double x)
{
    return x;
}

inline double plus_one(double /*x*/)
{
    return 1.0;
}

// The solver takes a plain function pointer with no context, so the count
// is a global of the tests, and each test function is wrapped by a template.
inline long calls = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// More calls than any bracket of doubles can need (about 2,100 passes):
// a solver that fails to end turns into a failed test, not a hang.
constexpr long call_limit = 10000;

struct TooManyCalls : std::runtime_error {
    TooManyCalls() : std::runtime_error("the solver did not end within the call limit") {}
};

// The ends of the bracket being solved, and the calls at either of them
// after the first pass (the call at a and the first midpoint), which the
// solver must never make. NaN ends match nothing.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
inline double watched_a = not_a_number;
inline double watched_b = not_a_number;
inline long late_calls_at_an_end = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The bits of a double: doubles compared by them tell -0 from +0.
inline std::uint64_t bits_of(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Whether x and y are one point: the same double, or both zeros. Compared
// by their bits, since a process that treats subnormals as zero (-Ofast)
// finds every subnormal == 0.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): symmetric in x and y
inline bool same_point(double x, double y)
{
    const std::uint64_t magnitude = ~(std::uint64_t{1} << 63U);
    return bits_of(x) == bits_of(y) ||
           ((bits_of(x) & magnitude) == 0 && (bits_of(y) & magnitude) == 0);
}

// A double's bits, in hex. NaNs are compared by their bits too: the solver
// decides a NaN midpoint's bits itself, the same in every build and on
// every processor.
inline std::string bits_text(double x)
{
    std::ostringstream out;
    out << std::hex << bits_of(x);
    return out.str();
}

template <double (*F)(double)>
double counted(double x)
{
    if (++calls > call_limit) {
        throw TooManyCalls();
    }
    if (calls > 2 && (same_point(x, watched_a) || same_point(x, watched_b))) {
        ++late_calls_at_an_end;
    }
    return F(x);
}

#endif
