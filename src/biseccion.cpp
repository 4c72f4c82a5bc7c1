// biseccion: finds a root of a real function by bisection and shows the
// method on two fixed cases, the real root of 5x^3 + 4x^2 - 2x + 1 in
// [-2, 2] and pi as the root of the sine in [3, 4].
//
// Every value is an IEEE-754 double and every operation is rounded on its
// own: the build compiles this file with floating-point contraction off, so
// no fused multiply-add can change the digits of the report. The solver's
// contract is in biseccion_routines.h.
//
// Built with BISECCION_ROUTINES_ONLY, this file gives the library: the
// solver's routines alone, without the demonstration's pol and main, so
// that a caller keeps its own main and may have a pol of its own. Built
// with BISECCION_POL_ONLY, it gives pol alone, for the tests and examples
// that solve the cubic through the library.

// This file defines the header's pointer overloads: it sees their plain
// declarations, not the inline fronts that callers' code sees.
#ifndef BISECCION_POL_ONLY
#define BISECCION_DEFINES_ROUTINES
#endif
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

#ifndef BISECCION_ROUTINES_ONLY

// p(x) = 5x^3 + 4x^2 - 2x + 1, the first case's function. p(-2) = -19 and
// p(2) = 53; its one real root lies near -1.2486314656, and its other two
// roots are complex.
double pol(double x)
{
    // Horner's form, one rounding per operation, in this order. Contraction
    // is off for this file; the barriers also keep the products unfused
    // where link-time optimisation inlines pol into code compiled with it on.
    using biseccion_detail::rounded;
    const double p = 4.0 + rounded(x * 5.0);
    const double q = rounded(p * x) - 2.0;
    return 1.0 + rounded(q * x);
}

#endif

#ifndef BISECCION_POL_ONLY

// The library's copies of the method are its own: instantiated for the
// lambdas of these functions alone, they are compiled with this file's flags
// and never merged with a copy that a caller's code compiled with other
// flags.

double biseccion(double (*f)(double), double a, double b, double tolerance)
{
    const auto g = [f](double x) { return f(x); };
    return biseccion_detail::bisect(g, a, b, tolerance).root;
}

biseccion_result biseccion_bracket(double (*f)(double), double a, double b, double tolerance)
{
    const auto g = [f](double x) { return f(x); };
    return biseccion_detail::bisect(g, a, b, tolerance);
}

biseccion_result biseccion_bracket(double (*f)(double), double a, double b,
                                   biseccion_tolerance tolerance)
{
    const auto g = [f](double x) { return f(x); };
    return biseccion_detail::bisect_any(g, a, b, tolerance);
}

double biseccion(double (*f)(double), double a, double b, biseccion_tolerance tolerance)
{
    const auto g = [f](double x) { return f(x); };
    return biseccion_detail::bisect_any(g, a, b, tolerance).root;
}

biseccion_result biseccion_detail::bisect_referenced(function_ref f, double a, double b,
                                                     double tolerance)
{
    const auto g = [f](double x) { return f.call(f.object, x); };
    return bisect(g, a, b, tolerance);
}

biseccion_result biseccion_detail::bisect_referenced(function_ref f, double a, double b,
                                                     biseccion_tolerance tolerance)
{
    const auto g = [f](double x) { return f.call(f.object, x); };
    return bisect_any(g, a, b, tolerance);
}

#endif

#if !defined(BISECCION_ROUTINES_ONLY) && !defined(BISECCION_POL_ONLY)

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
