// Must not compile: a function whose result is bool converts to 0 or 1,
// never negative, so no solve could find the other class. SOLVE is
// biseccion or biseccion_bracket.
#include <biseccion_routines.h>

int main()
{
    static_cast<void>(SOLVE([](double x) { return x > 0.5; }, 0.0, 1.0, 1e-9));
    return 0;
}
