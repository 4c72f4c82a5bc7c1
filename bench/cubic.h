// The program's cubic p(x) = 5x^3 + 4x^2 - 2x + 1 for the benchmarks, with
// its coefficients as data, so that a lambda can capture them.
#ifndef BISECCION_BENCH_CUBIC_H
#define BISECCION_BENCH_CUBIC_H

struct Cubic {
    double c3, c2, c1, c0;
};

constexpr Cubic program_cubic{5.0, 4.0, -2.0, 1.0};

// Horner's form, in the order of the program's pol.
inline double evaluate(const Cubic& p, double x)
{
    return ((x * p.c3 + p.c2) * x + p.c1) * x + p.c0;
}

// The coefficients read at run time, so that the compiler cannot fold them
// into the code.
inline Cubic coefficients()
{
    const volatile Cubic read = program_cubic;
    return {read.c3, read.c2, read.c1, read.c0};
}

#endif
