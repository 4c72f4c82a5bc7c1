// biseccion: finds a root of a real function by bisection and shows the
// method on two fixed cases, the real root of 5x^3 + 4x^2 - 2x + 1 in
// [-2, 2] and pi as the root of the sine in [3, 4].
//
// Every value is an IEEE-754 double and every operation is rounded on its
// own: the build compiles this file with floating-point contraction off, so
// no fused multiply-add can change the digits of the report.

#include <cmath>
#include <cstdlib>
#include <iostream>

// p(x) = 5x^3 + 4x^2 - 2x + 1 in Horner's form, evaluated as
// ((x * 5 + 4) * x - 2) * x + 1 with each step rounded to double.
// The cubic has one real root, near -1.2486314656, and p(-2) = -19,
// p(2) = 53, so [-2, 2] brackets exactly one change of sign.
double pol(double x)
{
    return 1.0 + ((4.0 + x * 5.0) * x - 2.0) * x;
}

// Bisection with a fixed left sign.
//
// Takes a real function f, the ends a and b of a bracket and a tolerance.
// Values of f are used only through their class: non-negative (v >= 0,
// which includes -0 and +infinity) or negative (which includes NaN).
// f is called once at a and once in every pass, never at b.
//
// Each pass evaluates f at the midpoint m and moves onto m whichever end
// keeps the change of class inside the bracket. Passes go on while the
// width b - a is at least the tolerance and the bracket is still shrinking.
// Returns the midpoint of the last pass, which is the end that moved last.
//
// Guarantees:
//  - the first pass always runs, so k passes make k + 1 calls of f;
//  - the call ends for any doubles and any f: a pass whose midpoint is not
//    strictly between the ends is the last one, so a tolerance of zero or
//    below gives the narrowest bracket that doubles allow;
//  - with finite ends, every midpoint and so the result lies within the
//    closed bracket, even when b - a overflows;
//  - a NaN end, a NaN tolerance or a reversed bracket (b < a) make exactly
//    one pass and return its midpoint;
//  - when [a, b] holds no change of class, every pass moves a, and the
//    result lies less than one tolerance below b.
// Reports nothing: every call returns a double.
double biseccion(double (*f)(double), double a, double b, double tolerance)
{
    // The class at a is taken once. a only ever moves onto a midpoint of
    // that same class, so it never needs to be evaluated again, and b only
    // ever moves onto one of the other class.
    const bool left_sign = f(a) >= 0.0;
    for (;;) {
        // Half the width added to a, rather than (a + b) / 2: a + b
        // overflows for large ends of the same sign, and the half-width
        // form keeps m within [a, b] under rounding. b - a itself can only
        // overflow for finite ends of opposite signs; halving each end
        // first is then exact and their sum cannot overflow.
        const double width = b - a;
        const double m = std::isinf(width) && std::isfinite(a) && std::isfinite(b)
                             ? a * 0.5 + b * 0.5
                             : width * 0.5 + a;
        // A midpoint that is not strictly inside (neighbouring ends, an
        // infinite end, NaN, a reversed bracket) cannot shrink the bracket
        // any further, so this pass is the last one.
        const bool shrinking = a < m && m < b;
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
