// The interface between the batch solver's driver (biseccion_batch.cpp) and
// its column updates: the columns of running lanes, the stopping rule, and
// a kernel's loop of passes. Internal to the library.
//
// The vector kernels are one source, batch_columns.h, compiled once per
// instruction set in a file of its own (batch_kernels_*.cpp) with that set's
// flags. Those files include this header and the public one only for their
// types and constants, define every function with internal linkage, and
// call no inline function of external linkage (the public header's
// helpers, the standard library's templates), which an unoptimised build
// would emit there, compiled for the wider set, for the linker to choose
// for code that runs on the baseline processor. CI checks their objects in
// every build type.

#ifndef BISECCION_BATCH_KERNELS_H
#define BISECCION_BATCH_KERNELS_H

#include "biseccion_routines.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <xmmintrin.h>
#endif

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
//
// places_from serves the choice of method under an absolute tolerance: a
// bracket of finite ends a < b, more than one place apart, is bisected in
// the order of the doubles exactly when the place of its magnitude nearest
// to zero (0 where it holds zero) is places_from or more, since the
// spacing of the doubles there grows with that place. It is 0 when every
// such bracket is, and unused under a two-part rule.
struct stop_rule {
    std::int64_t tolerance_place;
    double tolerance_bound;
    bool two_part;
    biseccion_detail::two_part_rule parts;
    std::int64_t places_from;
};

// The lanes of a chunk at their left ends: the ends of `count` lanes from
// lane `first` on (a[0] is the end of lane `first`), and f's values there.
struct chunk_start {
    const double* a;
    const double* b;
    const double* y;
    std::size_t first;
    std::size_t count;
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
using update = bool (*)(lane_set& s, const stop_rule& rule);

// The two updates of a kernel: of the halving lanes, and of those in the
// order of the doubles.
struct updates {
    update halve;
    update places;
};

// The two sets of running lanes: those that halve, and those in the order
// of the doubles.
enum class lane_kind : std::uint8_t { halving, places };

// How a kernel's passes end: a pass over the halving lanes or over those in
// the order of the doubles ended some, whom the driver then retires, or
// every lane was retired in the passes themselves.
enum class passes_end : std::uint8_t { halving_ended, places_ended, all_retired };

// The passes of the running lanes, from the set `first` on, the two sets
// taking turns and a set without lanes skipped: each pass calls f once on
// its set's lanes and updates them. Returns at the first pass that ended a
// lane, whose lanes the driver then retires; at least one set must have
// lanes. A pass made while the processor reads subnormals as zero
// runs the updates of `flushing` instead. Where `roots` is not null (a
// call that takes no results) and the kernel has its own compaction, the
// passes retire the lanes that end themselves, as the driver would, with
// that compaction writing their roots, and go on, in the same turns,
// until no lane runs: they then return passes_end::all_retired.
using passes = passes_end (*)(lane_set& halving, lane_set& places, lane_kind first,
                              const stop_rule& rule, biseccion_detail::batch_function_ref f,
                              const updates& flushing, double* roots);

// Closes up the running lanes of a set in their order, once its finished
// lanes (their bits set in `finished`) are written out: moves the columns
// that a lane carries (x, lane and left, with a and b or pa, pb and pm, as
// the set has them) down over the finished lanes' slots, and returns the
// count of running lanes. A slot past it still holds some lane's columns,
// whose lane id the padding needs; the caller then zeroes the rest
// (clear_padding). The bits of slots at or above the count are not read.
// Where `root` is not null, it first writes out the finished lanes itself,
// for a call that takes no results: root[lane] is the lane's x, put back
// onto its bracket for a halving lane as onto_bracket does, as the driver
// would write it; where it is null, the driver has.
using compaction = std::size_t (*)(lane_set& s, double* root);

// Puts the lanes of a chunk into the halving set, from lane j on, a group
// at a time, while every lane of the group halves from a first midpoint
// strictly inside (finite ends a < b, not bisected in the order of the
// doubles, as the driver's halves_from_inside decides): writes their x,
// lane, left, a and b at the set's count, and adds them to it. Returns the
// index of the first lane that it did not take: that of a group with
// another kind of lane, which the driver assigns lane by lane, or the end of
// the chunk's whole groups. It decides from bits alone, as the driver
// does, so it serves in every mode.
using assigning = std::size_t (*)(const chunk_start& c, std::size_t j, lane_set& halving,
                                  const stop_rule& rule);

// A kernel: its name, as batch_kernel() gives it, its passes, which call f
// and the updates in one loop, so that a pass costs no call but f's, its
// compaction, or null where the driver's own, lane by lane, serves, and its
// assignment of a chunk's halving lanes, or null where the driver assigns every
// lane on its own.
struct kernels {
    const char* name;
    passes run;
    compaction close_up;
    assigning assign_halving;
};

// Internal to each file that includes this one, the kernels' own among
// them, which compile it for their own instruction sets.
namespace {  // NOLINT(cert-dcl59-cpp)

// Whether the processor now reads subnormal operands of its arithmetic and
// compares as zero: denormals-are-zero on x86-64 (bit 6 of MXCSR), and
// flush-to-zero on ARM (FZ, bit 24 of aarch64's FPCR and of armhf's FPSCR;
// on aarch64 also FIZ, bit 0, where the processor has it, and zero where it
// does not). f may set the mode at any call, so it is read after each.
inline bool reads_subnormals_as_zero()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return (_mm_getcsr() & 0x40U) != 0;
#elif defined(__aarch64__) && defined(__GNUC__)
    std::uint64_t fpcr = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & (std::uint64_t{1} << 24U | 1U)) != 0;
#elif defined(__arm__) && defined(__ARM_FP) && defined(__GNUC__)
    std::uint32_t fpscr = 0;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
    return (fpscr & std::uint32_t{1} << 24U) != 0;
#else
    return false;
#endif
}

// Whether the floating-point environment's sticky flags already hold
// inexact and underflow: bits 5 and 4 of MXCSR on x86-64, 4 and 3 of
// aarch64's FPSR and of armhf's FPSCR. An operation that could raise no
// other flag then changes nothing that a caller can see.
struct raised_flags {
    bool inexact;
    bool underflow;
};

inline raised_flags flags_raised()
{
#if defined(__x86_64__) && defined(__GNUC__)
    const unsigned csr = _mm_getcsr();
    return {(csr & 0x20U) != 0, (csr & 0x10U) != 0};
#elif defined(__aarch64__) && defined(__GNUC__)
    std::uint64_t fpsr = 0;
    __asm__ volatile("mrs %0, fpsr" : "=r"(fpsr));
    return {(fpsr & 0x10U) != 0, (fpsr & 0x8U) != 0};
#elif defined(__arm__) && defined(__ARM_FP) && defined(__GNUC__)
    std::uint32_t fpscr = 0;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
    return {(fpscr & 0x10U) != 0, (fpscr & 0x8U) != 0};
#else
    return {false, false};
#endif
}

// Zeroes the slots of a set past its count, up to its last group's end,
// once a compaction has closed it up: it leaves there lanes that ended, or
// copies of running ones, and the updates compute in every slot of a
// group. Such a slot, moved by a y that is not its own midpoint's value (f
// writes none there, or one that is ignored), would go on to brackets that
// its lane's single solve never took, and a two-part bound at one of them,
// relative times a smaller magnitude than the solve ever met, could
// overflow where the solve's does not. At zeros, as the padding starts,
// every update computes on +0 and raises no flag. The lane ids stay: each
// is a lane below n, as f may read there.
inline void clear_padding(lane_set& s)
{
    for (std::size_t j = s.count; j % group != 0; ++j) {
        s.x[j] = 0.0;
        s.left[j] = 0;
        if (s.a != nullptr) {
            s.a[j] = 0.0;
            s.b[j] = 0.0;
        }
        if (s.pa != nullptr) {
            s.pa[j] = 0;
            s.pb[j] = 0;
            s.pm[j] = 0;
        }
    }
}

// One pass over a set: f's call, then the update, Update or the flushing
// one. Returns whether a lane ended.
template <update Update>
inline bool pass(lane_set& s, const stop_rule& rule, biseccion_detail::batch_function_ref f,
                 update flushing)
{
    f.call(f.object, s.x, s.lane, s.count, s.y);
    ++s.passes;
    return reads_subnormals_as_zero() ? flushing(s, rule) : Update(s, rule);
}

// Whether the lanes that a pass over s ended are retired here, rather than
// by the driver, as they are in a call without results (roots not null) by
// a kernel with its own compaction, CloseUp: the return to the driver and
// back costs much of a pass in a call of a few lanes, which retires a lane
// every few passes.
template <compaction CloseUp>
inline bool retired_here([[maybe_unused]] lane_set& s, [[maybe_unused]] double* roots)
{
    if constexpr (CloseUp == nullptr) {
        return false;
    } else {
        if (roots == nullptr) {
            return false;
        }
        s.count = CloseUp(s, roots);
        clear_padding(s);
        return true;
    }
}

// The passes of a kernel whose updates are Halve and Places, with those
// updates inlined into the loop, and whose compaction, where it has one,
// is CloseUp.
template <update Halve, update Places, compaction CloseUp = nullptr>
passes_end run_passes(lane_set& halving, lane_set& places, lane_kind first, const stop_rule& rule,
                      biseccion_detail::batch_function_ref f, const updates& flushing,
                      double* roots)
{
    if (first == lane_kind::places) {
        if (places.count > 0 && pass<Places>(places, rule, f, flushing.places) &&
            !retired_here<CloseUp>(places, roots)) {
            return passes_end::places_ended;
        }
    }
    for (;;) {
        if (halving.count + places.count == 0) {
            return passes_end::all_retired;
        }
        if (halving.count > 0 && pass<Halve>(halving, rule, f, flushing.halve) &&
            !retired_here<CloseUp>(halving, roots)) {
            return passes_end::halving_ended;
        }
        if (places.count > 0 && pass<Places>(places, rule, f, flushing.places) &&
            !retired_here<CloseUp>(places, roots)) {
            return passes_end::places_ended;
        }
    }
}

}  // namespace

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
