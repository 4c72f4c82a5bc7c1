// The column updates in SSE2, two lanes to a vector: the x86-64 baseline,
// compiled with the library's own flags.

#include "batch_columns.h"

#if defined(__x86_64__) && defined(__GNUC__)
const biseccion_kernels::kernels biseccion_kernels::sse2_kernels{"sse2", run<2>, nullptr,
                                                                 assign_halving<2>};
#endif
