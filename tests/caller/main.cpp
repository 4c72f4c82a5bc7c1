#include "demo_roots.h"

#include <biseccion_routines.h>

#include <cmath>
#include <cstdio>

namespace {

double cosine(double x)
{
    return std::cos(x);
}

}  // namespace

int main()
{
    // pi/2, to within 1e-12: the class of cos changes once in [1, 2].
    const double half_pi = biseccion(cosine, 1.0, 2.0, 1e-12);
    std::printf("pi/2 = %.12f\n", half_pi);

    // The demonstration's cases give the same doubles in every build.
    const double root = cubic_root();
    const bool exact = root == -1.2486314652487636 && pol(root) == 0x1.0f0ad6p-28 &&
                       sine_root() == 3.141592654399574;
    std::printf("the demonstration's roots are %s\n", exact ? "exact" : "WRONG");
    return exact && std::fabs(half_pi - 1.5707963267948966) < 1e-12 ? 0 : 1;
}
