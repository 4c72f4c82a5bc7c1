// The bisection solver of the biseccion program, for C++ code that links the
// biseccion::routines library. Usable from C++11 on.
#ifndef BISECCION_ROUTINES_H
#define BISECCION_ROUTINES_H

#ifndef __cplusplus
#error "biseccion_routines.h declares C++ functions: include it from C++, not from C"
#endif

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

// The library's symbols, which a shared build of it exports and nothing else.
#if defined(BISECCION_SHARED_BUILD) && defined(__GNUC__)
#define BISECCION_API __attribute__((visibility("default")))
#else
#define BISECCION_API
#endif

// biseccion(f, a, b, tolerance): finds, by bisection, a point of [a, b] where
// f passes from one sign class to the other, and returns it.
//
// f is a plain function (its name, std::sin, a function pointer), called
// through a pointer by the library's compiled routine, or any other object
// that can be called with a double and returns something that converts to
// double: a lambda, with or without captures, a function object,
// std::function or std::reference_wrapper. Those go to the template below,
// which runs the same method in the caller's code, where the compiler can
// inline f into the loop.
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
//    within one tolerance of it, or is one of its two neighbouring doubles
//    when the tolerance is at most the smallest spacing. With none, every
//    pass moves a: the result lies within one tolerance below b, and in the
//    order of the doubles it is the double below b.
//  - A NaN end, a NaN tolerance or a reversed bracket (b < a) make exactly one
//    pass and return its midpoint (NaN for a NaN end or an infinite left end).
//  - The same arguments give the same calls of f and the same result, bit for
//    bit, whatever f is given as and whatever the caller's compiler and
//    flags (see BISECCION_INLINES_CALLABLES).
//
// Nothing is reported: no error value, no exception of its own, every call
// returns a double; biseccion_bracket says what was found. An exception
// thrown by f passes through to the caller. f runs on the caller's thread;
// nothing is kept between calls, so solves may run on several threads at
// once, each with its own f.
BISECCION_API double biseccion(double (*f)(double), double a, double b, double tolerance);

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

// The method, written once: the library's routines and the templates below
// all run bisect.
namespace biseccion_detail {

// The caller's arithmetic is the library's where nothing can change how a
// double operation rounds: no fast-math assumption, no excess precision, and
// no fused multiply-add. GCC 12's __builtin_assoc_barrier keeps a product
// from being fused with the sum that takes it, whatever the contraction mode.
// Without it, a target with FMA instructions may fuse the midpoint's product
// and sum (clang 14 does under -ffp-contract=fast, even in a template whose
// body says #pragma clang fp contract(off)), so only a target known to lack
// them runs the method here.
#ifdef __has_builtin
#if __has_builtin(__builtin_assoc_barrier)
#define BISECCION_HAS_ASSOC_BARRIER 1
#endif
#endif

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) ||           \
    defined(__ASSOCIATIVE_MATH__) || defined(__NO_SIGNED_ZEROS__) ||                               \
    defined(__RECIPROCAL_MATH__) || !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a choice made by the preprocessor
#define BISECCION_INLINES_CALLABLES 0
#elif defined(BISECCION_HAS_ASSOC_BARRIER)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_INLINES_CALLABLES 1
#elif (defined(__x86_64__) || defined(__i386__)) && !defined(__FP_FAST_FMA) &&                     \
    !defined(__FMA__) && !defined(__FMA4__) && !defined(__AVX512F__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_INLINES_CALLABLES 1
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_INLINES_CALLABLES 0
#endif

// A product rounded on its own, wherever it is compiled: kept from being fused
// into a multiply-add with the sum that takes it.
inline double rounded(double product)
{
#ifdef BISECCION_HAS_ASSOC_BARRIER
    return __builtin_assoc_barrier(product);
#else
    return product;
#endif
}

// The place of a finite double in the order of the doubles: its bits read as
// sign and magnitude, so that consecutive doubles have consecutive places.
// -0 and +0 share place 0.
inline std::int64_t place_of(double x)
{
    std::int64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? -(bits & std::numeric_limits<std::int64_t>::max()) : bits;
}

// The double at a place; place 0 is +0.
inline double double_at(std::int64_t place)
{
    const std::int64_t bits =
        place < 0 ? (-place) | std::numeric_limits<std::int64_t>::min() : place;
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The solve's state: the bracket, the class at a, and what was found.
struct solve_state {
    double a;
    double b;
    bool left_sign;
    bool other_class_seen;
    int evaluations;
};

// Calls f at m, and moves the end whose class f(m) shares onto m; returns
// whether that was b.
template <class F>
bool take_midpoint(F& f, solve_state& s, double m)
{
    ++s.evaluations;
    if ((static_cast<double>(f(m)) >= 0.0) != s.left_sign) {
        s.b = m;
        s.other_class_seen = true;
        return true;
    }
    s.a = m;
    return false;
}

// Halving; returns the last midpoint.
template <class F>
double halve(F& f, solve_state& s, double tolerance)
{
    for (bool first_pass = true;; first_pass = false) {
        // Half the width added to a, rather than (a + b) / 2: a + b overflows
        // for large ends of the same sign, and the half-width form keeps m
        // within [a, b] under rounding. b - a itself can only overflow for
        // finite ends of opposite signs; halving each end first is then exact
        // and their sum cannot overflow.
        const double width = s.b - s.a;
        const double m = std::isinf(width) && std::isfinite(s.a) && std::isfinite(s.b)
                             ? rounded(s.a * 0.5) + rounded(s.b * 0.5)
                             : rounded(width * 0.5) + s.a;
        // A midpoint that is not strictly inside (neighbouring ends, an
        // infinite end, NaN, a reversed bracket) cannot shrink the bracket
        // any further, so this pass is the last one.
        const bool shrinking = s.a < m && m < s.b;
        // Only the first pass can start from such ends. After it a < b are
        // finite, so m has rounded onto one of them: f is not called there
        // (it may be undefined at b) and that end is the answer.
        if (!shrinking && !first_pass) {
            return m;
        }
        take_midpoint(f, s, m);
        // Ordered comparison: a width equal to the tolerance runs another
        // pass, and a NaN width or tolerance ends the loop.
        if (!shrinking || !(s.b - s.a >= tolerance)) {
            return m;
        }
    }
}

// The number of places from pa up to pb >= pa. It can exceed the largest
// int64 (from -DBL_MAX to DBL_MAX), not the largest uint64.
inline std::uint64_t places_between(std::int64_t pa, std::int64_t pb)
{
    return static_cast<std::uint64_t>(pb) - static_cast<std::uint64_t>(pa);
}

// Bisection in the order of the doubles, from places more than one apart;
// returns the last midpoint. The gap between the places halves in every
// pass, so the ends are neighbours after at most 64 passes.
template <class F>
double halve_places(F& f, solve_state& s, std::int64_t pa, std::int64_t pb)
{
    double m = 0.0;
    do {
        // The halved gap fits an int64 again; unsigned division rounds the
        // midpoint toward pa.
        const std::int64_t pm = pa + static_cast<std::int64_t>(places_between(pa, pb) / 2);
        m = double_at(pm);
        (take_midpoint(f, s, m) ? pb : pa) = pm;
    } while (places_between(pa, pb) > 1);
    return m;
}

// The smallest spacing of doubles inside [a, b], for finite ends at places
// pa < pb: at the end nearer to zero, or the smallest subnormal around zero.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the bracket's ends, in order
inline double smallest_spacing(double a, double b, std::int64_t pa, std::int64_t pb)
{
    if (pa > 0) {
        return double_at(pa + 1) - a;
    }
    if (pb < 0) {
        return b - double_at(pb - 1);
    }
    return std::numeric_limits<double>::denorm_min();
}

template <class F>
biseccion_result bisect(F& f, double a, double b, double tolerance)
{
    // The class at a is taken once. a only ever moves onto a midpoint of
    // that same class, so it never needs to be evaluated again, and b only
    // ever moves onto one of the other class.
    solve_state s{a, b, static_cast<double>(f(a)) >= 0.0, false, 1};
    const bool finite = std::isfinite(a) && std::isfinite(b);
    double root = 0.0;
    // The integer places cost no more than a test of the tolerance, so the
    // program's own cases pay nothing measurable for the choice.
    const std::int64_t pa = finite ? place_of(a) : 0;
    const std::int64_t pb = finite ? place_of(b) : 0;
    // a < b, and not neighbouring doubles.
    const bool spaced = finite && pa < pb && places_between(pa, pb) > 1;
    if (spaced && tolerance <= smallest_spacing(a, b, pa, pb)) {
        root = halve_places(f, s, pa, pb);
    } else {
        root = halve(f, s, tolerance);
    }
    if (!(finite && a < b) || std::isnan(tolerance)) {
        return {root, a, b, s.evaluations, biseccion_status::invalid};
    }
    return {root, s.a, s.b, s.evaluations,
            s.other_class_seen ? biseccion_status::bracketed : biseccion_status::unconfirmed};
}

// A callable, not owned: its address and a function that calls it, so that
// the library's compiled method can call what a caller's template passed.
struct function_ref {
    void* object;
    double (*call)(void* object, double x);
};

BISECCION_API biseccion_result bisect_referenced(function_ref f, double a, double b,
                                                 double tolerance);

template <class F>
double call_referenced(void* object, double x)
{
    return static_cast<double>((*static_cast<F*>(object))(x));
}

// Runs the method on f here, where the caller's arithmetic is the library's,
// or else in the library, through a reference to f. Translation units built
// with different flags may compile different bodies of solve for one F;
// each body makes the same calls and gets the same bits, so whichever copy
// the linker keeps is right.
template <class F>
biseccion_result solve(F& f, double a, double b, double tolerance)
{
#if BISECCION_INLINES_CALLABLES
    return bisect(f, a, b, tolerance);
#else
    const function_ref ref{const_cast<void*>(static_cast<const void*>(std::addressof(f))),
                           &call_referenced<F>};
    return bisect_referenced(ref, a, b, tolerance);
#endif
}

template <class...>
struct make_void {
    using type = void;
};

// Whether an F can be called with a double, with a result that converts to
// double.
template <class F, class = void>
struct callable_with_double : std::false_type {
};

template <class F>
struct callable_with_double<
    F, typename make_void<decltype(std::declval<F&>()(std::declval<double>()))>::type>
    : std::is_convertible<decltype(std::declval<F&>()(std::declval<double>())), double> {
};

// The templates take every such F but plain functions and function pointers,
// which go to the compiled routines.
template <class F>
struct takes_callable
    : std::integral_constant<bool, callable_with_double<F>::value &&
                                       !(std::is_pointer<typename std::decay<F>::type>::value &&
                                         std::is_convertible<typename std::decay<F>::type,
                                                             double (*)(double)>::value)> {
};

}  // namespace biseccion_detail

// biseccion(f, a, b, tolerance) and biseccion_bracket(f, a, b, tolerance) for
// any callable f: the contracts above, with f called as it is given. Where
// BISECCION_INLINES_CALLABLES is 1 the method runs here, in the caller's
// code; elsewhere (fast-math flags, excess precision, or FMA instructions
// with no way to keep them out) it runs in the library, through a reference
// to f, with the same calls and the same bits.
template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
double biseccion(F&& f, double a, double b, double tolerance)
{
    return biseccion_detail::solve(f, a, b, tolerance).root;
}

template <class F,
          typename std::enable_if<biseccion_detail::takes_callable<F>::value, int>::type = 0>
biseccion_result biseccion_bracket(F&& f, double a, double b, double tolerance)
{
    return biseccion_detail::solve(f, a, b, tolerance);
}

#endif
