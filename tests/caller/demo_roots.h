#ifndef DEMO_ROOTS_H
#define DEMO_ROOTS_H

// The sine's root of the biseccion program, solved inside a shared library.
double sine_root();

#endif
