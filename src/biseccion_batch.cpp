// The batch solver: many brackets solved as lanes, each the single solve of
// biseccion_routines.h, with one call of f per pass over the running lanes.
//
// A lane's passes follow its own single solve exactly. The first call (at
// a) and the choice of method are made lane by lane, in scalar code, with
// the header's own routines; so is the end of a lane, which happens once.
// The passes between, where the time goes, update whole columns of lanes:
//  - halving lanes keep a, b and the pending midpoint as doubles;
//  - lanes in the order of the doubles keep the places of a, b and the
//    midpoint as int64;
//  - lanes whose first midpoint cannot shrink the bracket (equal or
//    neighbouring ends, an infinite or NaN end, b < a) make that one call
//    and end.
// After each pass the finished lanes are written out, and the running ones
// close up in their order, so that f only ever sees running lanes, in
// increasing order, with lanes of consecutive ids side by side.
//
// The column updates exist as portable scalar code and, on x86-64, as SSE2
// and AVX2 code, chosen once per process. The scalar code is the header's
// method, lane by lane. The vector code, like the header, takes the class
// of a value from its bits, so that no NaN that f returns raises a flag,
// and orders doubles so that no mode of the processor, which f may change
// at any call, changes a decision. Each operation of a midpoint is rounded
// on its own in all three: this file is compiled without contraction, and
// the vector code also puts barriers between the operations.

#include "biseccion_routines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_X86_KERNELS 1
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_X86_KERNELS 0
#endif

namespace {

using namespace biseccion_detail;  // NOLINT(google-build-using-namespace)

// Lanes per group: one AVX2 vector, two SSE2 vectors, the padding of f's
// arrays, and the unit in which a column update reports finished lanes.
constexpr std::size_t group = 4;
// Lanes solved at a time: their columns stay in the caches.
constexpr std::size_t chunk = 1024;

std::size_t padded(std::size_t m)
{
    return (m + group - 1) / group * group;
}

// A lane's left column: all bits set when f(a) was negative, so that the
// vector code can compare it with a mask of the classes of f(m).
std::uint64_t left_column(double fa)
{
    return non_negative(fa) ? 0 : ~std::uint64_t{0};
}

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

// when ? x : y by masks rather than a branch: which end moved is as good as
// random, and a mispredicted branch costs more than the finish itself.
double pick(bool when, double x, double y)
{
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(when);
    const std::uint64_t bits = (bits_of(x) & mask) | (bits_of(y) & ~mask);
    double z = 0.0;
    std::memcpy(&z, &bits, sizeof z);
    return z;
}

// Whether the last call of lane k moved b: its value's class is not a's.
bool moved_b(const lane_set& s, std::size_t k)
{
    return !non_negative(s.y[k]) != (s.left[k] != 0);
}

// The stopping rule of a batch call: an absolute tolerance, as a place and
// as the bound that the vector code compares widths with (every width is
// under infinity, as every width's place is under a NaN tolerance's), or a
// two-part tolerance, whose bound each lane takes at its own ends.
struct stop_rule {
    std::int64_t tolerance_place;
    double tolerance_bound;
    bool two_part;
    two_part_rule parts;
};

// Whether a lane of ends a < b and this width is narrow.
bool narrow(const stop_rule& rule, double width, double a, double b)
{
    return rule.two_part ? narrow(rule.parts, width, a, b) : place_of(width) < rule.tolerance_place;
}

// Whether [a, b] is bisected in the order of the doubles, as bisect or
// bisect_two_part chooses.
bool takes_places(const stop_rule& rule, double a, double b)
{
    return rule.two_part ? by_places(a, b, rule.parts) : by_places(a, b, rule.tolerance_place);
}

// The update of one pass, given y = f(x): which end moves onto x, then the
// next midpoint into x, and a bit in `finished` for each lane that ends.
// Each returns whether any lane did. A lane that ends keeps in y the value
// that told which end moved, from which its root is found (see the finish
// functions below).
struct kernels {
    const char* name;
    bool (*halve)(lane_set& s, const stop_rule& rule);
    bool (*places)(lane_set& s, const stop_rule& rule);
};

// The header's loop of halving, one pass of each lane: the halved width
// falling under the tolerance ends the lane on its last midpoint, a
// midpoint that rounds onto an end ends it on that midpoint, uncalled. The
// next midpoint is computed either way, and the ends chosen by value, so
// that no branch depends on the lane's data. Whole groups are updated,
// padding included, with their bits gathered before one store.
bool halve_scalar(lane_set& s, const stop_rule& rule)
{
    unsigned any = 0;
    for (std::size_t base = 0; base < s.count; base += group) {
        unsigned bits = 0;
        for (std::size_t k = base; k < base + group; ++k) {
            const double m = s.x[k];
            const bool moves_b = moved_b(s, k);
            const double a = pick(moves_b, s.a[k], m);
            const double b = pick(moves_b, m, s.b[k]);
            s.a[k] = a;
            s.b[k] = b;
            const double width = width_of(a, b);
            const double next = half_width_above(a, width);
            s.x[k] = next;
            const bool done = (static_cast<unsigned>(narrow(rule, width, a, b)) |
                               static_cast<unsigned>(!strictly_inside(a, next, b))) != 0U;
            bits |= static_cast<unsigned>(done) << (k - base);
        }
        s.finished[base / group] = static_cast<std::uint8_t>(bits);
        any |= bits;
    }
    return any != 0;
}

// Whether a lane in the order of the doubles, at the places pa < pb, is
// narrow: the width and the bound between the doubles at them.
bool narrow_at_places(const stop_rule& rule, std::int64_t pa, std::int64_t pb)
{
    const double a = double_at(pa);
    const double b = double_at(pb);
    return narrow(rule, width_of(a, b), a, b);
}

// The header's loop in the order of the doubles: the ends meet as
// neighbours, or the bracket is narrow under a two-part rule, and the lane
// ends on its last midpoint. The ends that the rule measures are the
// doubles at the places: a zero given as -0 gives the width and the bound
// of +0.
bool places_scalar(lane_set& s, const stop_rule& rule)
{
    unsigned any = 0;
    for (std::size_t base = 0; base < s.count; base += group) {
        unsigned bits = 0;
        for (std::size_t k = base; k < base + group; ++k) {
            const bool moves_b = moved_b(s, k);
            const std::int64_t pa = moves_b ? s.pa[k] : s.pm[k];
            const std::int64_t pb = moves_b ? s.pm[k] : s.pb[k];
            s.pa[k] = pa;
            s.pb[k] = pb;
            s.pm[k] = halfway_place(pa, pb);
            s.x[k] = double_at(s.pm[k]);
            const bool done =
                places_between(pa, pb) <= 1 || (rule.two_part && narrow_at_places(rule, pa, pb));
            bits |= static_cast<unsigned>(done) << (k - base);
        }
        s.finished[base / group] = static_cast<std::uint8_t>(bits);
        any |= bits;
    }
    return any != 0;
}

constexpr kernels scalar_kernels{"scalar", halve_scalar, places_scalar};

#if BISECCION_X86_KERNELS

// The vector code loads and stores columns of int64 and uint64 as vectors,
// and takes arrays of columns side by side.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,bugprone-easily-swappable-parameters)
//
// The class of a value of f is taken from its bits, with integer
// operations, never with a floating-point compare: those raise the invalid
// flag on a signalling NaN (and, but for the few quiet ones, on any NaN),
// which f may well return, and under denormals-are-zero, which f may set
// at any call, they read a negative subnormal as -0. Widths, bounds and
// halving midpoints, which are never NaN, are compared by the processor
// (see pass_kernels); the places of the order of the doubles are integers.
// Only the width, the bound and the midpoint are floating-point arithmetic,
// the same operations as the single solve's, in whatever mode the process
// is in at the time.

// Vector barriers: the value passes through a register the compiler cannot
// see into, so no multiply and add on either side of it are fused.
__m128d rounded2(__m128d v)
{
    __asm__("" : "+x"(v));
    return v;
}

// All bits of each 64-bit lane set from its sign bit.
__m128i spread_sign2(__m128i v)
{
    return _mm_shuffle_epi32(_mm_srai_epi32(v, 31), _MM_SHUFFLE(3, 3, 1, 1));
}

__m128i select2(__m128i mask, __m128i if_set, __m128i if_clear)
{
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// Whether b moves, as a full mask, for two lanes at k: the class of y is
// negative for a NaN (a magnitude above infinity's) and for a set sign bit
// with a magnitude other than zero, and b moves when that differs from the
// class at a. Both tests are taken in the sign bit: infinity - magnitude is
// negative for a NaN, and magnitude - 1 only for a zero.
__m128i moves_b2(const double* y, const std::uint64_t* left, std::size_t k)
{
    const __m128i bits = _mm_load_si128(reinterpret_cast<const __m128i*>(y + k));
    const __m128i magnitude = _mm_srli_epi64(_mm_slli_epi64(bits, 1), 1);
    const __m128i nan =
        _mm_sub_epi64(_mm_set1_epi64x(static_cast<long long>(infinity_bits)), magnitude);
    const __m128i below_zero = _mm_andnot_si128(_mm_sub_epi64(magnitude, _mm_set1_epi64x(1)), bits);
    const __m128i negative = spread_sign2(_mm_or_si128(nan, below_zero));
    const __m128i left_class = _mm_load_si128(reinterpret_cast<const __m128i*>(left + k));
    return _mm_xor_si128(negative, left_class);
}

// One group of halving lanes at k: two vectors of two. The width and the
// midpoint are placed by the processor's ordered compares (see
// pass_kernels for the one mode in which they would not agree with the
// places of the doubles); their operands are finite, never NaN, so they
// raise no flag.
// The bound of two halving lanes of a two-part rule, at their ends: the
// operations of bound_at, the product rounded before the sum.
// The magnitudes are the ends with the sign bit cleared; one sign is a
// sign bit that the ends share, and non-zero a magnitude above +0.
__m128d two_part_bound2(__m128d a, __m128d b, __m128d absolute, __m128d relative)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d magnitude_a = _mm_andnot_pd(sign, a);
    const __m128d magnitude_b = _mm_andnot_pd(sign, b);
    const __m128i signs_differ = spread_sign2(_mm_castpd_si128(_mm_xor_pd(a, b)));
    const __m128d one_sign =
        _mm_andnot_pd(_mm_castsi128_pd(signs_differ),
                      _mm_and_pd(_mm_cmpgt_pd(magnitude_a, zero), _mm_cmpgt_pd(magnitude_b, zero)));
    const __m128d product =
        rounded2(_mm_mul_pd(relative, rounded2(_mm_min_pd(magnitude_a, magnitude_b))));
    const __m128d bound = rounded2(_mm_add_pd(absolute, product));
    return _mm_or_pd(_mm_and_pd(one_sign, bound), _mm_andnot_pd(one_sign, absolute));
}

// The bound of an absolute tolerance, or of the two parts.
struct bounds2 {
    __m128d bound;
    __m128d absolute;
    __m128d relative;
};

template <bool TwoPart>
__attribute__((always_inline)) inline int halve_two(double* x, double* a, double* b,
                                                    const double* y, const std::uint64_t* left,
                                                    std::size_t k, const bounds2& bounds)
{
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(x + k));
    const __m128i moves_b = moves_b2(y, left, k);
    const __m128d new_a = _mm_castsi128_pd(
        select2(moves_b, _mm_load_si128(reinterpret_cast<const __m128i*>(a + k)), m));
    const __m128d new_b = _mm_castsi128_pd(
        select2(moves_b, m, _mm_load_si128(reinterpret_cast<const __m128i*>(b + k))));
    const __m128d width = rounded2(_mm_sub_pd(new_b, new_a));
    const __m128d bound =
        TwoPart ? two_part_bound2(new_a, new_b, bounds.absolute, bounds.relative) : bounds.bound;
    const __m128d narrow_lanes = _mm_cmplt_pd(width, bound);
    const __m128d next = rounded2(_mm_add_pd(rounded2(_mm_mul_pd(width, _mm_set1_pd(0.5))), new_a));
    const __m128d outside = _mm_or_pd(_mm_cmple_pd(next, new_a), _mm_cmpge_pd(next, new_b));
    _mm_store_pd(a + k, new_a);
    _mm_store_pd(b + k, new_b);
    _mm_store_pd(x + k, next);
    return _mm_movemask_pd(_mm_or_pd(narrow_lanes, outside));
}

template <bool TwoPart>
bool halve_sse2_with(lane_set& s, const stop_rule& rule)
{
    const bounds2 bounds{_mm_set1_pd(rule.tolerance_bound), _mm_set1_pd(rule.parts.absolute),
                         _mm_set1_pd(rule.parts.relative)};
    double* const x = s.x;
    double* const a = s.a;
    double* const b = s.b;
    const double* const y = s.y;
    const std::uint64_t* const left = s.left;
    std::uint8_t* const finished = s.finished;
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t k = 0; k < count; k += group) {
        const int low = halve_two<TwoPart>(x, a, b, y, left, k, bounds);
        const int high = halve_two<TwoPart>(x, a, b, y, left, k + 2, bounds);
        finished[k / group] = static_cast<std::uint8_t>(low | high << 2);
        any |= finished[k / group];
    }
    return any != 0;
}

bool halve_sse2(lane_set& s, const stop_rule& rule)
{
    return rule.two_part ? halve_sse2_with<true>(s, rule) : halve_sse2_with<false>(s, rule);
}

// The doubles at two places: the magnitude, negated back for a negative
// place, under the sign bit.
__m128i double_at2(__m128i place)
{
    const __m128i negative = spread_sign2(place);
    const __m128i magnitude = _mm_sub_epi64(_mm_xor_si128(place, negative), negative);
    return _mm_or_si128(magnitude,
                        _mm_and_si128(negative, _mm_set1_epi64x(static_cast<long long>(sign_bit))));
}

// One group of lanes in the order of the doubles at k: two vectors of two.
// Under a two-part rule a lane also ends when the width between the
// doubles at its places is under the bound at them.
template <bool TwoPart>
__attribute__((always_inline)) inline int
places_two(double* x, std::int64_t* pa, std::int64_t* pb, std::int64_t* pm, const double* y,
           const std::uint64_t* left, std::size_t k, const bounds2& bounds)
{
    const __m128i one = _mm_set1_epi64x(1);
    const __m128i moves_b = moves_b2(y, left, k);
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(pm + k));
    const __m128i new_a =
        select2(moves_b, _mm_load_si128(reinterpret_cast<const __m128i*>(pa + k)), m);
    const __m128i new_b =
        select2(moves_b, m, _mm_load_si128(reinterpret_cast<const __m128i*>(pb + k)));
    // Neighbours when the gap, unsigned, is at most 1: zero but for its
    // lowest bit, in both halves of the 64-bit lane.
    const __m128i gap = _mm_sub_epi64(new_b, new_a);
    const __m128i zero_halves = _mm_cmpeq_epi32(_mm_andnot_si128(one, gap), _mm_setzero_si128());
    __m128i done =
        _mm_and_si128(zero_halves, _mm_shuffle_epi32(zero_halves, _MM_SHUFFLE(2, 3, 0, 1)));
    if (TwoPart) {
        const __m128d at_a = _mm_castsi128_pd(double_at2(new_a));
        const __m128d at_b = _mm_castsi128_pd(double_at2(new_b));
        const __m128d width = rounded2(_mm_sub_pd(at_b, at_a));
        const __m128d bound = two_part_bound2(at_a, at_b, bounds.absolute, bounds.relative);
        done = _mm_or_si128(done, _mm_castpd_si128(_mm_cmplt_pd(width, bound)));
    }
    const __m128i next = _mm_add_epi64(new_a, _mm_srli_epi64(gap, 1));
    const __m128i at = double_at2(next);
    _mm_store_si128(reinterpret_cast<__m128i*>(pa + k), new_a);
    _mm_store_si128(reinterpret_cast<__m128i*>(pb + k), new_b);
    _mm_store_si128(reinterpret_cast<__m128i*>(pm + k), next);
    _mm_store_si128(reinterpret_cast<__m128i*>(x + k), at);
    return _mm_movemask_pd(_mm_castsi128_pd(done));
}

template <bool TwoPart>
bool places_sse2_with(lane_set& s, const stop_rule& rule)
{
    const bounds2 bounds{_mm_set1_pd(rule.tolerance_bound), _mm_set1_pd(rule.parts.absolute),
                         _mm_set1_pd(rule.parts.relative)};
    double* const x = s.x;
    std::int64_t* const pa = s.pa;
    std::int64_t* const pb = s.pb;
    std::int64_t* const pm = s.pm;
    const double* const y = s.y;
    const std::uint64_t* const left = s.left;
    std::uint8_t* const finished = s.finished;
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t k = 0; k < count; k += group) {
        const int low = places_two<TwoPart>(x, pa, pb, pm, y, left, k, bounds);
        const int high = places_two<TwoPart>(x, pa, pb, pm, y, left, k + 2, bounds);
        finished[k / group] = static_cast<std::uint8_t>(low | high << 2);
        any |= finished[k / group];
    }
    return any != 0;
}

bool places_sse2(lane_set& s, const stop_rule& rule)
{
    return rule.two_part ? places_sse2_with<true>(s, rule) : places_sse2_with<false>(s, rule);
}

constexpr kernels sse2_kernels{"sse2", halve_sse2, places_sse2};

// The same updates on four lanes. Each function clears the upper halves of
// the vector registers on its way out, so that the SSE code of f that runs
// next pays no penalty for them.

__attribute__((target("avx2"))) __m256d rounded4(__m256d v)
{
    __asm__("" : "+x"(v));
    return v;
}

__attribute__((target("avx2"))) __m256i load4(const void* column, std::size_t k)
{
    return _mm256_load_si256(static_cast<const __m256i*>(column) + k / 4);
}

__attribute__((target("avx2"))) void store4(void* column, std::size_t k, __m256i v)
{
    _mm256_store_si256(static_cast<__m256i*>(column) + k / 4, v);
}

// Each lane of if_clear, or of if_set where the mask's lane is set; the
// blend moves bits only.
__attribute__((target("avx2"))) __m256i select4(__m256i mask, __m256i if_set, __m256i if_clear)
{
    return _mm256_castpd_si256(_mm256_blendv_pd(
        _mm256_castsi256_pd(if_clear), _mm256_castsi256_pd(if_set), _mm256_castsi256_pd(mask)));
}

// Whether b moves, as a full mask, for four lanes at k: a negative class
// is a magnitude above infinity's (NaN), or a set sign bit with a
// magnitude other than zero.
__attribute__((target("avx2"))) __m256i moves_b4(const double* y, const std::uint64_t* left,
                                                 std::size_t k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bits = load4(y, k);
    const __m256i magnitude =
        _mm256_andnot_si256(_mm256_set1_epi64x(static_cast<long long>(sign_bit)), bits);
    const __m256i nan =
        _mm256_cmpgt_epi64(magnitude, _mm256_set1_epi64x(static_cast<long long>(infinity_bits)));
    const __m256i below_zero =
        _mm256_and_si256(_mm256_cmpgt_epi64(zero, bits), _mm256_cmpgt_epi64(magnitude, zero));
    return _mm256_xor_si256(_mm256_or_si256(nan, below_zero), load4(left, k));
}

// The bound of four halving lanes of a two-part rule, at their ends, as in
// two_part_bound2; the tests of the magnitudes are integer compares.
__attribute__((target("avx2"))) __m256d two_part_bound4(__m256d a, __m256d b, __m256d absolute,
                                                        __m256d relative)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sign = _mm256_set1_epi64x(static_cast<long long>(sign_bit));
    const __m256i magnitude_a = _mm256_andnot_si256(sign, _mm256_castpd_si256(a));
    const __m256i magnitude_b = _mm256_andnot_si256(sign, _mm256_castpd_si256(b));
    const __m256i signs_differ =
        _mm256_cmpgt_epi64(zero, _mm256_xor_si256(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    const __m256i one_sign =
        _mm256_andnot_si256(signs_differ, _mm256_and_si256(_mm256_cmpgt_epi64(magnitude_a, zero),
                                                           _mm256_cmpgt_epi64(magnitude_b, zero)));
    const __m256i smaller =
        select4(_mm256_cmpgt_epi64(magnitude_a, magnitude_b), magnitude_b, magnitude_a);
    const __m256d product =
        rounded4(_mm256_mul_pd(relative, rounded4(_mm256_castsi256_pd(smaller))));
    const __m256d bound = rounded4(_mm256_add_pd(absolute, product));
    return _mm256_blendv_pd(absolute, bound, _mm256_castsi256_pd(one_sign));
}

template <bool TwoPart>
__attribute__((target("avx2"))) bool halve_avx2_with(lane_set& s, const stop_rule& rule)
{
    const __m256d tolerance_bound = _mm256_set1_pd(rule.tolerance_bound);
    const __m256d absolute = _mm256_set1_pd(rule.parts.absolute);
    const __m256d relative = _mm256_set1_pd(rule.parts.relative);
    const __m256d half = _mm256_set1_pd(0.5);
    double* const x = s.x;
    double* const a = s.a;
    double* const b = s.b;
    const double* const y = s.y;
    const std::uint64_t* const left = s.left;
    std::uint8_t* const finished = s.finished;
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t k = 0; k < count; k += group) {
        const __m256i m = load4(x, k);
        const __m256i moves_b = moves_b4(y, left, k);
        const __m256d new_a = _mm256_castsi256_pd(select4(moves_b, load4(a, k), m));
        const __m256d new_b = _mm256_castsi256_pd(select4(moves_b, m, load4(b, k)));
        const __m256d width = rounded4(_mm256_sub_pd(new_b, new_a));
        const __m256d bound =
            TwoPart ? two_part_bound4(new_a, new_b, absolute, relative) : tolerance_bound;
        const __m256d narrow_lanes = _mm256_cmp_pd(width, bound, _CMP_LT_OQ);
        const __m256d next = rounded4(_mm256_add_pd(rounded4(_mm256_mul_pd(width, half)), new_a));
        const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(next, new_a, _CMP_LE_OQ),
                                             _mm256_cmp_pd(next, new_b, _CMP_GE_OQ));
        _mm256_store_pd(a + k, new_a);
        _mm256_store_pd(b + k, new_b);
        _mm256_store_pd(x + k, next);
        finished[k / group] =
            static_cast<std::uint8_t>(_mm256_movemask_pd(_mm256_or_pd(narrow_lanes, outside)));
        any |= finished[k / group];
    }
    _mm256_zeroupper();
    return any != 0;
}

__attribute__((target("avx2"))) bool halve_avx2(lane_set& s, const stop_rule& rule)
{
    return rule.two_part ? halve_avx2_with<true>(s, rule) : halve_avx2_with<false>(s, rule);
}

// The doubles at four places, as double_at2.
__attribute__((target("avx2"))) __m256i double_at4(__m256i place)
{
    const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), place);
    const __m256i magnitude = _mm256_sub_epi64(_mm256_xor_si256(place, negative), negative);
    return _mm256_or_si256(
        magnitude,
        _mm256_and_si256(negative, _mm256_set1_epi64x(static_cast<long long>(sign_bit))));
}

template <bool TwoPart>
__attribute__((target("avx2"))) bool places_avx2_with(lane_set& s, const stop_rule& rule)
{
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256d absolute = _mm256_set1_pd(rule.parts.absolute);
    const __m256d relative = _mm256_set1_pd(rule.parts.relative);
    double* const x = s.x;
    std::int64_t* const pa = s.pa;
    std::int64_t* const pb = s.pb;
    std::int64_t* const pm = s.pm;
    const double* const y = s.y;
    const std::uint64_t* const left = s.left;
    std::uint8_t* const finished = s.finished;
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t k = 0; k < count; k += group) {
        const __m256i moves_b = moves_b4(y, left, k);
        const __m256i m = load4(pm, k);
        const __m256i new_a = select4(moves_b, load4(pa, k), m);
        const __m256i new_b = select4(moves_b, m, load4(pb, k));
        const __m256i gap = _mm256_sub_epi64(new_b, new_a);
        __m256i done = _mm256_cmpeq_epi64(_mm256_andnot_si256(one, gap), zero);
        if (TwoPart) {
            const __m256d at_a = _mm256_castsi256_pd(double_at4(new_a));
            const __m256d at_b = _mm256_castsi256_pd(double_at4(new_b));
            const __m256d width = rounded4(_mm256_sub_pd(at_b, at_a));
            const __m256d bound = two_part_bound4(at_a, at_b, absolute, relative);
            done =
                _mm256_or_si256(done, _mm256_castpd_si256(_mm256_cmp_pd(width, bound, _CMP_LT_OQ)));
        }
        const __m256i next = _mm256_add_epi64(new_a, _mm256_srli_epi64(gap, 1));
        const __m256i at = double_at4(next);
        store4(pa, k, new_a);
        store4(pb, k, new_b);
        store4(pm, k, next);
        store4(x, k, at);
        finished[k / group] =
            static_cast<std::uint8_t>(_mm256_movemask_pd(_mm256_castsi256_pd(done)));
        any |= finished[k / group];
    }
    _mm256_zeroupper();
    return any != 0;
}

__attribute__((target("avx2"))) bool places_avx2(lane_set& s, const stop_rule& rule)
{
    return rule.two_part ? places_avx2_with<true>(s, rule) : places_avx2_with<false>(s, rule);
}

constexpr kernels avx2_kernels{"avx2", halve_avx2, places_avx2};
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,bugprone-easily-swappable-parameters)

// Denormals-are-zero, bit 6 of MXCSR.
bool reads_subnormals_as_zero()
{
    return (_mm_getcsr() & 0x40U) != 0;
}

#endif

// The kernel for this process: the best the processor has, under the cap
// that BISECCION_MAX_ISA sets (scalar, sse2 or avx2; anything else, or
// nothing, sets none).
const kernels& choose_kernels()
{
#if BISECCION_X86_KERNELS
    const char* cap = std::getenv("BISECCION_MAX_ISA");  // NOLINT(concurrency-mt-unsafe)
    const bool scalar_only = cap != nullptr && std::strcmp(cap, "scalar") == 0;
    const bool sse2_only = cap != nullptr && std::strcmp(cap, "sse2") == 0;
    if (scalar_only) {
        return scalar_kernels;
    }
    __builtin_cpu_init();
    if (!sse2_only && __builtin_cpu_supports("avx2")) {
        return avx2_kernels;
    }
    return sse2_kernels;
#else
    return scalar_kernels;
#endif
}

const kernels& process_kernels()
{
    static const kernels& chosen = choose_kernels();
    return chosen;
}

// The kernels for a pass. The vector code compares widths with bounds, and
// places halving midpoints between the ends, by the processor's compares,
// which agree with the places of the doubles in every mode but one:
// denormals-are-zero, which reads subnormal operands as zero. f may set it
// at any call, so the mode is read after each, and a pass in that mode
// runs the scalar code.
const kernels& pass_kernels(const kernels& chosen)
{
#if BISECCION_X86_KERNELS
    if (reads_subnormals_as_zero()) {
        return scalar_kernels;
    }
#endif
    return chosen;
}

// Fills the padding of a set that was just filled, up to the next group:
// f and the vector code read there, and find zeros, and a lane id below n.
// Later, as lanes end, the slots past the count hold lanes that ran.
void pad(lane_set& s, std::size_t any_lane)
{
    for (std::size_t j = s.count; j < padded(s.count); ++j) {
        s.x[j] = 0.0;
        s.y[j] = 0.0;
        s.lane[j] = any_lane;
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

// The lanes of one chunk: the call at a, then the three kinds of running
// lanes. All columns lie in one block per call.
class workspace {
public:
    explicit workspace(std::size_t lanes)
        : capacity_(padded(lanes)),
          block_(static_cast<unsigned char*>(::operator new(bytes(capacity_), alignment)))
    {
        start = set();
        halving = set();
        halving.a = column<double>();
        halving.b = column<double>();
        halving.finished = column<std::uint8_t>(group);
        places = set();
        places.pa = column<std::int64_t>();
        places.pb = column<std::int64_t>();
        places.pm = column<std::int64_t>();
        places.finished = column<std::uint8_t>(group);
        single_pass = set();
    }

    // NOLINTBEGIN(cppcoreguidelines-non-private-member-variables-in-classes,misc-non-private-member-variables-in-classes)
    lane_set start{};        // the lanes at a
    lane_set halving{};      // halving, running
    lane_set places{};       // in the order of the doubles, running
    lane_set single_pass{};  // whose first midpoint cannot shrink the bracket
    // NOLINTEND(cppcoreguidelines-non-private-member-variables-in-classes,misc-non-private-member-variables-in-classes)

private:
    // x, y, lane and left for each of the four sets; a and b; pa, pb, pm.
    static constexpr std::size_t columns = 4 * 4 + 2 + 3;

    // The block's size: the columns of 8-byte elements, whose capacity of a
    // multiple of 4 ends each on 32 bytes, and the two columns of bits, each
    // rounded up to 32 bytes.
    static std::size_t bytes(std::size_t capacity)
    {
        return (columns * sizeof(double) + 2 * sizeof(std::uint8_t)) * capacity + std::size_t{64};
    }

    // The next column of T, one element for each `per` lanes, 32-byte
    // aligned: the capacity is a multiple of 4, so a column of doubles ends
    // on a 32-byte boundary.
    template <class T>
    T* column(std::size_t per = 1)
    {
        unsigned char* start_of_column = block_.get() + used_;
        used_ += (sizeof(T) * capacity_ / per + 31) / 32 * 32;
        // The block is raw storage for the columns' elements.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        return reinterpret_cast<T*>(start_of_column);  // cppcheck-suppress invalidPointerCast
    }

    lane_set set()
    {
        lane_set s{};
        s.x = column<double>();
        s.y = column<double>();
        s.lane = column<std::size_t>();
        s.left = column<std::uint64_t>();
        return s;
    }

    struct release {
        void operator()(unsigned char* p) const
        {
            ::operator delete(p, alignment);
        }
    };
    static constexpr std::align_val_t alignment{32};
    std::size_t capacity_;
    std::unique_ptr<unsigned char, release> block_;
    std::size_t used_ = 0;
};

// NOLINTBEGIN(misc-non-private-member-variables-in-classes): the call's arguments
struct batch_call {
    batch_function_ref f;
    const double* a;
    const double* b;
    double tolerance;  // an absolute tolerance, or a two-part one's absolute
    stop_rule rule;
    double* root;
    biseccion_result* result;
    // NOLINTEND(misc-non-private-member-variables-in-classes)

    void evaluate(lane_set& s) const
    {
        f.call(f.object, s.x, s.lane, s.count, s.y);
    }

    // Writes a lane's root and, when the call takes results, its result,
    // from the state at the end that state_at_end() gives. The root is the
    // one that the single solve returns whatever the state, so a call
    // without results neither builds the state nor reads the ends given.
    template <class State>
    void finish(std::size_t lane, double root_found, State state_at_end) const
    {
        if (result == nullptr) {
            root[lane] = root_found;
            return;
        }
        // Read the ends before root, which may be one of their arrays.
        const double a0 = a[lane];
        const double b0 = b[lane];
        const biseccion_result r = outcome(state_at_end(), root_found, a0, b0, tolerance);
        root[lane] = r.root;
        result[lane] = r;
    }

    void solve_chunk(workspace& w, std::size_t first, std::size_t count) const;
};

// Ends a halving lane. Its root is its last midpoint when the width fell
// under the tolerance, which is the end that moved onto it, or else the
// next midpoint in x, which rounded onto an end and was not called. b has
// moved exactly when it differs from the b given, since every midpoint it
// moved onto lay strictly inside.
void finish_halving(const batch_call& call, const lane_set& s, std::size_t k)
{
    const std::size_t lane = s.lane[k];
    const double a = s.a[k];
    const double b = s.b[k];
    const bool narrow_lane = narrow(call.rule, width_of(a, b), a, b);
    const double root = pick(narrow_lane, pick(moved_b(s, k), b, a), onto_bracket(a, s.x[k], b));
    call.finish(lane, root, [&] {
        const bool seen = bits_of(b) != bits_of(call.b[lane]);
        return solve_state{a, b, s.left[k] == 0, seen, 1 + s.passes};
    });
}

// Ends a lane in the order of the doubles on its last midpoint, the end
// that moved onto it. An end that never moved is the double given (-0
// stays -0); one that did is the double at its place.
void finish_places(const batch_call& call, const lane_set& s, std::size_t k)
{
    const std::size_t lane = s.lane[k];
    const double root = pick(moved_b(s, k), double_at(s.pb[k]), double_at(s.pa[k]));
    call.finish(lane, root, [&] {
        const double a0 = call.a[lane];
        const double b0 = call.b[lane];
        const double a = s.pa[k] == place_of(a0) ? a0 : double_at(s.pa[k]);
        const bool seen = s.pb[k] != place_of(b0);
        const double b = seen ? double_at(s.pb[k]) : b0;
        return solve_state{a, b, s.left[k] == 0, seen, 1 + s.passes};
    });
}

// Moves `Lanes` elements of a column down from `from` to `to`, at or below
// it: all are loaded before any is stored, since the two runs may overlap.
template <std::size_t Lanes, class T>
void move_down(const T* from, T* to)
{
    std::array<T, Lanes> moved{};
    std::copy(from, from + Lanes, moved.begin());
    std::copy(moved.begin(), moved.end(), to);
}

// The columns that a lane carries from one pass to the next, moved as one:
// y is not among them, since f rewrites it in every pass.
struct halving_columns {
    template <std::size_t Lanes>
    static void move(lane_set& s, std::size_t from, std::size_t to)
    {
        move_down<Lanes>(s.x + from, s.x + to);
        move_down<Lanes>(s.lane + from, s.lane + to);
        move_down<Lanes>(s.left + from, s.left + to);
        move_down<Lanes>(s.a + from, s.a + to);
        move_down<Lanes>(s.b + from, s.b + to);
    }
};

struct places_columns {
    template <std::size_t Lanes>
    static void move(lane_set& s, std::size_t from, std::size_t to)
    {
        move_down<Lanes>(s.x + from, s.x + to);
        move_down<Lanes>(s.lane + from, s.lane + to);
        move_down<Lanes>(s.left + from, s.left + to);
        move_down<Lanes>(s.pa + from, s.pa + to);
        move_down<Lanes>(s.pb + from, s.pb + to);
        move_down<Lanes>(s.pm + from, s.pm + to);
    }
};

// The index of the lowest bit set in a group's bits, which are not 0.
unsigned lowest_lane(unsigned bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctz(bits));
#else
    unsigned i = 0;
    while ((bits >> i & 1U) == 0) {
        ++i;
    }
    return i;
#endif
}

// Ends the lanes of a group whose bits are set, and copies each of its
// `lanes` lanes down to slot `to`, which moves on past the running ones
// only: the lanes are copied whatever their bits, so that no branch waits
// on one. A slot past the count thus holds one lane's columns, as the
// padding must.
template <class Columns, class Finish>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a group, then where it goes
std::size_t close_up(lane_set& s, std::size_t base, std::size_t lanes, unsigned bits,
                     std::size_t to, Finish& finish)
{
    for (unsigned left = bits; left != 0; left &= left - 1U) {
        finish(base + lowest_lane(left));
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        Columns::template move<1>(s, base + i, to);
        to += (bits >> i & 1U) ^ 1U;
    }
    return to;
}

// Ends the finished lanes of a set, and closes up the running ones in
// their order, in one pass from the first group with a finished lane,
// where a group of running lanes moves down whole. The bits of lanes at
// or above the count (padding, or lanes already ended) are not read.
template <class Columns, class Finish>
void retire(lane_set& s, Finish finish)
{
    const std::size_t count = s.count;
    const std::size_t whole = count / group * group;
    std::size_t base = 0;
    while (base < whole && s.finished[base / group] == 0) {
        base += group;
    }
    std::size_t to = base;
    for (; base < whole; base += group) {
        const unsigned bits = s.finished[base / group];
        if (bits == 0) {
            Columns::template move<group>(s, base, to);
            to += group;
            continue;
        }
        to = close_up<Columns>(s, base, group, bits, to, finish);
    }
    if (whole < count) {
        const std::size_t lanes = count - whole;
        const unsigned bits = s.finished[whole / group] & ((1U << lanes) - 1U);
        to = close_up<Columns>(s, whole, lanes, bits, to, finish);
    }
    s.count = to;
}

// Ends a lane whose first midpoint could not shrink the bracket, on that
// midpoint, after its one call there.
void finish_single_pass(const batch_call& call, const lane_set& s, std::size_t k)
{
    const std::size_t lane = s.lane[k];
    call.finish(lane, s.x[k], [&] {
        solve_state state{call.a[lane], call.b[lane], s.left[k] == 0, false, 1};
        const double y = s.y[k];
        const auto value = [y](double) { return y; };
        take_midpoint(value, state, s.x[k]);
        return state;
    });
}

void batch_call::solve_chunk(workspace& w, std::size_t first, std::size_t count) const
{
    lane_set& start = w.start;
    for (std::size_t j = 0; j < count; ++j) {
        start.x[j] = a[first + j];
        start.lane[j] = first + j;
    }
    start.count = count;
    pad(start, first);
    evaluate(start);

    // The method of each lane, and its first midpoint, as bisect chooses
    // them.
    lane_set& halving = w.halving;
    lane_set& places = w.places;
    lane_set& single_pass = w.single_pass;
    halving.count = places.count = single_pass.count = 0;
    halving.passes = places.passes = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t lane = first + j;
        const double a0 = a[lane];
        const double b0 = b[lane];
        const std::uint64_t left = left_column(start.y[j]);
        if (takes_places(rule, a0, b0)) {
            const std::size_t k = places.count++;
            places.pa[k] = place_of(a0);
            places.pb[k] = place_of(b0);
            places.pm[k] = halfway_place(places.pa[k], places.pb[k]);
            places.x[k] = double_at(places.pm[k]);
            places.lane[k] = lane;
            places.left[k] = left;
            continue;
        }
        const double m = first_midpoint(a0, b0);
        lane_set& s = strictly_inside(a0, m, b0) ? halving : single_pass;
        const std::size_t k = s.count++;
        s.x[k] = m;
        s.lane[k] = lane;
        s.left[k] = left;
        if (&s == &halving) {
            halving.a[k] = a0;
            halving.b[k] = b0;
        }
    }
    pad(halving, first);
    pad(places, first);
    pad(single_pass, first);

    if (single_pass.count > 0) {
        evaluate(single_pass);
        for (std::size_t k = 0; k < single_pass.count; ++k) {
            finish_single_pass(*this, single_pass, k);
        }
    }
    const kernels& pass = process_kernels();
    while (halving.count + places.count > 0) {
        if (halving.count > 0) {
            evaluate(halving);
            ++halving.passes;
            const kernels& kernel = pass_kernels(pass);
            if (kernel.halve(halving, rule)) {
                retire<halving_columns>(halving,
                                        [&](std::size_t k) { finish_halving(*this, halving, k); });
            }
        }
        if (places.count > 0) {
            evaluate(places);
            ++places.passes;
            const kernels& kernel = pass_kernels(pass);
            if (kernel.places(places, rule)) {
                retire<places_columns>(places,
                                       [&](std::size_t k) { finish_places(*this, places, k); });
            }
        }
    }
}

// Solves the chunks of a call, with one workspace.
void solve_chunks(const batch_call& call, std::size_t n)
{
    if (n == 0) {
        return;
    }
    workspace w(std::min(n, chunk));
    for (std::size_t first = 0; first < n; first += chunk) {
        call.solve_chunk(w, first, std::min(chunk, n - first));
    }
}

}  // namespace

const char* biseccion_detail::batch_kernel()
{
    return process_kernels().name;
}

// The roots are written through batch_call.
// NOLINTBEGIN(readability-non-const-parameter)
void biseccion_detail::batch_referenced(batch_function_ref f, std::size_t n, const double* a,
                                        const double* b, double tolerance, double* root,
                                        biseccion_result* result)
{
    const double width_bound = is_nan(tolerance) ? double_of(infinity_bits) : tolerance;
    const stop_rule rule{tolerance_place_of(tolerance), width_bound, false, {}};
    solve_chunks({f, a, b, tolerance, rule, root, result}, n);
}

void biseccion_detail::batch_referenced(batch_function_ref f, std::size_t n, const double* a,
                                        const double* b, biseccion_tolerance tolerance,
                                        double* root, biseccion_result* result)
// NOLINTEND(readability-non-const-parameter)
{
    if (!is_two_part(tolerance)) {
        batch_referenced(f, n, a, b, width_tolerance(tolerance), root, result);
        return;
    }
    const stop_rule rule{0, 0.0, true, {tolerance.absolute, tolerance.relative}};
    solve_chunks({f, a, b, tolerance.absolute, rule, root, result}, n);
}
