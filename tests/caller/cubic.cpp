// A caller with a function of its own named pol, the program's cubic: the
// library holds no pol, so this links. The root is checked bit for bit,
// through a function pointer (the pointer overload) and through a
// capturing lambda (the header's template, compiled here under this
// program's flags).

#include <biseccion_routines.h>

#include <cstdio>

// As a header of this program's own would declare it.
double pol(double x);

// 5x^3 + 4x^2 - 2x + 1, in Horner's form. With contraction on, the compiler
// may fuse it, which moves its value near the root in the sixth digit, but
// not its class at any of the solver's midpoints.
double pol(double x)
{
    return ((x * 5.0 + 4.0) * x - 2.0) * x + 1.0;
}

int main()
{
    // Read at run time, so that the compiler cannot solve the case itself.
    const volatile double left = -2.0;
    const double through_pointer = biseccion(pol, left, 2.0, 1e-9);
    const double scale = left / -2.0;
    const double through_lambda =
        biseccion([scale](double x) { return scale * pol(x); }, left, 2.0, 1e-9);
    const bool exact =
        through_pointer == -1.2486314652487636 && through_lambda == -1.2486314652487636;
    std::printf("root %a through a pointer, %a through a lambda: %s\n", through_pointer,
                through_lambda, exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}
