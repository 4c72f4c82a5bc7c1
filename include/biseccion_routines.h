// The bisection solver of the biseccion program, for C++ code that links the
// biseccion::routines library. Usable from C++11 on.
#ifndef BISECCION_ROUTINES_H
#define BISECCION_ROUTINES_H

// A C compiler gets the one error below, and nothing of the rest, whose
// first #include would stop it again.
#ifndef __cplusplus
#error "biseccion_routines.h declares C++ functions: include it from C++, not from C"
#else

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if !defined(__GNUC__)
#include <memory>
#endif

// The library's symbols. They keep default visibility on both sides, so that
// a caller compiled with hidden visibility (-fvisibility=hidden, or the
// header included under #pragma GCC visibility push(hidden)) still links a
// shared build of the library, which exports these and nothing else.
#if defined(__GNUC__)
#define BISECCION_API __attribute__((visibility("default")))
#else
#define BISECCION_API
#endif

// biseccion(f, a, b, tolerance): finds, by bisection, a point of [a, b] where
// f passes from one sign class to the other, and returns it.
//
// f is a plain function (its name, std::sin, a function pointer), called
// through a pointer by the library's compiled routine or by an inline front
// of it (see the fronts below), or any other object that can be called
// with a double and returns something that converts to double, but not
// bool: a lambda, with or without captures, a function object,
// std::function or std::reference_wrapper. Those go to the template below,
// which runs the same method in the caller's code, where the compiler can
// inline f into the loop. A null pointer constant does not compile.
//
// Sign classes. A value v of f is non-negative when v >= 0 (+0, -0, positive
// values, +infinity) and negative otherwise (negative values, -infinity and
// NaN). Only the class of a value counts, never its magnitude: a value of
// zero does not stop the search.
//
// Method. f is called once at a, and that class, the left sign, is kept for
// the whole call. Each pass takes a midpoint m strictly between the ends,
// calls f(m), and moves b onto m when the class of f(m) differs from the left
// sign, a otherwise. The midpoint is chosen on entry, in one of two ways:
//  - Halving, for every tolerance that a width can fall under: m = (b - a) *
//    0.5 + a, each operation rounded on its own (a * 0.5 + b * 0.5 when
//    b - a overflows). The first pass always runs; another runs while
//    b - a >= tolerance (a NaN width or tolerance stops) and m fell strictly
//    between the ends. A later pass whose midpoint rounds onto an end moves
//    nothing and does not call f: it ends the call and returns that end.
//  - In the order of the doubles, for finite a < b that are not neighbouring
//    doubles and a tolerance at most the smallest spacing of doubles inside
//    [a, b] (the smallest subnormal when a <= 0 <= b): no width can fall
//    under such a tolerance, so halving would only end on two neighbouring
//    doubles, after up to 2,100 passes. Instead m is the double halfway
//    between the places of a and b in the order of the doubles, rounded
//    toward a's (-0 and +0 are one place, +0), until the ends are
//    neighbouring doubles: at most 64 passes. A tolerance of 0 thus gives
//    full precision anywhere in the bracket for at most 65 calls of f.
//
// Returns the midpoint of the last pass: the end that moved last (or the end
// the last midpoint rounded onto), not the midpoint of the final bracket.
//
// Guarantees, for any doubles and any f:
//  - The call ends: a finite bracket takes at most 2,200 passes when halving
//    and 64 in the order of the doubles, any other bracket one pass.
//  - f is called once at a, then once per pass but for a last halving pass
//    whose midpoint rounded onto an end, which makes no call. With exact
//    halvings, a width W and 0 < tolerance <= W, that is
//    floor(log2(W / tolerance)) + 1 passes and one more call: 32 passes and
//    33 calls for the cubic 5x^3 + 4x^2 - 2x + 1 on [-2, 2] at 1e-9, 30 and
//    31 for the sine on [3, 4].
//  - After the first call, f is called at an end only in the first halving
//    pass, and only when its midpoint already lies on one: ends that are
//    equal or neighbouring doubles, or an infinite end. In the order of the
//    doubles, every call after the first lies strictly inside (a, b), and no
//    point is called twice.
//  - With finite ends, every point f is called at and the result lie within
//    [a, b], also when b - a overflows.
//  - With finite a < b and one change of class in [a, b], the result lies
//    within one tolerance of it, or is one of the two neighbouring doubles
//    around it. With none, every pass moves a, and the result is a point
//    less than one tolerance below b, or, where the doubles near b lie
//    farther apart than the tolerance, b or the double below it: the last
//    midpoint between neighbouring ends is a tie that rounds to even, onto
//    one of them. In the order of the doubles it is the double below b.
//  - A NaN end, a NaN tolerance or a reversed bracket (b < a) make exactly one
//    pass and return its midpoint. That is NaN for a NaN end or an infinite
//    left end, with bits decided from the ends', the same on every
//    processor: b's NaN, quieted, when b is NaN, else a's, else the NaN
//    0xfff8000000000000.
//  - The same arguments give the same calls of f and the same result, bit for
//    bit, whatever f is given as and whatever the caller's compiler and
//    flags, fast-math flags and FMA targets included (see
//    BISECCION_INLINES_CALLABLES). Two things outside the header's reach
//    change them. One is a process that flushes subnormals to zero (a
//    program linked with -Ofast, or -ffast-math, on x86), whose arithmetic
//    reads subnormal ends as zero and cannot halve below the normal doubles:
//    there, too, every call and the result lie within finite ends, but
//    brackets and results among the subnormals differ from another
//    process's. The other is #pragma GCC target("fpmath=387") before the
//    #include, which computes the header's code on the x87 unit while every
//    macro still describes SSE2.
//
// The floating-point environment. The solve assumes round-to-nearest and
// exceptions masked. It reads no mode and takes no decision from a
// floating-point compare, so f may set or clear flush-to-zero and
// denormals-are-zero at any call, and each later pass computes in the new
// mode. The flags that a solve's own arithmetic may raise are inexact,
// underflow (subnormal midpoints and widths) and overflow (b - a of finite
// ends of opposite signs that is wider than the largest double, before the
// halved ends are taken instead); never invalid, since none of its
// operations takes a value of f or a NaN.
//
// Nothing is reported: no error value, no exception of its own, every call
// returns a double; biseccion_bracket says what was found. An exception
// thrown by f passes through to the caller. f runs on the caller's thread;
// nothing is kept between calls, so solves may run on several threads at
// once, each with its own f.
BISECCION_API double biseccion(double (*f)(double), double a, double b, double tolerance);

// biseccion(nullptr, ...) would call through a null pointer.
double biseccion(std::nullptr_t, double, double, double) = delete;

// What biseccion_bracket found.
enum class biseccion_status {
    // Some call of f returned the class other than f(a)'s, so a change of
    // class lies in [lower, upper].
    bracketed,
    // No call returned the other class, so [a, b] may hold no change at all:
    // a root exactly at a, a function of one class, or a change in the last
    // interval below b. f was not called at b, except in the first pass of a
    // bracket whose ends are neighbouring doubles, where the midpoint may
    // round onto b; then lower = upper = b can result.
    unconfirmed,
    // The ends are not finite with a < b, or the tolerance is NaN.
    invalid,
};

struct biseccion_result {
    double root;              // bit for bit what biseccion returns
    double lower;             // a, or the last midpoint whose class was that of f(a)
    double upper;             // b, or the last midpoint of the other class
    int evaluations;          // the calls of f
    biseccion_status status;  // for invalid, lower and upper are a and b as given
};

// biseccion_bracket(f, a, b, tolerance): the solve of biseccion, with the
// same arguments, the same calls of f and the same root, and the final
// bracket, the number of calls and what they found. It makes no call of f
// beyond those of biseccion.
BISECCION_API biseccion_result biseccion_bracket(double (*f)(double), double a, double b,
                                                 double tolerance);
biseccion_result biseccion_bracket(std::nullptr_t, double, double, double) = delete;

// A tolerance of two parts, for roots of any magnitude: a bracket is narrow
// enough once its width falls under absolute + relative * min(|a|, |b|),
// where its ends a and b are non-zero and of one sign, or under absolute
// alone, where the bracket holds 0 or ends on it.
struct biseccion_tolerance {
    double absolute;  // a width
    double relative;  // times the smaller magnitude of the ends
};

// biseccion(f, a, b, tolerance) and biseccion_bracket(f, a, b, tolerance)
// with a two-part tolerance: the method and the guarantees above, with this
// stopping rule. After each pass, another runs while b - a >= the bound at
// the bracket's ends, ordered as doubles are, each operation of the bound
// rounded on its own, so that its bits too are the same whatever the
// caller's flags.
//  - {t, 0} and {t, -0} are the tolerance t: for every t, the same calls,
//    root, bracket and status as biseccion(f, a, b, t).
//  - With relative > 0, a call makes at most 65 calls of f, for any input.
//    Where halving reaches the bound within 64 passes (the smallest bound
//    over the bracket, absolute alone where it holds 0, is infinite or
//    above its width times 2^-62), the solve halves; elsewhere it bisects
//    in the order of the doubles, and stops at the same bound or on
//    neighbouring doubles.
//    A bracketed solve thus ends on a bracket narrower than the bound at its
//    own ends, or on neighbouring doubles, and where a and b have one sign
//    the root lies within about absolute + relative * |r| of the change r.
//  - A negative absolute subtracts from the relative part: where the bound
//    is not positive no width falls under it, and the solve runs on to
//    neighbouring doubles, as it does everywhere for an absolute of
//    -infinity.
//  - Invalid: a NaN relative, a negative one (but -0), or a NaN absolute
//    beside a relative other than zero. The solve then makes one pass, as for
//    a NaN tolerance, and biseccion_bracket says invalid.
BISECCION_API double biseccion(double (*f)(double), double a, double b,
                               biseccion_tolerance tolerance);
BISECCION_API biseccion_result biseccion_bracket(double (*f)(double), double a, double b,
                                                 biseccion_tolerance tolerance);
double biseccion(std::nullptr_t, double, double, biseccion_tolerance) = delete;
biseccion_result biseccion_bracket(std::nullptr_t, double, double, biseccion_tolerance) = delete;

// The method, written once: the library's routines and the templates below
// all run bisect. Whatever a caller's flags, each of its decisions is taken
// on integers, and each of its floating-point operations is rounded on its
// own, so every copy of it, in the library or in a caller's code, makes the
// same calls and gets the same bits:
//  - Classes (the sign class of a value, NaN, infinite, finite) and orders
//    (of the ends, the midpoint, the width and the tolerance) come from the
//    bits of the doubles, by integer operations, which no fast-math
//    assumption (no NaNs, no infinities, no signed zeros) can fold.
//  - Every operand and result of the midpoint and the width passes through
//    a barrier, rounded(), so that no contraction into a fused multiply-add,
//    reassociation or constant folding can reach across it, whatever the
//    caller's flags, target attributes or optimisation pragmas.
//  - Every inline function here that a caller's code and the library share,
//    and whose copy the linker may take from either, computes with integers
//    or through the barriers alone: none calls std::isinf or its siblings,
//    whose bodies fast-math flags change.
namespace biseccion_detail {

// The barrier: an empty asm statement that takes the double in a
// floating-point register and gives it back, so that the compiler can
// neither see through it nor move arithmetic across it. GCC's
// __builtin_assoc_barrier, on other targets, keeps reassociation and
// contraction out, though not constant folding.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2_MATH__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_BARRIER_REGISTER "+x"
#elif defined(__GNUC__) && defined(__aarch64__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_BARRIER_REGISTER "+w"
#elif defined(__GNUC__) && defined(__arm__) && defined(__ARM_FP) && !defined(__SOFTFP__)
#if (__ARM_FP & 8) != 0
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_BARRIER_REGISTER "+w"
#endif
#endif

#if defined(BISECCION_BARRIER_REGISTER)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_HAS_BARRIER 1
#elif defined(__has_builtin)
#if __has_builtin(__builtin_assoc_barrier)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_HAS_BARRIER 1
#endif
#endif

// BISECCION_INLINES_CALLABLES: 1 where the templates run the method in the
// caller's code, 0 where they give f to the library's compiled method,
// through a reference. The caller's code can run it where doubles are
// computed as doubles (FLT_EVAL_METHOD 0, not the x87 unit's wider
// registers) and a barrier exists; that is the default. A caller may define
// it as 0 before the #include, or on the command line; 1 where the method
// cannot run in its code is an error.
#if defined(FLT_EVAL_METHOD) && defined(BISECCION_HAS_BARRIER)
#if FLT_EVAL_METHOD == 0
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_CAN_INLINE 1
#endif
#endif
#ifndef BISECCION_CAN_INLINE
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_CAN_INLINE 0
#endif

// A number, not BISECCION_CAN_INLINE, which ends with the header.
#if !defined(BISECCION_INLINES_CALLABLES) && BISECCION_CAN_INLINE
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a choice made by the preprocessor
#define BISECCION_INLINES_CALLABLES 1
#elif !defined(BISECCION_INLINES_CALLABLES)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a choice made by the preprocessor
#define BISECCION_INLINES_CALLABLES 0
#elif BISECCION_INLINES_CALLABLES && !BISECCION_CAN_INLINE
// clang-format off
#error "BISECCION_INLINES_CALLABLES is 1, but doubles are computed with excess precision or no barrier keeps each operation rounded on its own: define it as 0"
// clang-format on
#endif

// A double, rounded to double and opaque to the optimiser: no operation
// before the barrier is fused or reassociated with one after it.
inline double rounded(double x)
{
#if defined(BISECCION_BARRIER_REGISTER)
    __asm__("" : BISECCION_BARRIER_REGISTER(x));
    return x;
#elif defined(BISECCION_HAS_BARRIER)
    return __builtin_assoc_barrier(x);
#else
    return x;
#endif
}

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63U;
constexpr std::uint64_t infinity_bits = 0x7ff0000000000000U;

inline std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double double_of(std::uint64_t bits)
{
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// NaN: all exponent bits set and a mantissa that is not zero.
inline bool is_nan(double x)
{
    return (bits_of(x) & ~sign_bit) > infinity_bits;
}

inline bool is_finite(double x)
{
    return (bits_of(x) & ~sign_bit) < infinity_bits;
}

inline bool is_infinite(double x)
{
    return (bits_of(x) & ~sign_bit) == infinity_bits;
}

// The class of a value of f: v >= 0 under an ordered comparison, that is,
// the positive values up to +infinity, +0, and -0.
inline bool non_negative(double v)
{
    const std::uint64_t bits = bits_of(v);
    // Both tests, or'ed as integers: the class of a value is as good as
    // random, so a branch here would be mispredicted half the time.
    return (static_cast<unsigned>(bits <= infinity_bits) |
            static_cast<unsigned>(bits == sign_bit)) != 0U;
}

// The place of a double that is not NaN in the order of the doubles: its
// bits read as sign and magnitude, so that consecutive doubles have
// consecutive places and x < y exactly when place_of(x) < place_of(y). -0
// and +0 share place 0; the infinities lie one place beyond the largest
// finite doubles.
inline std::int64_t place_of(double x)
{
    // The magnitude, negated under a mask of the sign rather than by a
    // branch on it: (m ^ -1) - -1 is -m, and (m ^ 0) - 0 is m.
    const std::uint64_t bits = bits_of(x);
    const auto magnitude = static_cast<std::int64_t>(bits & ~sign_bit);
    const std::int64_t negative = -static_cast<std::int64_t>(bits >> 63U);
    return (magnitude ^ negative) - negative;
}

// The double at a place; place 0 is +0.
inline double double_at(std::int64_t place)
{
    // Places lie within the doubles' +-0x7ff0000000000000, so -place fits.
    const auto magnitude = static_cast<std::uint64_t>(place >= 0 ? place : -place);
    return double_of(place >= 0 ? magnitude : magnitude | sign_bit);
}

// The place of the spacing of doubles just above the finite magnitude at
// place p >= 0: one unit in the last place of its binade, a power of two
// that its exponent alone gives, and the smallest subnormal below 2^-1021.
inline std::int64_t spacing_above(std::int64_t p)
{
    const std::int64_t exponent = p >> 52;
    if (exponent > 52) {
        return (exponent - 52) << 52;
    }
    return exponent == 0 ? 1 : std::int64_t{1} << (exponent - 1);
}

// The place of the smallest spacing of doubles inside [a, b], for finite
// ends at places pa < pb: at the end nearer to zero, or the smallest
// subnormal around zero. Below a negative b the spacing is that above |b|.
inline std::int64_t smallest_spacing(std::int64_t pa, std::int64_t pb)
{
    if (pa > 0) {
        return spacing_above(pa);
    }
    if (pb < 0) {
        return spacing_above(-pb);
    }
    return 1;
}

// The number of places from pa up to pb >= pa. It can exceed the largest
// int64 (from -DBL_MAX to DBL_MAX), not the largest uint64.
inline std::uint64_t places_between(std::int64_t pa, std::int64_t pb)
{
    return static_cast<std::uint64_t>(pb) - static_cast<std::uint64_t>(pa);
}

// The place halfway from pa up to pb >= pa: the halved gap fits an int64
// again, and unsigned division rounds it toward pa.
inline std::int64_t halfway_place(std::int64_t pa, std::int64_t pb)
{
    return pa + static_cast<std::int64_t>(places_between(pa, pb) / 2);
}

// The width b - a, rounded.
inline double width_of(double a, double b)
{
    return rounded(rounded(b) - rounded(a));
}

// The halving midpoint: half the width added to a, rather than (a + b) / 2,
// since a + b overflows for large ends of the same sign, and the half-width
// form keeps m within [a, b] under rounding.
inline double half_width_above(double a, double width)
{
    return rounded(rounded(width * 0.5) + rounded(a));
}

constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 51U;
// The NaN that x86 makes of an invalid operation, such as infinity minus
// infinity.
constexpr std::uint64_t default_nan_bits = 0xfff8000000000000U;

// The midpoint of a bracket whose left end is not finite or whose right end
// is NaN: NaN, with bits decided here rather than by the processor, which
// picks one of two NaN operands by their order in the instruction (the
// compiler's choice) and makes a NaN of its own that differs between x86
// and ARM. b's NaN, quieted, when b is NaN; else a's; else, for an infinite
// a, the default NaN. These are the bits that the plain arithmetic gives on
// x86 with b - a computed first, and no operation is done, so no flag is
// raised.
inline double nan_midpoint(double a, double b)
{
    if (is_nan(b)) {
        return double_of(bits_of(b) | quiet_bit);
    }
    if (is_nan(a)) {
        return double_of(bits_of(a) | quiet_bit);
    }
    return double_of(default_nan_bits);
}

// The first halving pass's midpoint, from any ends. With a finite a and a b
// that is not NaN, the arithmetic gives a number: b itself for an infinite b.
// b - a can only overflow for finite ends of opposite signs; halving each
// end first is then exact and their sum cannot overflow.
inline double halfway(double a, double b)
{
    if (!is_finite(a) || is_nan(b)) {
        return nan_midpoint(a, b);
    }
    const double width = width_of(a, b);
    if (is_infinite(width) && is_finite(b)) {
        return rounded(rounded(rounded(a) * 0.5) + rounded(rounded(b) * 0.5));
    }
    return half_width_above(a, width);
}

// Whether m lies strictly between a and b: not NaN, and a place between
// theirs. False for every m when an end is NaN or b <= a.
inline bool strictly_inside(double a, double m, double b)
{
    const std::int64_t pm = place_of(m);
    // All three tests, and'ed as integers, without a branch on the data.
    return (static_cast<unsigned>(!is_nan(m)) & static_cast<unsigned>(place_of(a) < pm) &
            static_cast<unsigned>(pm < place_of(b))) != 0U;
}

// m if it lies within [a, b] by places, else the end beyond which it fell,
// for finite a <= b and an m that is not NaN. Under round-to-nearest a
// halving midpoint never falls outside; in a process that flushes subnormal
// results and operands to zero (FTZ and DAZ, as the start-up code of a
// program linked with -Ofast sets them on x86) it can: subnormal ends read
// as zero, and a subnormal half-width is flushed to it.
inline double onto_bracket(double a, double m, double b)
{
    const std::int64_t pm = place_of(m);
    if (pm < place_of(a)) {
        return a;
    }
    return pm > place_of(b) ? b : m;
}

// The first halving pass's midpoint, from any ends. Where the process
// flushes subnormals to zero and halfway falls outside finite ends, the
// midpoint by places is taken instead: within [a, b], and strictly inside
// when the ends are more than one place apart, as halving's is in any
// other process.
inline double first_midpoint(double a, double b)
{
    const double m = halfway(a, b);
    if (!is_finite(a) || !is_finite(b) || place_of(b) < place_of(a) ||
        bits_of(onto_bracket(a, m, b)) == bits_of(m)) {
        return m;
    }
    return double_at(halfway_place(place_of(a), place_of(b)));
}

// The solve's state: the bracket, the class at a, and what was found.
struct solve_state {
    double a;
    double b;
    bool left_sign;
    bool other_class_seen;
    int evaluations;
};

// Always inlined where the compiler allows it, so that a pass costs no call
// of its own, whatever the size of f, and a function pointer that is a
// constant where a solve begins stays one in every pass of it.
#if defined(__GNUC__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_INLINE_PASS __attribute__((always_inline)) inline
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_INLINE_PASS inline
#endif

// Calls f at m, and moves the end whose class f(m) shares onto m; returns
// whether that was b.
template <class F>
BISECCION_INLINE_PASS bool take_midpoint(F& f, solve_state& s, double m)
{
    ++s.evaluations;
    if (non_negative(static_cast<double>(f(m))) != s.left_sign) {
        s.b = m;
        s.other_class_seen = true;
        return true;
    }
    s.a = m;
    return false;
}

// The stopping rule of an absolute tolerance, as a place (above every
// width's for a NaN tolerance, so that one pass runs): the width of a
// bracket is narrow once its place is below.
struct width_rule {
    std::int64_t tolerance_place;
};

inline bool narrow(const width_rule& rule, double width, double /*a*/, double /*b*/)
{
    return place_of(width) < rule.tolerance_place;
}

// In the order of the doubles, only neighbours end the solve: no width
// falls under a tolerance that takes that method.
inline bool narrow_by_places(const width_rule& /*rule*/, const solve_state& /*s*/)
{
    return false;
}

// Whether a and b are non-zero and of one sign.
inline bool one_sign(double a, double b)
{
    const std::uint64_t bits_a = bits_of(a);
    const std::uint64_t bits_b = bits_of(b);
    return (static_cast<unsigned>(((bits_a ^ bits_b) & sign_bit) == 0) &
            static_cast<unsigned>((bits_a & ~sign_bit) != 0) &
            static_cast<unsigned>((bits_b & ~sign_bit) != 0)) != 0U;
}

// The smaller magnitude of a and b, from their bits.
inline double smaller_magnitude(double a, double b)
{
    const std::uint64_t magnitude_a = bits_of(a) & ~sign_bit;
    const std::uint64_t magnitude_b = bits_of(b) & ~sign_bit;
    return double_of(magnitude_a < magnitude_b ? magnitude_a : magnitude_b);
}

// The stopping rule of a two-part tolerance, relative > 0 and absolute
// neither NaN nor -infinity, so that the bound is never NaN: the product is
// +0 or more, at most +infinity.
struct two_part_rule {
    double absolute;
    double relative;
};

// The bound at the ends a and b: absolute + relative * min(|a|, |b|) where
// they are non-zero and of one sign, absolute otherwise.
inline double bound_at(const two_part_rule& rule, double a, double b)
{
    if (!one_sign(a, b)) {
        return rule.absolute;
    }
    return rounded(rounded(rule.absolute) +
                   rounded(rounded(rule.relative) * rounded(smaller_magnitude(a, b))));
}

inline bool narrow(const two_part_rule& rule, double width, double a, double b)
{
    return place_of(width) < place_of(bound_at(rule, a, b));
}

inline bool narrow_by_places(const two_part_rule& rule, const solve_state& s)
{
    return narrow(rule, width_of(s.a, s.b), s.a, s.b);
}

// Halving under a stopping rule; returns the last midpoint.
template <class F, class Rule>
BISECCION_INLINE_PASS double halve(F& f, solve_state& s, const Rule& rule)
{
    // The first pass runs from any ends. A midpoint that is not strictly
    // inside (neighbouring ends, an infinite end, NaN, a reversed bracket)
    // cannot shrink the bracket any further, so the pass is the last one.
    double m = first_midpoint(s.a, s.b);
    const bool shrinking = strictly_inside(s.a, m, s.b);
    take_midpoint(f, s, m);
    if (!shrinking) {
        return m;
    }
    // From here the ends are finite and a < b, so the width is a number
    // and no longer overflows. The places of the ends follow them.
    std::int64_t pa = place_of(s.a);
    std::int64_t pb = place_of(s.b);
    for (;;) {
        // Ordered as doubles are: a width equal to the tolerance runs
        // another pass.
        const double width = width_of(s.a, s.b);
        if (narrow(rule, width, s.a, s.b)) {
            return m;
        }
        m = half_width_above(s.a, width);
        const std::int64_t pm = place_of(m);
        // m rounded onto an end: f is not called there (it may be
        // undefined at b), and that end is the answer. (Or m fell beyond
        // one, in a process that flushes subnormals: that end, then.)
        if (!(pa < pm && pm < pb)) {
            return onto_bracket(s.a, m, s.b);
        }
        (take_midpoint(f, s, m) ? pb : pa) = pm;
    }
}

// Bisection in the order of the doubles, from places more than one apart,
// until the ends are neighbours or the rule finds the bracket narrow;
// returns the last midpoint. The gap between the places halves in every
// pass, so the ends are neighbours after at most 64 passes.
template <class F, class Rule>
BISECCION_INLINE_PASS double halve_places(F& f, solve_state& s, std::int64_t pa, std::int64_t pb,
                                          const Rule& rule)
{
    double m = 0.0;
    do {
        const std::int64_t pm = halfway_place(pa, pb);
        m = double_at(pm);
        (take_midpoint(f, s, m) ? pb : pa) = pm;
    } while (places_between(pa, pb) > 1 && !narrow_by_places(rule, s));
    return m;
}

// The tolerance as a place, or above every width's for a NaN tolerance, so
// that halving makes one pass.
inline std::int64_t tolerance_place_of(double tolerance)
{
    return is_nan(tolerance) ? INT64_MAX : place_of(tolerance);
}

inline bool finite_and_ordered(double a, double b)
{
    return (static_cast<unsigned>(is_finite(a)) & static_cast<unsigned>(is_finite(b)) &
            static_cast<unsigned>(place_of(a) < place_of(b))) != 0U;
}

// Whether [a, b] is bisected in the order of the doubles: finite a < b that
// are not neighbouring doubles, and a tolerance that no width can fall under.
// The choice costs a few integer operations, so the program's own cases pay
// nothing measurable for it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the ends in order, as everywhere
inline bool by_places(double a, double b, std::int64_t tolerance_place)
{
    if (!finite_and_ordered(a, b)) {
        return false;
    }
    const std::int64_t pa = place_of(a);
    const std::int64_t pb = place_of(b);
    return places_between(pa, pb) > 1 && tolerance_place <= smallest_spacing(pa, pb);
}

// Whether [a, b] is bisected in the order of the doubles under a two-part
// rule: finite a < b that are not neighbouring doubles, where halving might
// not reach the bound within 64 passes. The bound over the bracket is
// smallest at the end nearer to zero, or is absolute where the bracket
// holds 0; halving reaches it within 64 passes when it lies above the width
// times 2^-62, since each pass halves the width to within a rounding, and
// in one pass when it is infinite, whatever the width.
inline bool by_places(double a, double b, const two_part_rule& rule)
{
    if (!finite_and_ordered(a, b) || places_between(place_of(a), place_of(b)) <= 1) {
        return false;
    }
    // 2^-62, exactly: C++11 has no hexadecimal floating literals.
    constexpr double two_to_the_minus_62 = 1.0 / 4611686018427387904.0;
    const double reach = rounded(rounded(width_of(a, b)) * two_to_the_minus_62);
    const double smallest = bound_at(rule, a, b);
    return !is_infinite(smallest) && place_of(smallest) <= place_of(reach);
}

// What a solve of [a, b] that ended in the state s, on root, found.
inline biseccion_result outcome(const solve_state& s, double root, double a, double b,
                                double tolerance)
{
    if (!finite_and_ordered(a, b) || is_nan(tolerance)) {
        return {root, a, b, s.evaluations, biseccion_status::invalid};
    }
    return {root, s.a, s.b, s.evaluations,
            s.other_class_seen ? biseccion_status::bracketed : biseccion_status::unconfirmed};
}

template <class F>
BISECCION_INLINE_PASS biseccion_result bisect(F& f, double a, double b, double tolerance)
{
    // The class at a is taken once. a only ever moves onto a midpoint of
    // that same class, so it never needs to be evaluated again, and b only
    // ever moves onto one of the other class.
    solve_state s{a, b, non_negative(static_cast<double>(f(a))), false, 1};
    const width_rule rule{tolerance_place_of(tolerance)};
    const double root = by_places(a, b, rule.tolerance_place)
                            ? halve_places(f, s, place_of(a), place_of(b), rule)
                            : halve(f, s, rule);
    return outcome(s, root, a, b, tolerance);
}

// The same solve under a two-part rule.
template <class F>
BISECCION_INLINE_PASS biseccion_result bisect_two_part(F& f, double a, double b,
                                                       const two_part_rule& rule)
{
    solve_state s{a, b, non_negative(static_cast<double>(f(a))), false, 1};
    const double root = by_places(a, b, rule) ? halve_places(f, s, place_of(a), place_of(b), rule)
                                              : halve(f, s, rule);
    return outcome(s, root, a, b, rule.absolute);
}

// Whether a tolerance takes the two-part rule: relative > 0 (up to
// infinity), beside an absolute that is neither NaN nor -infinity.
inline bool is_two_part(biseccion_tolerance tolerance)
{
    const std::uint64_t relative = bits_of(tolerance.relative);
    return (static_cast<unsigned>(relative != 0 && relative <= infinity_bits) &
            static_cast<unsigned>(!is_nan(tolerance.absolute)) &
            static_cast<unsigned>(bits_of(tolerance.absolute) != (infinity_bits | sign_bit))) != 0U;
}

// The absolute tolerance that any other tolerance means: absolute, for a
// relative of +0 or -0, and for an absolute of -infinity, under which every
// bound is -infinity; NaN, for one pass and the status invalid, for a NaN or
// negative relative, or a NaN absolute.
inline double width_tolerance(biseccion_tolerance tolerance)
{
    const std::uint64_t relative = bits_of(tolerance.relative);
    if ((relative & ~sign_bit) == 0 || relative <= infinity_bits) {
        return tolerance.absolute;
    }
    return double_of(default_nan_bits);
}

// The solve under either kind of tolerance: a two-part one takes its own
// rule, or means an absolute one.
template <class F>
BISECCION_INLINE_PASS biseccion_result bisect_any(F& f, double a, double b,
                                                  biseccion_tolerance tolerance)
{
    if (is_two_part(tolerance)) {
        return bisect_two_part(f, a, b, two_part_rule{tolerance.absolute, tolerance.relative});
    }
    return bisect(f, a, b, width_tolerance(tolerance));
}

// A callable, not owned: its address and a function that calls it, so that
// the library's compiled method can call what a caller's template passed.
struct function_ref {
    void* object;
    double (*call)(void* object, double x);
};

BISECCION_API biseccion_result bisect_referenced(function_ref f, double a, double b,
                                                 double tolerance);
BISECCION_API biseccion_result bisect_referenced(function_ref f, double a, double b,
                                                 biseccion_tolerance tolerance);

template <class F>
double call_referenced(void* object, double x)
{
    return static_cast<double>((*static_cast<F*>(object))(x));
}

template <class F>
F* address_of(F& f)
{
#if defined(__GNUC__)
    return __builtin_addressof(f);
#else
    return std::addressof(f);
#endif
}

// Runs the method on f here, or else in the library, through a reference to
// f. Translation units built with different flags may compile different
// bodies of solve for one F; each body makes the same calls and gets the
// same bits, so whichever copy the linker keeps is right.
template <class F>
biseccion_result solve(F& f, double a, double b, double tolerance)
{
#if BISECCION_INLINES_CALLABLES
    return bisect(f, a, b, tolerance);
#else
    const function_ref ref{const_cast<void*>(static_cast<const void*>(address_of(f))),
                           &call_referenced<F>};
    return bisect_referenced(ref, a, b, tolerance);
#endif
}

template <class F>
biseccion_result solve(F& f, double a, double b, biseccion_tolerance tolerance)
{
#if BISECCION_INLINES_CALLABLES
    return bisect_any(f, a, b, tolerance);
#else
    const function_ref ref{const_cast<void*>(static_cast<const void*>(address_of(f))),
                           &call_referenced<F>};
    return bisect_referenced(ref, a, b, tolerance);
#endif
}

template <class...>
struct make_void {
    using type = void;
};

// std::declval's declaration, without <utility>, which would make the
// header's preprocessed lines 1.6 times as many at C++20 (with g++ 12).
template <class T>
typename std::add_rvalue_reference<T>::type declared_value() noexcept;

template <class F>
using result_of_call = decltype(declared_value<F&>()(declared_value<double>()));

// Whether an F can be called with a double, with a result that converts to
// double.
template <class F, class = void>
struct callable_with_double : std::false_type {
};

template <class F>
struct callable_with_double<F, typename make_void<result_of_call<F>>::type>
    : std::is_convertible<result_of_call<F>, double> {
};

// The templates take every such F but plain functions and function pointers,
// which go to the pointer overloads.
template <class F>
struct takes_callable
    : std::integral_constant<bool, callable_with_double<F>::value &&
                                       !(std::is_pointer<typename std::decay<F>::type>::value &&
                                         std::is_convertible<typename std::decay<F>::type,
                                                             double (*)(double)>::value)> {
};

template <class F>
struct returns_bool : std::is_same<typename std::decay<result_of_call<F>>::type, bool> {
};

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_NO_BOOL_MESSAGE                                                                  \
    "f returns bool, which converts to 0 or 1 and is never negative, so no call can find the "     \
    "other sign class: return a double of each sign instead, for example x > c ? 1.0 : -1.0"

// A batch callable, not owned, as the library's batch solver calls it.
struct batch_function_ref {
    void* object;
    void (*call)(void* object, const double* x, const std::size_t* lane, std::size_t m, double* y);
};

BISECCION_API void batch_referenced(batch_function_ref f, std::size_t n, const double* a,
                                    const double* b, double tolerance, double* root,
                                    biseccion_result* result);
BISECCION_API void batch_referenced(batch_function_ref f, std::size_t n, const double* a,
                                    const double* b, biseccion_tolerance tolerance, double* root,
                                    biseccion_result* result);

// The library's answer for biseccion_batch_kernel(), below.
BISECCION_API const char* batch_kernel();

template <class F>
void call_batch_referenced(void* object, const double* x, const std::size_t* lane, std::size_t m,
                           double* y)
{
    (*static_cast<F*>(object))(x, lane, m, y);
}

template <class F>
using result_of_batch_call =
    decltype(declared_value<F&>()(declared_value<const double*>(),
                                  declared_value<const std::size_t*>(),
                                  declared_value<std::size_t>(), declared_value<double*>()));

template <class F, class = void>
struct takes_batch_callable : std::false_type {
};

template <class F>
struct takes_batch_callable<F, typename make_void<result_of_batch_call<F>>::type> : std::true_type {
};

// What a batch's f is promised of its arrays: x and y aligned to
// batch_alignment bytes, and padded to a multiple of batch_padding
// elements. The library's batch solver states the same of its own.
constexpr std::size_t batch_padding = 4;
constexpr std::size_t batch_alignment = 32;

// Batches of fewer lanes than this are solved lane by lane, each as
// biseccion_bracket solves it, with f called on one lane at a time: a
// pass of the batch's columns costs more than a pass of one solve.
constexpr std::size_t fewest_batch_lanes = 4;

template <class G, class Tolerance>
void solve_lane_by_lane(G& g, std::size_t n, const double* a, const double* b, Tolerance tolerance,
                        double* root, biseccion_result* result)
{
    for (std::size_t i = 0; i < n; ++i) {
        // f's arrays, aligned and padded, with the lane's id in each slot;
        // C arrays, since <array> is not worth its lines here.
        // NOLINTBEGIN(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
        alignas(batch_alignment) double x[batch_padding] = {};
        alignas(batch_alignment) double y[batch_padding] = {};
        const std::size_t lane[batch_padding] = {i, i, i, i};
        const auto lane_function = [&g, &x, &y, &lane](double at) {
            // NOLINTEND(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
            x[0] = at;
            g(static_cast<const double*>(x), static_cast<const std::size_t*>(lane), std::size_t{1},
              static_cast<double*>(y));
            return y[0];
        };
        // Both ends are read before root, which may be one of their arrays.
        const biseccion_result r = solve(lane_function, a[i], b[i], tolerance);
        root[i] = r.root;
        if (result != nullptr) {
            result[i] = r;
        }
    }
}

// A function is referred to through a pointer to it, anything else as it is.
template <class F>
using batch_callable_lvalue =
    typename std::conditional<std::is_function<typename std::remove_reference<F>::type>::value,
                              typename std::remove_reference<F>::type*,
                              typename std::remove_reference<F>::type&>::type;

// The batch solve of biseccion_batch, for either kind of tolerance.
template <class F, class Tolerance>
void batch(F&& f, std::size_t n, const double* a, const double* b, Tolerance tolerance,
           double* root, biseccion_result* result)
{
    batch_callable_lvalue<F> g = f;
    if (n < fewest_batch_lanes) {
        solve_lane_by_lane(g, n, a, b, tolerance, root, result);
        return;
    }
    using G = typename std::remove_reference<decltype(g)>::type;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): cast back by call_batch_referenced
    const batch_function_ref ref{const_cast<void*>(static_cast<const void*>(address_of(g))),
                                 &call_batch_referenced<G>};
    batch_referenced(ref, n, a, b, tolerance, root, result);
}

template <class F>
using result_of_lane_call =
    decltype(declared_value<F&>()(declared_value<double>(), declared_value<std::size_t>()));

// Whether an F can be called with a double and a lane's id, with a result
// that converts to double.
template <class F, class = void>
struct callable_with_lane : std::false_type {
};

template <class F>
struct callable_with_lane<F, typename make_void<result_of_lane_call<F>>::type>
    : std::is_convertible<result_of_lane_call<F>, double> {
};

// A function of one value, f(x) or f(x, lane), that no block call fits.
template <class F>
struct takes_value_callable : std::integral_constant<bool, !takes_batch_callable<F>::value &&
                                                               (callable_with_double<F>::value ||
                                                                callable_with_lane<F>::value)> {
};

// Calls a function of one value, with the lane's id or without it.
template <class F, bool WithLane>
struct value_call {
    using type = result_of_call<F>;
    static double at(F& f, double x, std::size_t /*lane*/)
    {
        return static_cast<double>(f(x));
    }
};

template <class F>
struct value_call<F, true> {
    using type = result_of_lane_call<F>;
    static double at(F& f, double x, std::size_t lane)
    {
        return static_cast<double>(f(x, lane));
    }
};

// y, not aliased: the solver's own column, which f never sees.
#if defined(__GNUC__) || defined(_MSC_VER)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_RESTRICT __restrict
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_RESTRICT
#endif

// A function of one value as a block function: over the padded arrays, in
// groups of 4, each group's points and ids read first and its values stored
// last, into a y that nothing else reaches, so that the compiler may
// vectorise the group and read f's captures once for the whole call.
template <class F, bool WithLane>
class value_block {
    static_assert(batch_padding == 4, "a group of the padded arrays is four calls of f");

public:
    explicit value_block(F& f) : f_(address_of(f)) {}

    void operator()(const double* x, const std::size_t* lane, std::size_t m, double* y) const
    {
        fill(*f_, x, lane, m, y);
    }

private:
    static void fill(F& f, const double* x, const std::size_t* lane, std::size_t m,
                     double* BISECCION_RESTRICT y)
    {
        if (!WithLane) {
            run(f, x, 0, 0, m, y);
            return;
        }
        // The solver gives the lanes in increasing order, so most groups
        // continue a run of consecutive lanes, and the groups from j up to
        // k are one when lane k - 1 is lane j plus k - 1 - j. Each run is
        // called with its ids written as first + k, so that the compiler
        // may load a parameter of a group's lanes as one vector rather than
        // gather it. A group that breaks a run, and the last group when m
        // ends within it, whose padding may hold any lanes, are called with
        // their ids as they are.
        const std::size_t whole = m / 4 * 4;
        for (std::size_t j = 0; j < whole;) {
            const std::size_t first = lane[j] - j;
            std::size_t end = j;
            if (lane[whole - 1] == first + whole - 1) {
                end = whole;
            }
            while (end < whole && lane[end + 3] == first + end + 3) {
                end += 4;
            }
            run(f, x, first, j, end, y);
            if (end == j) {
                four(f, x + j, lane[j], lane[j + 1], lane[j + 2], lane[j + 3], y + j);
                end += 4;
            }
            j = end;
        }
        if (whole < m) {
            four(f, x + whole, lane[whole], lane[whole + 1], lane[whole + 2], lane[whole + 3],
                 y + whole);
        }
    }

    // The groups from slot begin up to end, slot k being lane first + k.
    static void run(F& f, const double* x, std::size_t first, std::size_t begin, std::size_t end,
                    double* BISECCION_RESTRICT y)
    {
        // clang would vectorise across groups, with shuffles between them;
        // it vectorises each group on its own.
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
        for (std::size_t k = begin; k < end; k += 4) {
            four(f, x + k, first + k, first + k + 1, first + k + 2, first + k + 3, y + k);
        }
    }

    // One group: its four points read before the first call, its four
    // values stored after the last.
    static BISECCION_INLINE_PASS void four(F& f, const double* x, std::size_t lane0,
                                           std::size_t lane1, std::size_t lane2, std::size_t lane3,
                                           double* BISECCION_RESTRICT y)
    {
        using call = value_call<F, WithLane>;
        const double x0 = x[0];
        const double x1 = x[1];
        const double x2 = x[2];
        const double x3 = x[3];
        const double y0 = call::at(f, x0, lane0);
        const double y1 = call::at(f, x1, lane1);
        const double y2 = call::at(f, x2, lane2);
        const double y3 = call::at(f, x3, lane3);
        y[0] = y0;
        y[1] = y1;
        y[2] = y2;
        y[3] = y3;
    }

    F* f_;
};

// The batch solve of biseccion_batch for a function of one value. Fewer
// than 4 lanes are single solves of f bound to each lane.
template <class F, class Tolerance>
void batch_of_values(F&& f, std::size_t n, const double* a, const double* b, Tolerance tolerance,
                     double* root, biseccion_result* result)
{
    constexpr bool with_lane = callable_with_lane<F>::value;
    static_assert(!(with_lane && callable_with_double<F>::value),
                  "f can be called both as f(x) and as f(x, lane): give it one of the two forms");
    batch_callable_lvalue<F> g = f;
    using G = typename std::remove_reference<decltype(g)>::type;
    static_assert(!std::is_same<typename std::decay<typename value_call<G, with_lane>::type>::type,
                                bool>::value,
                  BISECCION_NO_BOOL_MESSAGE);
    if (n >= fewest_batch_lanes) {
        value_block<G, with_lane> block(g);
        batch(block, n, a, b, tolerance, root, result);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto lane_function = [&g, i](double x) {
            return value_call<G, with_lane>::at(g, x, i);
        };
        // Both ends are read before root, which may be one of their arrays.
        const biseccion_result r = solve(lane_function, a[i], b[i], tolerance);
        root[i] = r.root;
        if (result != nullptr) {
            result[i] = r;
        }
    }
}

#undef BISECCION_RESTRICT

}  // namespace biseccion_detail

// The fronts (BISECCION_POINTER_FRONTS 1): the four pointer overloads above
// are also defined here, as inline fronts that run the method in the caller's
// code, as the templates do for a lambda: with GNU compilers, wherever the
// caller's code can run it (BISECCION_INLINES_CALLABLES). The compiler can
// then inline f into the loop when it sees which function f is, and calls
// through the pointer when it does not; both make the same calls and get
// the same bits as the library's routine. A front is extern inline under
// GNU rules: it is used for inlining alone and emits no symbol, so the
// library's symbols and its ABI stay those of the plain declarations, and
// a call that is not inlined, through the overload's address, reaches the
// library's routine. The library's own source defines
// BISECCION_DEFINES_ROUTINES before the #include: it sees the plain
// declarations alone, and defines them.
#if defined(__GNUC__) && BISECCION_INLINES_CALLABLES && !defined(BISECCION_DEFINES_ROUTINES)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_POINTER_FRONTS 1
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_POINTER_FRONTS 0
#endif

#if BISECCION_POINTER_FRONTS

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_FRONT extern inline __attribute__((gnu_inline, always_inline))

BISECCION_FRONT double biseccion(double (*f)(double), double a, double b, double tolerance)
{
    return biseccion_detail::bisect(f, a, b, tolerance).root;
}

BISECCION_FRONT biseccion_result biseccion_bracket(double (*f)(double), double a, double b,
                                                   double tolerance)
{
    return biseccion_detail::bisect(f, a, b, tolerance);
}

BISECCION_FRONT double biseccion(double (*f)(double), double a, double b,
                                 biseccion_tolerance tolerance)
{
    return biseccion_detail::bisect_any(f, a, b, tolerance).root;
}

BISECCION_FRONT biseccion_result biseccion_bracket(double (*f)(double), double a, double b,
                                                   biseccion_tolerance tolerance)
{
    return biseccion_detail::bisect_any(f, a, b, tolerance);
}

#undef BISECCION_FRONT

#endif

// biseccion(f, a, b, tolerance) and biseccion_bracket(f, a, b, tolerance) for
// any callable f: the contracts above, with f called as it is given. Where
// BISECCION_INLINES_CALLABLES is 1 the method runs here, in the caller's
// code; elsewhere (doubles computed with excess precision, no barrier, or
// the caller's choice) it runs in the library, through a reference to f.
// Both make the same calls and get the same bits.
template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
double biseccion(F&& f, double a, double b, double tolerance)
{
    static_assert(!biseccion_detail::returns_bool<F>::value, BISECCION_NO_BOOL_MESSAGE);
    return biseccion_detail::solve(f, a, b, tolerance).root;
}

template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
biseccion_result biseccion_bracket(F&& f, double a, double b, double tolerance)
{
    static_assert(!biseccion_detail::returns_bool<F>::value, BISECCION_NO_BOOL_MESSAGE);
    return biseccion_detail::solve(f, a, b, tolerance);
}

template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
double biseccion(F&& f, double a, double b, biseccion_tolerance tolerance)
{
    static_assert(!biseccion_detail::returns_bool<F>::value, BISECCION_NO_BOOL_MESSAGE);
    return biseccion_detail::solve(f, a, b, tolerance).root;
}

template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
biseccion_result biseccion_bracket(F&& f, double a, double b, biseccion_tolerance tolerance)
{
    static_assert(!biseccion_detail::returns_bool<F>::value, BISECCION_NO_BOOL_MESSAGE);
    return biseccion_detail::solve(f, a, b, tolerance);
}

// biseccion_batch(f, n, a, b, tolerance, root, result): n solves at once,
// lane i being biseccion_bracket(f_i, a[i], b[i], tolerance), where f_i is
// lane i's function.
//
// f is called as f(x, lane, m, y), with 1 <= m <= n: for every j < m it
// sets y[j] to the value at x[j] of the function of lane lane[j]. Each call
// holds running lanes in increasing order, lane[j] < lane[j + 1] for
// j + 1 < m, so each at most once, and f may read a lane's own parameters
// through lane[j]. Lanes of a call with consecutive ids thus lie side by
// side, as most of a call's lanes do until many have ended, and f can read
// their parameters contiguously. x and y are aligned to 32 bytes
// and padded to a multiple of 4 elements: f may read x[j] and lane[j], and
// write y[j], for m <= j < m rounded up to 4, where lane[j] is some lane
// below n and the solver ignores y[j], so a vectorised f needs no tail loop.
//
// Every lane is a single solve. Lane i takes part in exactly the calls that
// biseccion_bracket(f_i, a[i], b[i], tolerance) makes, at the same points in
// the same order, and in no call after it has ended; root[i] gets its root
// and, when result is not null, result[i] its biseccion_result, bit for bit.
// That holds for any ends and tolerance, whatever the caller's compiler and
// flags, as long as f gives each lane the values that f_i would: a
// vectorised libm or a contracted polynomial in f may not. f may change
// the floating-point environment as biseccion's may: a pass computes in the
// mode in force when it runs, so the lanes are the single solves whose f
// change it at the same calls. Where the barrier is an asm statement (x86
// with SSE2, aarch64 and armhf), its own arithmetic raises no
// floating-point flag that the lanes' single solves do not. The calls of f
// are thus at most 2,201 per lane's solve when halving, and 65 in the order
// of the doubles, and the lanes of one call share it. The solver takes up
// to 256 lanes at a time, a chunk, and a pass over a chunk's running
// lanes costs one call of f, or up to three while lanes of different kinds
// run (halving, the order of the doubles, and a first pass that is also
// the last). Fewer than 4 lanes are solved one after the other, with f
// called on one lane at a time.
//
// With n = 0 there is no call, and a, b, root and result may be null. root
// may be the same array as a or as b, for a solve in place; no other arrays
// may overlap. The working arrays are allocated at most once per call, in
// proportion to the lanes of a chunk. An exception thrown by f passes
// through to the caller, after which root and result hold unspecified
// values; nothing leaks.
//
// The batch pays for many brackets and a cheap f. A single solve's next
// midpoint waits on a branch over which end moved, which fresh brackets make
// the processor mispredict about half the time; the batch updates its lanes
// without one, in SIMD code of the library, chosen once per process: the
// widest of AVX-512, AVX2 and SSE2 that the processor has on x86-64, NEON on
// aarch64 and on armhf processors that have it, scalar code elsewhere. The
// environment variable BISECCION_MAX_ISA, set to the name of one of these
// in any case (scalar, sse2, avx2 or avx512; scalar or neon; AVX2 is avx2),
// caps the choice; any other value sets no cap. For one bracket, or an f that costs far more
// than a pass, it gains little over biseccion_bracket.
template <class F,
          typename std::enable_if<biseccion_detail::takes_batch_callable<F>::value, int>::type = 0>
void biseccion_batch(F&& f, std::size_t n, const double* a, const double* b, double tolerance,
                     double* root, biseccion_result* result = nullptr)
{
    biseccion_detail::batch(f, n, a, b, tolerance, root, result);
}

// The same, with a two-part tolerance: lane i is biseccion_bracket(f_i,
// a[i], b[i], tolerance), each lane's bound taken at its own ends.
template <class F,
          typename std::enable_if<biseccion_detail::takes_batch_callable<F>::value, int>::type = 0>
void biseccion_batch(F&& f, std::size_t n, const double* a, const double* b,
                     biseccion_tolerance tolerance, double* root,
                     biseccion_result* result = nullptr)
{
    biseccion_detail::batch(f, n, a, b, tolerance, root, result);
}

// biseccion_batch(f, n, a, b, tolerance, root, result), with f a function
// of one value, f(x) or f(x, lane), where lane is the lane's id as a
// std::size_t, and whose result converts to double but is not bool: the
// same solves, lane i's function being f(x) or f(x, i). A callable that
// takes the block call above is a block function, and one that takes both
// f(x) and f(x, lane) does not compile. The header calls f in the caller's
// code, over each block call's padded arrays in groups of 4, with a group's
// four calls between the loads of its points and the stores of its values,
// a loop that the compiler may vectorise where it inlines f; over a run of
// consecutive lanes, the ids are given as the run's first plus an index, so
// that the compiler may load a parameter that f reads by lane as a vector.
// So f is also called in the padding, for a lane below n that may have
// ended, at 0 or at a point within that lane's bracket [a[i], b[i]], and
// its value there is ignored: f must be safe to call there. Fewer than 4
// lanes are single solves of f with the lane's id bound, with no call in
// padding.
template <class F,
          typename std::enable_if<biseccion_detail::takes_value_callable<F>::value, int>::type = 0>
void biseccion_batch(F&& f, std::size_t n, const double* a, const double* b, double tolerance,
                     double* root, biseccion_result* result = nullptr)
{
    biseccion_detail::batch_of_values(f, n, a, b, tolerance, root, result);
}

template <class F,
          typename std::enable_if<biseccion_detail::takes_value_callable<F>::value, int>::type = 0>
void biseccion_batch(F&& f, std::size_t n, const double* a, const double* b,
                     biseccion_tolerance tolerance, double* root,
                     biseccion_result* result = nullptr)
{
    biseccion_detail::batch_of_values(f, n, a, b, tolerance, root, result);
}

void biseccion_batch(std::nullptr_t, std::size_t, const double*, const double*, double, double*,
                     biseccion_result* = nullptr) = delete;
void biseccion_batch(std::nullptr_t, std::size_t, const double*, const double*, biseccion_tolerance,
                     double*, biseccion_result* = nullptr) = delete;

// biseccion_batch_kernel(): the name of the kernel that biseccion_batch runs
// in this process, as BISECCION_MAX_ISA takes it: "avx512", "avx2", "sse2"
// or "scalar" on x86-64, "neon" or "scalar" on aarch64 and armhf, "scalar"
// elsewhere.
inline const char* biseccion_batch_kernel()
{
    return biseccion_detail::batch_kernel();
}

// The header's own macros end with it, but BISECCION_INLINES_CALLABLES,
// which says where the templates run the method.
#undef BISECCION_API
#undef BISECCION_BARRIER_REGISTER
#undef BISECCION_HAS_BARRIER
#undef BISECCION_CAN_INLINE
#undef BISECCION_INLINE_PASS
#undef BISECCION_NO_BOOL_MESSAGE
#undef BISECCION_POINTER_FRONTS

#endif  // __cplusplus

#endif
