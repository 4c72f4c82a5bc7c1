// The column updates in AVX2, four lanes to a vector: compiled with -mavx2
// (see CMakeLists.txt), run only where the processor has it.

#include "batch_columns.h"

#if defined(__x86_64__) && defined(__GNUC__)
const biseccion_kernels::kernels biseccion_kernels::avx2_kernels{"avx2", run<4, 4, close_up>,
                                                                 close_up, assign_halving<4>};
#endif
