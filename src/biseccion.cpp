// biseccion: finds a root of a real function by bisection and shows the
// method on two fixed cases, the real root of 5x^3 + 4x^2 - 2x + 1 in
// [-2, 2] and pi as the root of the sine in [3, 4].
//
// Every value is an IEEE-754 double and every operation is rounded on its
// own: the build compiles this file with floating-point contraction off, so
// no fused multiply-add can change the digits of the report. The contracts of
// pol and biseccion are in biseccion_routines.h.

#include "biseccion_routines.h"

#include <cfloat>
#include <cmath>

// Doubles held in wider registers (the x87 unit of 32-bit x86) would change
// the report's digits, and would let the solver compare an unrounded midpoint
// with ends stored as doubles, so that the bracket stops shrinking while the
// comparison says it still does, and the solve never ends.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
// cppcheck-suppress preprocessorErrorDirective ; cppcheck cannot see FLT_EVAL_METHOD
#error "doubles must be computed as doubles; for 32-bit x86 use -msse2 -mfpmath=sse"
#endif

#ifdef __has_builtin
#if __has_builtin(__builtin_assoc_barrier)
#define BISECCION_HAS_ASSOC_BARRIER
#endif
#endif

// A product rounded on its own, wherever this code ends up. Contraction is
// off for this file, but GCC's link-time optimisation can inline pol and
// biseccion into a caller's function compiled with contraction on and FMA
// instructions (-mfma), and that function's mode then applies to them: the
// barrier keeps the product from being fused with the addition that takes
// it. Clang marks each operation with its own mode, so needs no barrier.
static double rounded(double product)
{
#ifdef BISECCION_HAS_ASSOC_BARRIER
    return __builtin_assoc_barrier(product);
#else
    return product;
#endif
}

double pol(double x)
{
    // Horner's form, one rounding per operation, in this order.
    const double p = 4.0 + rounded(x * 5.0);
    const double q = rounded(p * x) - 2.0;
    return 1.0 + rounded(q * x);
}

double biseccion(double (*f)(double), double a, double b, double tolerance)
{
    // The class at a is taken once. a only ever moves onto a midpoint of
    // that same class, so it never needs to be evaluated again, and b only
    // ever moves onto one of the other class.
    const bool left_sign = f(a) >= 0.0;
    for (bool first_pass = true;; first_pass = false) {
        // Half the width added to a, rather than (a + b) / 2: a + b
        // overflows for large ends of the same sign, and the half-width
        // form keeps m within [a, b] under rounding. b - a itself can only
        // overflow for finite ends of opposite signs; halving each end
        // first is then exact and their sum cannot overflow.
        const double width = b - a;
        const double m = std::isinf(width) && std::isfinite(a) && std::isfinite(b)
                             ? rounded(a * 0.5) + rounded(b * 0.5)
                             : rounded(width * 0.5) + a;
        // A midpoint that is not strictly inside (neighbouring ends, an
        // infinite end, NaN, a reversed bracket) cannot shrink the bracket
        // any further, so this pass is the last one.
        const bool shrinking = a < m && m < b;
        // Only the first pass can start from such ends. After it a < b are
        // finite, so m has rounded onto one of them: f is not called there
        // (it may be undefined at b) and that end is the answer.
        if (!shrinking && !first_pass) {
            return m;
        }
        if ((f(m) >= 0.0) != left_sign) {
            b = m;
        } else {
            a = m;
        }
        // Ordered comparison: a width equal to the tolerance runs another
        // pass, and a NaN width or tolerance ends the loop.
        if (!shrinking || !(b - a >= tolerance)) {
            return m;
        }
    }
}

// The library build leaves the demonstration out, so that a caller's program
// keeps its own main and meets no symbol of the demonstration's.
#ifndef BISECCION_ROUTINES_ONLY

#include <cstdlib>
#include <iostream>

// Solves the two fixed cases and writes, for each, the value of the
// function at the root found and the root itself. Arguments are ignored.
// Returns 0, or EXIT_FAILURE with a line on standard error when the report
// could not be written in full.
int main(int /*argc*/, char** /*argv*/)
{
    double r = biseccion(pol, -2.0, 2.0, 1e-9);
    std::cout << "p(raiz)= " << pol(r) << std::endl;
    std::cout << "raiz= " << r << std::endl;

    r = biseccion(std::sin, 3.0, 4.0, 1e-9);
    std::cout << "sin(raiz)= " << std::sin(r) << std::endl;
    std::cout << "raiz= " << r << std::endl;

    // Every line was flushed by std::endl, so a failed write to a full
    // device or a closed descriptor has already left the stream bad.
    if (!std::cout) {
        std::cerr << "biseccion: no se pudo escribir el informe" << std::endl;
        return EXIT_FAILURE;
    }
    return 0;
}

#endif
