#include "demo_roots.h"

#include <biseccion_routines.h>

#include <cmath>

double sine_root()
{
    // std::sin, a plain function, goes to the pointer overload: the
    // library's compiled routine, or the header's inline front of it.
    return biseccion(std::sin, 3.0, 4.0, 1e-9);
}
