/*
 * Exits 0 only if kth_root(2.0, 2) is within 4e-16 of std::sqrt.
 */
#include <roots.h>

#include <cmath>
#include <cstdio>

int main()
{
    const double r = kth_root(2.0, 2);
    std::printf("sqrt(2) = %.17g\n", r);
    return std::fabs(r - std::sqrt(2.0)) <= 4e-16 ? 0 : 1;
}
