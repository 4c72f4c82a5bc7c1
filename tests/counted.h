// Counting the calls of a test function, for the solver's tests.
#ifndef BISECCION_TESTS_COUNTED_H
#define BISECCION_TESTS_COUNTED_H

#include <stdexcept>

// The solver takes a plain function pointer with no context, so the count
// is a global of the tests, and each test function is wrapped by a template.
inline long calls = 0;

// More calls than any bracket of doubles can need (about 2,100 passes):
// a solver that fails to end turns into a failed test, not a hang.
constexpr long call_limit = 10000;

struct TooManyCalls : std::runtime_error {
    TooManyCalls() : std::runtime_error("the solver did not end within the call limit") {}
};

template <double (*F)(double)>
double counted(double x)
{
    if (++calls > call_limit) {
        throw TooManyCalls();
    }
    return F(x);
}

#endif
