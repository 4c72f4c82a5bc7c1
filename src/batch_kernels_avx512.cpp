// The column updates in AVX-512, eight lanes to a vector, and four for a
// last group on its own: compiled with -mavx512f (see CMakeLists.txt), run
// only where the processor has it.

#include "batch_columns.h"

#if defined(__x86_64__) && defined(__GNUC__)
const biseccion_kernels::kernels biseccion_kernels::avx512_kernels{"avx512", run<8, 4, close_up>,
                                                                   close_up, assign_halving<4>};
#endif
