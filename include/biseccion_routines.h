// Declarations of the routines in src/biseccion.cpp, for code that links
// the biseccion_routines library.
#ifndef BISECCION_ROUTINES_H
#define BISECCION_ROUTINES_H

// p(x) = 5x^3 + 4x^2 - 2x + 1, evaluated in Horner's form with every step
// rounded on its own.
double pol(double x);

// Finds a change of sign class of f (v >= 0 against v < 0 or NaN) in
// [a, b] by bisection and returns the midpoint of the last pass. Halving
// stops once the bracket is narrower than the tolerance or can shrink no
// further; f is called once at a and once per pass. See the contract in
// src/biseccion.cpp.
double biseccion(double (*f)(double), double a, double b, double tolerance);

#endif
