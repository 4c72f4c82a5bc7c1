#include "demo_roots.h"

#include <biseccion_routines.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

int main()
{
    // pi/2, to within 1e-12: the class of cos changes once in [1, 2]. A
    // lambda, with or without captures, goes to the header's template, which
    // can inline it into the solver's loop.
    const double half_pi = biseccion([](double x) { return std::cos(x); }, 1.0, 2.0, 1e-12);
    std::printf("pi/2 = %.12f\n", half_pi);

    // The cube root of k, with k captured: at a tolerance of 0 the solve
    // ends on two neighbouring doubles, after at most 65 calls.
    const double k = 2.0;
    const biseccion_result cube_root =
        biseccion_bracket([k](double x) { return x * x * x - k; }, 0.0, 2.0, 0.0);
    std::printf("cbrt(2) in [%.17g, %.17g], %d calls\n", cube_root.lower, cube_root.upper,
                cube_root.evaluations);
    const bool found = cube_root.status == biseccion_status::bracketed &&
                       std::nextafter(cube_root.lower, 2.0) == cube_root.upper &&
                       cube_root.evaluations <= 65;

    // The program's second case, solved in a shared library, gives the same
    // double in every build.
    const double sine = sine_root();
    std::printf("sine root = %.17g\n", sine);

    // x^3 = k for 1,000 values of k, as the lanes of one batch: f gets the
    // running lanes' midpoints and ids, and reads each lane's own k. Each
    // root is the single solve's, bit for bit.
    std::vector<double> ks(1000);
    for (std::size_t i = 0; i < ks.size(); ++i) {
        ks[i] = 1.0 + static_cast<double>(i);
    }
    const std::vector<double> lower(ks.size(), 0.0);
    const std::vector<double> upper(ks.size(), 11.0);
    std::vector<double> roots(ks.size());
    biseccion_batch(
        [&ks](const double* x, const std::size_t* lane, std::size_t m, double* y) {
            for (std::size_t j = 0; j < m; ++j) {
                y[j] = x[j] * x[j] * x[j] - ks[lane[j]];
            }
        },
        ks.size(), lower.data(), upper.data(), 1e-12, roots.data());
    bool batch_agrees = true;
    for (std::size_t i = 0; i < ks.size(); ++i) {
        const double ki = ks[i];
        const double single =
            biseccion([ki](double x) { return x * x * x - ki; }, 0.0, 11.0, 1e-12);
        batch_agrees =
            batch_agrees && roots[i] == single && std::fabs(roots[i] - std::cbrt(ki)) < 1e-11;
    }
    std::printf("cbrt(1000) = %.12f, from a batch of %zu\n", roots.back(), roots.size());

    return std::fabs(half_pi - 1.5707963267948966) < 1e-12 && found && sine == 3.141592654399574 &&
                   batch_agrees
               ? 0
               : 1;
}
