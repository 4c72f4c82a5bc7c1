// The column updates of the batch solver, written once over the compilers'
// vector types and compiled once per instruction set: each
// batch_kernels_*.cpp includes this file, in a translation unit built with
// that set's flags, and names its kernel's passes run<L>, for vectors of L
// lanes. Everything here has internal linkage (see
// batch_kernels.h).
//
// The class of a value of f is taken from its bits, with integer
// operations, never with a floating-point compare: those raise the invalid
// flag on a signalling NaN (and, but for the few quiet ones, on any NaN),
// which f may well return, and under denormals-are-zero (x86) or
// flush-to-zero (ARM), which f may set at any call, they read a negative
// subnormal as -0. Widths, bounds, magnitudes of ends and halving
// midpoints, which are never NaN, are compared by the processor: in every
// other mode its order of them is the order of their bits, and the driver
// runs the scalar code in a pass made in one of those two. The places of
// the order of the doubles are integers. Only the width, the bound and the
// midpoint are floating-point arithmetic, the same operations as the single
// solve's, each rounded on its own: the library is compiled without
// contraction, and a barrier stands between any two of them.
//
// The operations are those that every target has on 64-bit lanes, or that
// its compiler lowers well: add, subtract, the bitwise ones, shifts by a
// constant, and compares of doubles; 64-bit integer compares, which SSE2
// and ARMv7 NEON lack, only where the target has them. ARMv7 NEON has no
// double arithmetic at all: there the compiler computes the doubles' lanes
// one by one on VFP.

#ifndef BISECCION_BATCH_COLUMNS_H
#define BISECCION_BATCH_COLUMNS_H

#include "batch_kernels.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace biseccion_kernels {
// Internal to each file that includes this one, which compiles its own
// copy for its own instruction set.
namespace {  // NOLINT(cert-dcl59-cpp)

// The compilers' vector types are reinterpreted lane for lane, between
// doubles, their bits and signed integers of the same width, as the vector
// registers themselves are; reinterpret_cast is how GCC and clang spell it.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)

// The vectors of L lanes of 64 bits: doubles, their bits, and signed
// integers for arithmetic shifts.
template <int L>
struct lanes;

template <>
struct lanes<2> {
    using f64 = double __attribute__((vector_size(16)));
    using u64 = std::uint64_t __attribute__((vector_size(16)));
    using i64 = std::int64_t __attribute__((vector_size(16)));
};

template <>
struct lanes<4> {
    using f64 = double __attribute__((vector_size(32)));
    using u64 = std::uint64_t __attribute__((vector_size(32)));
    using i64 = std::int64_t __attribute__((vector_size(32)));
};

template <>
struct lanes<8> {
    using f64 = double __attribute__((vector_size(64)));
    using u64 = std::uint64_t __attribute__((vector_size(64)));
    using i64 = std::int64_t __attribute__((vector_size(64)));
};

// The signed integers of the lanes of a vector V of 64-bit lanes.
template <class V>
using signed_lanes = typename lanes<static_cast<int>(sizeof(V) / sizeof(std::uint64_t))>::i64;

// A rounded value: it passes through a register that the compiler cannot
// see into, so that no multiply and add on either side of it are fused,
// nor the operations reordered.
template <class V>
__attribute__((always_inline)) inline V rounded(V v)
{
#if defined(__x86_64__)
    __asm__("" : "+v"(v));
#elif defined(__aarch64__)
    __asm__("" : "+w"(v));
#elif defined(__arm__) && defined(__ARM_FP)
    // ARMv7 has no vector of doubles: each lane is a VFP register.
    for (std::size_t i = 0; i < sizeof v / sizeof v[0]; ++i) {
        double lane = v[i];
        __asm__("" : "+w"(lane));
        v[i] = lane;
    }
#else
    __asm__("" : "+m"(v));
#endif
    return v;
}

template <class V>
__attribute__((always_inline)) inline V load(const void* column, std::size_t k)
{
    V v;
    __builtin_memcpy(&v, static_cast<const unsigned char*>(column) + k * 8, sizeof v);
    return v;
}

template <class V>
__attribute__((always_inline)) inline void store(void* column, std::size_t k, V v)
{
    __builtin_memcpy(static_cast<unsigned char*>(column) + k * 8, &v, sizeof v);
}

// Every lane x, copied bit for bit (no arithmetic, which would turn -0 into
// +0 or flush a subnormal).
template <class V, class T>
__attribute__((always_inline)) inline V splat(T x)
{
    V v{};
    for (std::size_t i = 0; i < sizeof v / sizeof x; ++i) {
        v[i] = x;
    }
    return v;
}

// All bits of each lane set from its sign bit.
template <class U>
__attribute__((always_inline)) inline U spread_sign(U v)
{
    using I = signed_lanes<U>;
    // cppcheck reads the vector of 64-bit lanes as an int.
    // cppcheck-suppress shiftTooManyBits
    return reinterpret_cast<U>(reinterpret_cast<I>(v) >> 63);
}

// Each lane of if_clear, or of if_set where the mask's lane is set: bits
// only.
template <class U>
__attribute__((always_inline)) inline U select(U mask, U if_set, U if_clear)
{
#if defined(__AVX__)
    if constexpr (sizeof(U) == 32) {
        return reinterpret_cast<U>(_mm256_blendv_pd(reinterpret_cast<__m256d>(if_clear),
                                                    reinterpret_cast<__m256d>(if_set),
                                                    reinterpret_cast<__m256d>(mask)));
    }
#endif
    return (mask & if_set) | (~mask & if_clear);
}

// Bit i of the result is the sign bit of lane i.
template <class U>
__attribute__((always_inline)) inline unsigned sign_bits(U v)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(U) == 64) {
        return _mm512_cmplt_epi64_mask(reinterpret_cast<__m512i>(v), _mm512_setzero_si512());
    }
#endif
#if defined(__AVX__)
    if constexpr (sizeof(U) == 32) {
        return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(v)));
    }
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(U) == 16) {
        return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(v)));
    }
#endif
    unsigned bits = 0;
    for (std::size_t i = 0; i < sizeof v / 8; ++i) {
        bits |= static_cast<unsigned>(v[i] >> 63) << i;
    }
    return bits;
}

// Whether b moves, as a full mask: the class of y is negative for a NaN (a
// magnitude above infinity's) and for a set sign bit with a magnitude
// other than zero, and b moves when that differs from the class at a.
//
// Where the target compares 64-bit integers (SSE4.2, and so AVX2 and
// AVX-512; aarch64), y's bits s, as a signed integer, give the class in
// two compares that run side by side: s > infinity's bits for a NaN of
// clear sign, and s - 1 < -1 for a set sign with any magnitude but zero
// (the subtraction wraps -0, the least integer, round to the greatest).
// Elsewhere both tests are taken in the sign bit, with more steps in a
// row: infinity - magnitude is negative for a NaN, and magnitude - 1 only
// for a zero. This is on the path from f's value to the next midpoint, so
// for a few lanes its steps are most of a pass.
template <class U>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): f's values, then the class at a
__attribute__((always_inline)) inline U moves_b(U y, U left)
{
#if defined(__SSE4_2__) || defined(__aarch64__)
    using I = signed_lanes<U>;
    const I s = reinterpret_cast<I>(y);
    const I infinity = splat<I>(static_cast<std::int64_t>(biseccion_detail::infinity_bits));
    const I minus_one = splat<I>(std::int64_t{-1});
    const I nan = s > infinity;
    const I below_zero = reinterpret_cast<I>(y - 1) < minus_one;
    return reinterpret_cast<U>(nan | below_zero) ^ left;
#else
    const U magnitude = y << 1 >> 1;
    const U nan = splat<U>(biseccion_detail::infinity_bits) - magnitude;
    const U below_zero = ~(magnitude - 1) & y;
    return spread_sign(nan | below_zero) ^ left;
#endif
}

// The doubles' bits at places: the magnitude, negated back for a negative
// place, under the sign bit.
template <class U>
__attribute__((always_inline)) inline U double_at(U place)
{
    const U negative = spread_sign(place);
    const U magnitude = (place ^ negative) - negative;
    return magnitude | (negative & biseccion_detail::sign_bit);
}

// The places of doubles that are not NaN, from their bits, as place_of
// gives them: the magnitude, negated where the sign bit is set.
template <class U>
__attribute__((always_inline)) inline U place_of(U bits)
{
    const U negative = spread_sign(bits);
    const U magnitude = bits & ~splat<U>(biseccion_detail::sign_bit);
    return (magnitude ^ negative) - negative;
}

// x < y for signed lanes, as a full mask, without a 64-bit compare: the
// sign of x - y, flipped where the subtraction overflowed, which is where x
// and y differ in sign and x - y differs from x.
template <class U>
__attribute__((always_inline)) inline U less(U x, U y)
{
    const U difference = x - y;
    return spread_sign(difference ^ ((x ^ y) & (difference ^ x)));
}

// The smaller of two magnitudes, neither NaN: the second when they are
// equal, which then has the same bits.
template <class F, class U>
__attribute__((always_inline)) inline F smaller(F x, F y)
{
#if defined(__AVX__)
    if constexpr (sizeof(F) == 32) {
        return reinterpret_cast<F>(
            _mm256_min_pd(reinterpret_cast<__m256d>(x), reinterpret_cast<__m256d>(y)));
    }
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(F) == 16) {
        return reinterpret_cast<F>(
            _mm_min_pd(reinterpret_cast<__m128d>(x), reinterpret_cast<__m128d>(y)));
    }
#endif
    return reinterpret_cast<F>(
        select(reinterpret_cast<U>(x < y), reinterpret_cast<U>(x), reinterpret_cast<U>(y)));
}

// The bound of a two-part rule at the ends a < b, as bound_at computes it:
// absolute + relative * min(|a|, |b|) where the ends are non-zero and of
// one sign, absolute otherwise, the product rounded before the sum. The
// ends are of one sign when the sign bit of a ^ b is clear, and non-zero
// when that of magnitude - 1 is. The lanes that take absolute alone
// multiply by +0 instead of relative: an infinite relative times a zero
// end would be NaN, and raise the invalid flag that bound_at never does,
// while +0 times a finite magnitude raises none, nor does absolute + 0.
template <class F, class U>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the ends in order, then the parts
__attribute__((always_inline)) inline F two_part_bound(F a, F b, F absolute, F relative)
{
    const U bits_a = reinterpret_cast<U>(a);
    const U bits_b = reinterpret_cast<U>(b);
    const U sign = splat<U>(biseccion_detail::sign_bit);
    const U one = splat<U>(std::uint64_t{1});
    const U magnitude_a = bits_a & ~sign;
    const U magnitude_b = bits_b & ~sign;
    const U absolute_only =
        spread_sign((bits_a ^ bits_b) | (magnitude_a - one) | (magnitude_b - one));
    const F least =
        smaller<F, U>(reinterpret_cast<F>(magnitude_a), reinterpret_cast<F>(magnitude_b));
    const F taken = reinterpret_cast<F>(~absolute_only & reinterpret_cast<U>(relative));
    const F product = rounded(taken * rounded(least));
    const F bound = rounded(absolute + product);
    return reinterpret_cast<F>(
        select(absolute_only, reinterpret_cast<U>(absolute), reinterpret_cast<U>(bound)));
}

// The rule's bounds in every lane.
template <class F>
struct bounds {
    F width_bound;
    F absolute;
    F relative;
};

template <class F>
__attribute__((always_inline)) inline bounds<F> bounds_of(const stop_rule& rule)
{
    return {splat<F>(rule.tolerance_bound), splat<F>(rule.parts.absolute),
            splat<F>(rule.parts.relative)};
}

// A set's columns, copied out of it, so that the compiler need not reload
// them after each store to a column.
struct columns {
    double* x;
    const double* y;
    const std::uint64_t* left;
    double* a;
    double* b;
    std::int64_t* pa;
    std::int64_t* pb;
    std::int64_t* pm;
};

// A step of halving from the bracket [a, b], m its last midpoint: the
// next x, and a full mask of whether the lane ends. The halved width
// falling under the tolerance ends it on m, and a next midpoint that
// rounds onto an end ends it on that midpoint, uncalled.
template <class U>
struct halving_step {
    U x;
    U ends;
};

template <class F, class U, bool TwoPart>
__attribute__((always_inline)) inline halving_step<U> step_from(F a, F b, U m, const bounds<F>& r)
{
    const F width = rounded(b - a);
    const F bound = TwoPart ? two_part_bound<F, U>(a, b, r.absolute, r.relative) : r.width_bound;
    const U narrow = reinterpret_cast<U>(width < bound);
    // A lane that ends halves a width of +0, which gives a (+0 for -0),
    // exactly, rather than its last width, which its single solve does not
    // halve and whose half, or that half added to a, may raise inexact and
    // underflow. The width chosen passes a barrier, so that no compiler
    // halves the last width and masks the half instead.
    const F halved = rounded(reinterpret_cast<F>(~narrow & reinterpret_cast<U>(width)));
    const F next = rounded(rounded(halved * splat<F>(0.5)) + a);
    const U outside = reinterpret_cast<U>(next <= a) | reinterpret_cast<U>(next >= b);
    return {select(narrow, m, reinterpret_cast<U>(next)), narrow | outside};
}

// The header's loop of halving, for L lanes at k: the end that f's value
// says moves takes x, and a step from the new bracket gives the next x, or
// ends the lane. Returns the bits of the lanes that end.
//
// With BothOutcomes, the step is taken from both brackets that f's value
// may leave, [a, m] and [m, b], from the ends and m alone, and f's value
// only selects between them: the same operations on the same operands as
// the one step's, so the same bits, but off the path from f's value to the
// next midpoint, which for a few lanes is the length of a pass. Each of the
// two is a half of [a, b] at m, of finite width even in a first pass from
// ends whose width overflowed (m is then their halved sum), so the step
// not taken can raise inexact and underflow, and no other flag; a pass
// takes both outcomes only where those would change nothing
// (speculation_hidden).
template <int L, bool TwoPart, bool BothOutcomes>
__attribute__((always_inline)) inline unsigned halve_lanes(const columns& c, std::size_t k,
                                                           const bounds<typename lanes<L>::f64>& r)
{
    using F = typename lanes<L>::f64;
    using U = typename lanes<L>::u64;
    const U m = load<U>(c.x, k);
    const U old_a = load<U>(c.a, k);
    const U old_b = load<U>(c.b, k);
    const U b_moves = moves_b(load<U>(c.y, k), load<U>(c.left, k));
    const U a = select(b_moves, old_a, m);
    const U b = select(b_moves, m, old_b);
    halving_step<U> step{};
    if constexpr (BothOutcomes) {
        const auto b_moved =
            step_from<F, U, TwoPart>(reinterpret_cast<F>(old_a), reinterpret_cast<F>(m), m, r);
        const auto a_moved =
            step_from<F, U, TwoPart>(reinterpret_cast<F>(m), reinterpret_cast<F>(old_b), m, r);
        step = {select(b_moves, b_moved.x, a_moved.x), select(b_moves, b_moved.ends, a_moved.ends)};
    } else {
        step = step_from<F, U, TwoPart>(reinterpret_cast<F>(a), reinterpret_cast<F>(b), m, r);
    }
    store(c.a, k, a);
    store(c.b, k, b);
    store(c.x, k, step.x);
    return sign_bits(step.ends);
}

// The header's loop in the order of the doubles, for L lanes at k: the
// ends meet as neighbours, or, under a two-part rule, the width between the
// doubles at their places falls under the bound at them, and the lane ends
// on its last midpoint, which stays in x.
template <int L, bool TwoPart>
__attribute__((always_inline)) inline unsigned place_lanes(const columns& c, std::size_t k,
                                                           const bounds<typename lanes<L>::f64>& r)
{
    using F = typename lanes<L>::f64;
    using U = typename lanes<L>::u64;
    const U b_moves = moves_b(load<U>(c.y, k), load<U>(c.left, k));
    const U m = load<U>(c.pm, k);
    const U pa = select(b_moves, load<U>(c.pa, k), m);
    const U pb = select(b_moves, m, load<U>(c.pb, k));
    // Neighbours when the gap, unsigned, is at most 1: zero but for its
    // lowest bit.
    const U gap = pb - pa;
    U done = reinterpret_cast<U>((gap & ~splat<U>(std::uint64_t{1})) == U{});
    if constexpr (TwoPart) {
        const F at_a = reinterpret_cast<F>(double_at(pa));
        const F at_b = reinterpret_cast<F>(double_at(pb));
        const F width = rounded(at_b - at_a);
        // The single solve takes no bound at neighbours, which end the
        // lane anyway, and the bound at them, whose smaller magnitude may
        // be the largest that the lane's bracket reached, may overflow:
        // there relative is taken as +0, which raises no flag.
        const F relative = reinterpret_cast<F>(~done & reinterpret_cast<U>(r.relative));
        const F bound = two_part_bound<F, U>(at_a, at_b, r.absolute, relative);
        done |= reinterpret_cast<U>(width < bound);
    }
    const U next = pa + (gap >> 1);
    store(c.pa, k, pa);
    store(c.pb, k, pb);
    store(c.pm, k, next);
    store(c.x, k, select(done, load<U>(c.x, k), double_at(next)));
    return sign_bits(done);
}

// Whether the halving step from the bracket that f's value does not leave,
// which the lanes' single solves never take, raises no flag that they do
// not, so that a group may take both outcomes: inexact is already raised,
// and so is underflow, or no lane can underflow. Underflow needs a halved
// width below 2^-1022, inexact; the widths of both halves are at least
// the spacing of the doubles at the ends, or at least an end's magnitude
// across zero, so ends of magnitudes of 2^-960 or more, a spacing of
// 2^-1012 or more, cannot. Only the group's first `count` slots hold
// running lanes; the padding's zeros raise nothing.
template <int L>
__attribute__((always_inline)) inline bool speculation_hidden(const columns& c, std::size_t count)
{
    using U = typename lanes<L>::u64;
    const raised_flags raised = flags_raised();
    if (!raised.inexact) {
        return false;
    }
    if (raised.underflow) {
        return true;
    }
    const U magnitude = splat<U>(~biseccion_detail::sign_bit);
    const U smallest = splat<U>(std::uint64_t{0x03f0000000000000});  // 2^-960
    unsigned small = 0;
    for (std::size_t k = 0; k < group; k += L) {
        const U a = load<U>(c.a, k) & magnitude;
        const U b = load<U>(c.b, k) & magnitude;
        small |= sign_bits(reinterpret_cast<U>(a < smallest) | reinterpret_cast<U>(b < smallest))
                 << k;
    }
    return (small & ((1U << count) - 1U)) == 0;
}

// L lanes at k + I, and those after them up to the group's end.
template <int L, bool TwoPart, bool Halve, bool BothOutcomes = false, std::size_t I = 0>
__attribute__((always_inline)) inline unsigned update_group(const columns& c, std::size_t k,
                                                            const bounds<typename lanes<L>::f64>& r)
{
    unsigned bits = (Halve ? halve_lanes<L, TwoPart, BothOutcomes>(c, k + I, r)
                           : place_lanes<L, TwoPart>(c, k + I, r))
                    << I;
    if constexpr (I + L < group) {
        bits |= update_group<L, TwoPart, Halve, BothOutcomes, I + L>(c, k, r);
    }
    return bits;
}

// The bits of the slots that hold running lanes in the last group of a set
// of `count`, which ends within it: its padding, copies of lanes that ran or
// zeros, would otherwise end on every pass and wake the driver's retirement
// for nothing.
__attribute__((always_inline)) inline unsigned last_group_bits(std::size_t count)
{
    return (1U << (count % group)) - 1U;
}

// A pass over the set's groups, in vectors of L lanes. A vector wider than
// a group covers groups of running lanes only while they last, and one of
// Narrow lanes the rest, since the columns end at the last group's end.
template <int L, int Narrow, bool TwoPart, bool Halve>
__attribute__((always_inline)) inline bool update(lane_set& s, const stop_rule& rule)
{
    const columns c{s.x, s.y, s.left, s.a, s.b, s.pa, s.pb, s.pm};
    std::uint8_t* const finished = s.finished;
    // The count, read once: the stores of bits below may alias s.
    const std::size_t count = s.count;
    const std::size_t groups = (count + group - 1) / group;
    const std::size_t whole_groups = count / group;
    constexpr std::size_t per_vector = L > static_cast<int>(group) ? L / group : 1;
    // NOLINTNEXTLINE(bugprone-branch-clone): Narrow is L for the narrowest vectors
    constexpr int tail = per_vector > 1 ? Narrow : L;
    if (count <= group) {
        // One group, the last: a call of a few lanes, or the end of a
        // larger one, where the loops below would cost much of the pass,
        // and where each pass waits on the one before it, so that halving
        // lanes work out both outcomes where that raises no flag of its
        // own. Not under a two-part rule: its bound at the bracket not
        // taken, of a larger least magnitude than any the solve meets,
        // could overflow where the solve's does not.
        const auto r = bounds_of<typename lanes<tail>::f64>(rule);
        unsigned bits = 0;
        if (!TwoPart && Halve && speculation_hidden<tail>(c, count)) {
            bits = update_group<tail, TwoPart, Halve, true>(c, 0, r);
        } else {
            bits = update_group<tail, TwoPart, Halve, false>(c, 0, r);
        }
        bits &= (1U << count) - 1U;
        finished[0] = static_cast<std::uint8_t>(bits);
        return bits != 0;
    }
    unsigned any = 0;
    std::size_t g = 0;
    if constexpr (per_vector > 1) {
        const auto r = bounds_of<typename lanes<L>::f64>(rule);
        for (; g + per_vector <= whole_groups; g += per_vector) {
            const unsigned bits = Halve ? halve_lanes<L, TwoPart, false>(c, g * group, r)
                                        : place_lanes<L, TwoPart>(c, g * group, r);
            for (std::size_t i = 0; i < per_vector; ++i) {
                finished[g + i] = static_cast<std::uint8_t>(bits >> (i * group) & 0xfU);
            }
            any |= bits;
        }
    }
    const auto r = bounds_of<typename lanes<tail>::f64>(rule);
    for (; g < whole_groups; ++g) {
        const unsigned bits = update_group<tail, TwoPart, Halve>(c, g * group, r);
        finished[g] = static_cast<std::uint8_t>(bits);
        any |= bits;
    }
    if (g < groups) {
        const unsigned bits =
            update_group<tail, TwoPart, Halve>(c, g * group, r) & last_group_bits(count);
        finished[g] = static_cast<std::uint8_t>(bits);
        any |= bits;
    }
    return any != 0;
}

// The passes of a kernel of vectors of L lanes, the rule's kind chosen once
// for all of them, so that the updates are inlined into their loop, with
// the compaction CloseUp, where the kernel has its own.
template <int L, int Narrow = L, compaction CloseUp = nullptr>
passes_end run(lane_set& halving, lane_set& places, lane_kind first, const stop_rule& rule,
               biseccion_detail::batch_function_ref f, const updates& flushing, double* roots)
{
    return rule.two_part
               ? run_passes<update<L, Narrow, true, true>, update<L, Narrow, true, false>, CloseUp>(
                     halving, places, first, rule, f, flushing, roots)
               : run_passes<update<L, Narrow, false, true>, update<L, Narrow, false, false>,
                            CloseUp>(halving, places, first, rule, f, flushing, roots);
}

#if defined(__AVX2__)
// For each mask of a group's lanes that run on, the 32-bit indices that
// bring those lanes' 64-bit elements to the front of the group in their
// order, the others after them. Plain arrays in types of this file's own:
// std::array's members are inline functions of external linkage, which an
// unoptimised build would emit here, compiled for this file's instruction
// set, for the linker to choose for every other object.
// NOLINTBEGIN(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
struct lane_order {
    std::int32_t index[2 * group];
};

struct lane_orders {
    lane_order of[16];
};
// NOLINTEND(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)

constexpr lane_orders front_orders()
{
    lane_orders orders{};
    for (unsigned kept = 0; kept < 16; ++kept) {
        std::size_t slot = 0;
        // The lanes that run on first (wanted 1), then the others.
        for (unsigned wanted = 2; wanted-- > 0;) {
            for (unsigned lane = 0; lane < group; ++lane) {
                if ((kept >> lane & 1U) == wanted) {
                    // The loops bound kept below 16 and slot below 2 * group.
                    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-constant-array-index)
                    orders.of[kept].index[2 * slot] = static_cast<std::int32_t>(2 * lane);
                    orders.of[kept].index[2 * slot + 1] = static_cast<std::int32_t>(2 * lane + 1);
                    // NOLINTEND(cppcoreguidelines-pro-bounds-constant-array-index)
                    ++slot;
                }
            }
        }
    }
    return orders;
}

// NOLINTNEXTLINE(misc-definitions-in-headers): internal, a copy per file
alignas(32) constexpr lane_orders front_order = front_orders();

// A group of each column given, from slot `from`, with its lanes in `order`,
// stored from slot `to`, at or below `from`: each group is loaded before it
// is stored.
template <class... T>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): from, then to, as a copy reads
__attribute__((always_inline)) inline void move_group(__m256i order, std::size_t from,
                                                      std::size_t to, T*... column)
{
    using U = lanes<4>::u64;
    const auto one = [&](auto* c) {
        const auto v = reinterpret_cast<__m256i>(load<U>(c, from));
        store(c, to, reinterpret_cast<U>(_mm256_permutevar8x32_epi32(v, order)));
    };
    (one(column), ...);
}

// Writes the roots of a group's finished lanes from slot `from`, their
// bits in `ended`: x, put back onto the bracket for a halving lane, as
// onto_bracket does it, by places (x, a and b are never NaN there), and x
// for a lane in the order of the doubles.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a group, then what ended in it
__attribute__((always_inline)) inline void write_roots(const lane_set& s, std::size_t from,
                                                       unsigned ended, double* root)
{
    using U = lanes<4>::u64;
    using I = lanes<4>::i64;
    U found = load<U>(s.x, from);
    if (s.a != nullptr) {
        const U a = load<U>(s.a, from);
        const U b = load<U>(s.b, from);
        const I place = reinterpret_cast<I>(place_of(found));
        const U below_a = reinterpret_cast<U>(place < reinterpret_cast<I>(place_of(a)));
        const U above_b = reinterpret_cast<U>(place > reinterpret_cast<I>(place_of(b)));
        found = select(below_a, a, select(above_b, b, found));
    }
    // The roots as doubles by a vector cast, not by the header's double_of:
    // an inline function of external linkage, which must not be compiled
    // here (see batch_kernels.h).
    const auto roots = reinterpret_cast<lanes<4>::f64>(found);
    for (; ended != 0; ended &= ended - 1U) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(ended));
        root[s.lane[from + i]] = roots[i];
    }
}

// The compaction of batch_kernels.h in AVX2, a group at a time: the group's
// running lanes brought to its front by one permutation of each column,
// and the whole group stored at the next free slot, which then moves past
// its running lanes only. The slots of the last group at or above the
// count do not run on. The SSE2 kernel keeps the driver's compaction, even
// where its file is built with AVX2 on (-march=native), so there this goes
// unused.
// NOLINTNEXTLINE(misc-definitions-in-headers): internal, a copy per file
[[maybe_unused]] std::size_t close_up(lane_set& s, double* root)
{
    const std::size_t count = s.count;
    const std::size_t whole = count / group;
    const std::size_t groups = (count + group - 1) / group;
    std::size_t g = 0;
    while (g < whole && s.finished[g] == 0) {
        ++g;
    }
    std::size_t to = g * group;
    for (; g < groups; ++g) {
        const unsigned lanes_here = g == whole ? last_group_bits(count) : 0xfU;
        const unsigned ended = s.finished[g] & lanes_here;
        const unsigned kept = ~static_cast<unsigned>(s.finished[g]) & lanes_here;
        const std::size_t from = g * group;
        if (root != nullptr && ended != 0) {
            write_roots(s, from, ended, root);
        }
        const __m256i order = _mm256_load_si256(
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): kept is 4 bits
            static_cast<const __m256i*>(static_cast<const void*>(front_order.of[kept].index)));
        if (s.a != nullptr) {
            move_group(order, from, to, s.x, s.lane, s.left, s.a, s.b);
        } else {
            move_group(order, from, to, s.x, s.lane, s.left, s.pa, s.pb, s.pm);
        }
        to += static_cast<std::size_t>(__builtin_popcount(kept));
    }
    return to;
}
#endif

// The halving set's columns that assign_halving writes, copied out of it.
struct assigned_columns {
    double* x;
    std::size_t* lane;
    std::uint64_t* left;
    double* a;
    double* b;
};

// L lanes of a chunk's start at j, stored into the halving columns at k
// whatever their kind; returns the bits of those that halve from a first
// midpoint strictly inside. Such a lane has finite ends, is not bisected in
// the order of the doubles, and its midpoint, the half-width form's, lies
// strictly between its ends by places. A lane's ends are finite where their
// magnitudes lie below infinity's. Bisected in the order of the doubles,
// for ends more than one place apart, are those whose a is positive with a
// magnitude of places_from or more, or whose b is negative with one: the
// magnitude nearest to zero, of a bracket on one side of it; places_from is
// above 0, so one that holds zero is not. Lanes of any other kind compute
// their midpoints from zeros, so that no operation takes an infinity or a
// NaN, nor any value that their single solves do not take. The midpoint
// of finite ends is never NaN, so places order it.
template <int L>
__attribute__((always_inline)) inline unsigned
assign_halving_lanes(const chunk_start& c, std::size_t j, const assigned_columns& h, std::size_t k,
                     const stop_rule& rule)
{
    using F = typename lanes<L>::f64;
    using U = typename lanes<L>::u64;
    const U bits_a = load<U>(c.a, j);
    const U bits_b = load<U>(c.b, j);
    const U sign = splat<U>(biseccion_detail::sign_bit);
    const U infinity = splat<U>(biseccion_detail::infinity_bits);
    const U from = splat<U>(static_cast<std::uint64_t>(rule.places_from));
    const U magnitude_a = bits_a & ~sign;
    const U magnitude_b = bits_b & ~sign;
    const U finite = spread_sign((magnitude_a - infinity) & (magnitude_b - infinity));
    const U by_places =
        spread_sign((~(magnitude_a - from) & ~bits_a) | (~(magnitude_b - from) & bits_b));
    const U halves = finite & ~by_places;
    const F a = reinterpret_cast<F>(halves & bits_a);
    const F b = reinterpret_cast<F>(halves & bits_b);
    const F width = rounded(b - a);
    const F m = rounded(rounded(width * splat<F>(0.5)) + a);
    const U pm = place_of(reinterpret_cast<U>(m));
    const U inside = less(place_of(bits_a), pm) & less(pm, place_of(bits_b));
    store(h.x, k, m);
    if constexpr (sizeof(std::size_t) == sizeof(std::uint64_t)) {
        U lane = splat<U>(static_cast<std::uint64_t>(c.first + j));
        for (std::size_t i = 0; i < static_cast<std::size_t>(L); ++i) {
            lane[i] += i;
        }
        store(h.lane, k, lane);
    } else {
        // armhf: a std::size_t of 4 bytes.
        for (std::size_t i = 0; i < static_cast<std::size_t>(L); ++i) {
            h.lane[k + i] = c.first + j + i;
        }
    }
    // The left column: all bits set for f(a) in the negative class, which
    // is where b would move against a left end of the other class.
    store(h.left, k, moves_b(load<U>(c.y, j), U{}));
    store(h.a, k, bits_a);
    store(h.b, k, bits_b);
    return sign_bits(halves & inside);
}

// The driver's assign_halving (see batch_kernels.h), in vectors of L lanes,
// L at most a group. Under a two-part rule, or with places_from at 0 (where
// every bracket of ends more than one place apart takes the order of the
// doubles), it takes no lane.
template <int L>
std::size_t assign_halving(const chunk_start& c, std::size_t j, lane_set& halving,
                           const stop_rule& rule)
{
    if (rule.two_part || rule.places_from == 0) {
        return j;
    }
    const assigned_columns h{halving.x, halving.lane, halving.left, halving.a, halving.b};
    const std::size_t whole = c.count / group * group;
    std::size_t k = halving.count;
    for (; j < whole; j += group) {
        unsigned bits = 0;
        for (std::size_t i = 0; i < group; i += L) {
            bits |= assign_halving_lanes<L>(c, j + i, h, k + i, rule) << i;
        }
        if (bits != (1U << group) - 1U) {
            break;
        }
        k += group;
    }
    halving.count = k;
    return j;
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace
}  // namespace biseccion_kernels

#endif
