// The interface between the batch solver's driver (biseccion_batch.cpp) and
// its column updates: the columns of running lanes, the stopping rule, and
// the table of a kernel's two updates. Internal to the library.
//
// The vector kernels are one source, batch_columns.h, compiled once per
// instruction set in a file of its own (batch_kernels_*.cpp) with that set's
// flags. Those files include this header and the public one only for their
// types and constants, and define every function with internal linkage, so
// that no inline function compiled there for a wider set can be chosen by
// the linker for code that runs on the baseline processor.

#ifndef BISECCION_BATCH_KERNELS_H
#define BISECCION_BATCH_KERNELS_H

#include "biseccion_routines.h"

#include <cstddef>
#include <cstdint>

namespace biseccion_kernels {

// Lanes per group: one AVX2 vector, two SSE2 or NEON vectors, half an
// AVX-512 vector, the padding of f's arrays, and the unit in which a column
// update reports finished lanes.
constexpr std::size_t group = 4;

// Running lanes of one kind, in columns. x, y and lane are what f sees; the
// other columns are the solver's. a and b serve halving lanes, pa, pb and pm
// (the places of the ends and of the pending midpoint x) the others.
struct lane_set {
    double* x;
    double* y;
    std::size_t* lane;
    std::uint64_t* left;
    double* a;
    double* b;
    std::int64_t* pa;
    std::int64_t* pb;
    std::int64_t* pm;
    std::uint8_t* finished;  // per group, bit i for its lane i
    std::size_t count;
    int passes;  // the calls of f that its lanes made, after the one at a
};

// The stopping rule of a batch call: an absolute tolerance, as a place and
// as the bound that the vector code compares widths with (every width is
// under infinity, as every width's place is under a NaN tolerance's), or a
// two-part tolerance, whose bound each lane takes at its own ends.
struct stop_rule {
    std::int64_t tolerance_place;
    double tolerance_bound;
    bool two_part;
    biseccion_detail::two_part_rule parts;
};

// The update of one pass, given y = f(x): which end moves onto x, then the
// next midpoint into x, and a bit in `finished` for each lane that ends.
// Each returns whether any lane did. A lane that ends keeps in x its root:
// its last midpoint where the rule or the order of the doubles ended it, or
// else the next midpoint, which fell onto an end (or, where the processor
// flushes subnormals, beyond one, so that the driver puts it back onto that
// end). They read and write whole groups, padding included, but set no bit
// for the padding, so that a pass in which no running lane ends returns
// false.
struct kernels {
    const char* name;
    bool (*halve)(lane_set& s, const stop_rule& rule);
    bool (*places)(lane_set& s, const stop_rule& rule);
};

// The vector kernels that this build has, each defined in its own file.
#if defined(__x86_64__) && defined(__GNUC__)
extern const kernels sse2_kernels;
extern const kernels avx2_kernels;
extern const kernels avx512_kernels;
#elif (defined(__aarch64__) || defined(__arm__)) && defined(__GNUC__)
extern const kernels neon_kernels;
#endif

}  // namespace biseccion_kernels

#endif
