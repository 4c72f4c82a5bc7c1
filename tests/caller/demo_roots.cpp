#include "demo_roots.h"

#include <biseccion_routines.h>

#include <cmath>

double sine_root()
{
    return biseccion(std::sin, 3.0, 4.0, 1e-9);
}
