#include "demo_roots.h"

#include <biseccion_routines.h>

#include <cmath>
#include <cstdio>

int main()
{
    // pi/2, to within 1e-12: the class of cos changes once in [1, 2]. A
    // lambda without captures converts to the plain function pointer.
    const double half_pi = biseccion([](double x) { return std::cos(x); }, 1.0, 2.0, 1e-12);
    std::printf("pi/2 = %.12f\n", half_pi);

    // The program's second case, solved in a shared library, gives the same
    // double in every build.
    const double sine = sine_root();
    std::printf("sine root = %.17g\n", sine);
    return std::fabs(half_pi - 1.5707963267948966) < 1e-12 && sine == 3.141592654399574 ? 0 : 1;
}
