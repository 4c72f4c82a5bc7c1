// The cubic's root and pol's value there, bit for bit. The program is small
// enough that link-time optimisation inlines both routines into main, where
// the caller's own flags apply.

#include <biseccion_routines.h>

#include <cstdio>

int main()
{
    // Read at run time, so that the compiler cannot solve the case itself.
    const volatile double left = -2.0;
    const double root = biseccion(pol, left, 2.0, 1e-9);
    const double value = pol(root);
    const bool exact = root == -1.2486314652487636 && value == 0x1.0f0ad6p-28;
    std::printf("pol(%a) = %a: %s\n", root, value, exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}
