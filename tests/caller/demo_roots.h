#ifndef DEMO_ROOTS_H
#define DEMO_ROOTS_H

// The roots of the biseccion program's two cases, solved inside a shared
// library.
double cubic_root();
double sine_root();

#endif
