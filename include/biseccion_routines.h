// The bisection solver and the test polynomial of the biseccion program, for
// C++ code that links the biseccion::routines library.
#ifndef BISECCION_ROUTINES_H
#define BISECCION_ROUTINES_H

#ifndef __cplusplus
#error "biseccion_routines.h declares C++ functions: include it from C++, not from C"
#endif

// pol(x): the cubic p(x) = 5x^3 + 4x^2 - 2x + 1, in Horner's form
// ((x * 5 + 4) * x - 2) * x + 1, each operation rounded to double on its own
// (the library is built without fused multiply-adds, whatever the caller's
// flags). p(-2) = -19 and p(2) = 53; its one real root lies near
// -1.2486314656, and its other two roots are complex.
double pol(double x);

// biseccion(f, a, b, tolerance): finds, by bisection, a point of [a, b] where
// f passes from one sign class to the other, and returns it.
//
// Sign classes. A value v of f is non-negative when v >= 0 (+0, -0, positive
// values, +infinity) and negative otherwise (negative values, -infinity and
// NaN). Only the class of a value counts, never its magnitude: a value of
// zero does not stop the search.
//
// Method. f is called once at a, and that class, the left sign, is kept for
// the whole call. Each pass computes the midpoint m = (b - a) * 0.5 + a
// (a * 0.5 + b * 0.5 when b - a overflows), calls f(m), and moves b onto m
// when the class of f(m) differs from the left sign, a otherwise. The first
// pass always runs; another runs while b - a >= tolerance (a NaN width or
// tolerance stops) and m fell strictly between the ends. A later pass whose
// midpoint rounds onto an end moves nothing and does not call f: it ends the
// call and returns that end.
//
// Returns the midpoint of the last pass: the end that moved last (or the end
// the last midpoint rounded onto), not the midpoint of the final bracket.
//
// Guarantees, for any doubles and any f:
//  - The call ends: a finite bracket takes at most 2,200 passes, any other
//    bracket one.
//  - f is called once at a, then once per pass but for a last pass whose
//    midpoint rounded onto an end, which makes no call. With exact halvings,
//    a width W and 0 < tolerance <= W, that is floor(log2(W / tolerance)) + 1
//    passes and one more call: 32 passes and 33 calls for pol on [-2, 2] at
//    1e-9, 30 and 31 for the sine on [3, 4].
//  - After the first call, f is called at an end only in the first pass, and
//    only when its midpoint already lies on one: ends that are equal or
//    neighbouring doubles, or an infinite end.
//  - With finite ends, every point f is called at and the result lie within
//    [a, b], also when b - a overflows.
//  - With finite a < b and one change of class in [a, b], the result lies
//    within one tolerance of it. With none, every pass moves a and the result
//    lies within one tolerance below b. A tolerance of zero or below, or one
//    under the spacing of doubles in the bracket, ends on two neighbouring
//    doubles: the result is one of them, and may then be b itself.
//  - A NaN end, a NaN tolerance or a reversed bracket (b < a) make exactly one
//    pass and return its midpoint (NaN for a NaN end or an infinite left end).
//
// Nothing is reported: no error value, no exception of its own, every call
// returns a double. f runs on the caller's thread; the routine keeps no state
// between calls, so it may be called from several threads at once.
double biseccion(double (*f)(double), double a, double b, double tolerance);

#endif
