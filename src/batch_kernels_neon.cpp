// The column updates in NEON, two lanes to a vector: the aarch64 baseline,
// and on armhf compiled with -mfpu=neon (see CMakeLists.txt), run only
// where the processor has it. ARMv7 NEON has no double arithmetic: there
// the compiler computes the lanes' widths, bounds and midpoints one by one
// on VFP, and the integer work in NEON.

#include "batch_columns.h"

#if (defined(__aarch64__) || defined(__arm__)) && defined(__GNUC__)
const biseccion_kernels::kernels biseccion_kernels::neon_kernels{"neon", run<2>, nullptr,
                                                                 assign_halving<2>};
#endif
