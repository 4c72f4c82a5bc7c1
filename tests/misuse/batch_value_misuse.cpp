// Must not compile: biseccion_batch given a function of one value that
// returns bool, as f(x) or as f(x, lane) (LANE 0 or 1), or one that takes
// both forms (BOTH).
#include <biseccion_routines.h>

#include <cstddef>

#if BOTH
struct both_forms {
    double operator()(double x) const
    {
        return x;
    }
    double operator()(double x, std::size_t /*lane*/) const
    {
        return x;
    }
};
#endif

int main()
{
    const double a[4] = {0.0, 0.0, 0.0, 0.0};
    const double b[4] = {1.0, 1.0, 1.0, 1.0};
    double root[4];
#if BOTH
    biseccion_batch(both_forms{}, 4, a, b, 1e-9, root);
#elif LANE
    biseccion_batch([](double x, std::size_t /*lane*/) { return x > 0.5; }, 4, a, b, 1e-9, root);
#else
    biseccion_batch([](double x) { return x > 0.5; }, 4, a, b, 1e-9, root);
#endif
    return 0;
}
