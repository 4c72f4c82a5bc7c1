#ifndef ROOTS_H
#define ROOTS_H

// The k-th root of x > 0, to the last double, by biseccion.
double kth_root(double x, int k);

#endif
