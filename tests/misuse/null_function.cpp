// Must not compile: a null pointer constant as the function. SOLVE is
// biseccion or biseccion_bracket.
#include <biseccion_routines.h>

int main()
{
    static_cast<void>(SOLVE(nullptr, 0.0, 1.0, 1e-9));
    return 0;
}
