/*
 * Bisects pow(r, k) - x for its sign change.
 */
#include "roots.h"

#include <biseccion_routines.h>

#include <cmath>

double kth_root(double x, int k)
{
    // Below 1 the root can exceed x: 0.25 has square root 0.5.
    const double upper = x > 1.0 ? x : 1.0;
    return biseccion([x, k](double r) { return std::pow(r, k) - x; }, 0.0, upper, 0.0);
}
