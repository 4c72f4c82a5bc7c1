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
// The column updates exist as portable scalar code, the header's method
// lane by lane, and as vector code (batch_columns.h): SSE2, AVX2 or AVX-512
// on x86-64, NEON on aarch64 and armhf, chosen once per process. The
// vector code, like the header, takes the class of a value from its bits,
// so that no NaN that f returns raises a flag, and orders doubles so that
// no mode of the processor, which f may change at any call, changes a
// decision. Each operation of a midpoint is rounded on its own in all of
// them: the library is compiled without contraction, and the vector code
// also puts barriers between the operations.

#include "batch_kernels.h"
#include "biseccion_routines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_X86_KERNELS 1
#elif (defined(__aarch64__) || defined(__arm__)) && defined(__GNUC__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define BISECCION_ARM_KERNELS 1
#if defined(__arm__)
#include <sys/auxv.h>
#endif
#endif

namespace {

using namespace biseccion_detail;  // NOLINT(google-build-using-namespace)

using biseccion_kernels::chunk_start;
using biseccion_kernels::clear_padding;
using biseccion_kernels::group;
static_assert(group == biseccion_detail::batch_padding,
              "f's arrays are padded to the groups of the header's contract");
using biseccion_kernels::kernels;
using biseccion_kernels::lane_set;
using biseccion_kernels::run_passes;
using biseccion_kernels::stop_rule;

// Lanes solved at a time: the columns that a pass over halving lanes
// reads and writes, 48 bytes a lane, then stay in a first-level cache of
// 32 KiB beside f's own data, where those of 1,024 lanes would not.
constexpr std::size_t chunk = 256;

constexpr std::size_t padded(std::size_t m)
{
    return (m + group - 1) / group * group;
}

// A lane's left column: all bits set when f(a) was negative, so that the
// vector code can compare it with a mask of the classes of f(m).
std::uint64_t left_column(double fa)
{
    return non_negative(fa) ? 0 : ~std::uint64_t{0};
}

// when ? x : y by masks rather than a branch, so that no branch of the
// column updates depends on a lane's data: which end moved is as good as
// random.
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

// Whether [a, b] halves from a first midpoint strictly inside, as most
// brackets do, and if so that midpoint, in m: finite ends a < b more than
// one place apart that are not bisected in the order of the doubles (for
// them by_places reduces to its last test), whose halving midpoint lies
// strictly between them. That midpoint is first_midpoint's: halfway takes
// the half-width form for finite ends unless the width overflows, and an
// overflowed width gives m = +infinity, which is not inside; onto_bracket
// keeps an m that is. m is never NaN, so its place alone decides. The
// method is decided before any arithmetic, so that a lane in the order of
// the doubles raises no flag that its single solve does not.
bool halves_from_inside(const stop_rule& rule, double a, double b, double& m)
{
    if (!is_finite(a) || !is_finite(b)) {
        return false;
    }
    const std::int64_t pa = place_of(a);
    const std::int64_t pb = place_of(b);
    if (pb <= pa || places_between(pa, pb) <= 1) {
        return false;
    }
    if (rule.two_part ? by_places(a, b, rule.parts)
                      : rule.tolerance_place <= smallest_spacing(pa, pb)) {
        return false;
    }
    m = half_width_above(a, width_of(a, b));
    const std::int64_t pm = place_of(m);
    return pa < pm && pm < pb;
}

// The header's loop of halving, one pass of each lane: the halved width
// falling under the tolerance ends the lane on its last midpoint, which
// stays in x, and a midpoint that rounds onto an end ends it on that
// midpoint, uncalled. The next midpoint is computed either way, and the
// ends chosen by value, so that no branch depends on the lane's data; a
// lane that ends takes it from a width of +0, whose half added to a is a,
// exactly, since its single solve computes no next midpoint, and half of
// its last width, or that half added to a, may raise inexact and underflow.
// Whole groups are updated, padding included, with their bits gathered
// before one store.
bool halve_scalar(lane_set& s, const stop_rule& rule)
{
    // The count, read once: the stores of bits below may alias s.
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t base = 0; base < count; base += group) {
        unsigned bits = 0;
        for (std::size_t k = base; k < base + group; ++k) {
            const double m = s.x[k];
            const bool moves_b = moved_b(s, k);
            const double a = pick(moves_b, s.a[k], m);
            const double b = pick(moves_b, m, s.b[k]);
            s.a[k] = a;
            s.b[k] = b;
            const double width = width_of(a, b);
            const bool narrow_lane = narrow(rule, width, a, b);
            // The width chosen passes a barrier, so that no compiler
            // halves both and selects the half (clang with AVX-512 does).
            const double next = half_width_above(a, rounded(pick(narrow_lane, 0.0, width)));
            s.x[k] = pick(narrow_lane, m, next);
            const bool done = (static_cast<unsigned>(narrow_lane) |
                               static_cast<unsigned>(!strictly_inside(a, next, b))) != 0U;
            bits |= static_cast<unsigned>(done && k < count) << (k - base);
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
// ends on its last midpoint, which stays in x. The ends that the rule
// measures are the doubles at the places: a zero given as -0 gives the
// width and the bound of +0.
bool places_scalar(lane_set& s, const stop_rule& rule)
{
    const std::size_t count = s.count;
    unsigned any = 0;
    for (std::size_t base = 0; base < count; base += group) {
        unsigned bits = 0;
        for (std::size_t k = base; k < base + group; ++k) {
            const bool moves_b = moved_b(s, k);
            const std::int64_t pa = moves_b ? s.pa[k] : s.pm[k];
            const std::int64_t pb = moves_b ? s.pm[k] : s.pb[k];
            s.pa[k] = pa;
            s.pb[k] = pb;
            const bool done =
                places_between(pa, pb) <= 1 || (rule.two_part && narrow_at_places(rule, pa, pb));
            s.pm[k] = halfway_place(pa, pb);
            s.x[k] = pick(done, s.x[k], double_at(s.pm[k]));
            bits |= static_cast<unsigned>(done && k < count) << (k - base);
        }
        s.finished[base / group] = static_cast<std::uint8_t>(bits);
        any |= bits;
    }
    return any != 0;
}

// The scalar updates, which also serve a pass of the vector kernels made
// while the processor reads subnormals as zero.
constexpr biseccion_kernels::updates scalar_updates{halve_scalar, places_scalar};
constexpr kernels scalar_kernels{"scalar", run_passes<halve_scalar, places_scalar>, nullptr,
                                 nullptr};

// The kernels this processor has, from the narrowest to the widest, and
// whether each may run here.
struct candidate {
    // cppcheck-suppress unusedStructMember
    const kernels* kernel;
    // cppcheck-suppress unusedStructMember
    bool runs;
};

#if defined(BISECCION_X86_KERNELS)
std::size_t candidates(std::array<candidate, 4>& list)
{
    __builtin_cpu_init();
    list[0] = {&scalar_kernels, true};
    list[1] = {&biseccion_kernels::sse2_kernels, true};
    list[2] = {&biseccion_kernels::avx2_kernels, static_cast<bool>(__builtin_cpu_supports("avx2"))};
    list[3] = {&biseccion_kernels::avx512_kernels,
               static_cast<bool>(__builtin_cpu_supports("avx512f"))};
    return 4;
}
#elif defined(BISECCION_ARM_KERNELS)
// aarch64 always has NEON; armhf's baseline does not promise it.
std::size_t candidates(std::array<candidate, 4>& list)
{
#if defined(__aarch64__)
    const bool neon = true;
#else
    const bool neon = (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
    list[0] = {&scalar_kernels, true};
    list[1] = {&biseccion_kernels::neon_kernels, neon};
    return 2;
}
#else
std::size_t candidates(std::array<candidate, 4>& list)
{
    list[0] = {&scalar_kernels, true};
    return 1;
}
#endif

// The kernel for this process: the widest that the processor has, under
// the cap that BISECCION_MAX_ISA sets, the name of a kernel of this build
// (scalar, sse2, avx2 or avx512 on x86-64; scalar or neon on aarch64 and
// armhf), in any case: AVX2 is avx2. Any other value, or none, sets no cap.
bool names_kernel(const char* cap, const char* name)
{
    // ASCII letters alone, whatever the locale.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (; *cap != '\0' && *name != '\0'; ++cap, ++name) {
        if (lower(*cap) != *name) {
            return false;
        }
    }
    return *cap == *name;
}

const kernels& choose_kernels()
{
    std::array<candidate, 4> list{};
    std::size_t count = candidates(list);
    const char* cap = std::getenv("BISECCION_MAX_ISA");  // NOLINT(concurrency-mt-unsafe)
    if (cap != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            if (names_kernel(cap, list.at(i).kernel->name)) {
                count = i + 1;
            }
        }
    }
    while (!list.at(count - 1).runs) {
        --count;
    }
    return *list.at(count - 1).kernel;
}

const kernels& process_kernels()
{
    static const kernels& chosen = choose_kernels();
    return chosen;
}

// Fills the padding of a set that was just filled, up to the next group:
// f and the vector code read there, and find zeros, and a lane id below n.
// Later, as lanes end, each compaction leaves there the ids of lanes that
// ran, and zeros again (clear_padding).
void pad(lane_set& s, std::size_t any_lane)
{
    for (std::size_t j = s.count; j < padded(s.count); ++j) {
        s.y[j] = 0.0;
        s.lane[j] = any_lane;
    }
    clear_padding(s);
}

// Calls of up to this many lanes keep their columns on the stack: for them
// an allocation would cost a share of the call that one can measure.
constexpr std::size_t lanes_on_the_stack = 16;

// The lanes of one chunk: the call at a, then the three kinds of running
// lanes. All columns lie in one block, which the workspace borrows.
class workspace {
public:
    // The size of the block for up to `lanes` lanes: the columns of 8-byte
    // elements, whose capacity of a multiple of 4 ends each on 32 bytes, and
    // the two columns of bits, each within its own 32-byte multiple.
    static constexpr std::size_t bytes(std::size_t lanes)
    {
        return (columns * sizeof(double) + 2 * sizeof(std::uint8_t)) * padded(lanes) +
               std::size_t{64};
    }

    // The alignment of the block.
    static constexpr std::size_t alignment = 32;
    static_assert(alignment == biseccion_detail::batch_alignment,
                  "f's arrays are aligned as the header says");

    // A workspace for up to `lanes` lanes in `block`, aligned and of
    // bytes(lanes) bytes at least, which outlives it.
    workspace(std::size_t lanes, unsigned char* block) : capacity_(padded(lanes)), block_(block)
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

    // The next column of T, one element for each `per` lanes, 32-byte
    // aligned: the capacity is a multiple of 4, so a column of doubles ends
    // on a 32-byte boundary.
    template <class T>
    T* column(std::size_t per = 1)
    {
        unsigned char* start_of_column = block_ + used_;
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

    std::size_t capacity_;
    unsigned char* block_;
    std::size_t used_ = 0;
};

// A workspace's block on the heap, freed with the alignment it was
// allocated with.
struct heap_block {
    void operator()(unsigned char* p) const
    {
        ::operator delete (p, std::align_val_t{workspace::alignment});
    }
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

    void assign_lane(workspace& w, std::size_t lane, std::uint64_t left) const;
    void assign_lanes(workspace& w, std::size_t first, std::size_t count) const;
    void solve_chunk(workspace& w, std::size_t first, std::size_t count) const;
};

// Ends a halving lane. Its root is x, put back onto the bracket where it
// fell beyond an end: the last midpoint, which is the end that moved onto
// it and which onto_bracket keeps, when the width fell under the tolerance
// or the two-part bound; or else the next midpoint, which rounded onto an
// end (or, in a process that flushes subnormals, beyond one) and was not
// called. b has moved exactly when it differs from the b given, since every
// midpoint it moved onto lay strictly inside.
void finish_halving(const batch_call& call, const lane_set& s, std::size_t k)
{
    const std::size_t lane = s.lane[k];
    const double a = s.a[k];
    const double b = s.b[k];
    const double root = onto_bracket(a, s.x[k], b);
    call.finish(lane, root, [&] {
        const bool seen = bits_of(b) != bits_of(call.b[lane]);
        return solve_state{a, b, s.left[k] == 0, seen, 1 + s.passes};
    });
}

// Ends a lane in the order of the doubles on its last midpoint, in x. An
// end that never moved is the double given (-0 stays -0); one that did is
// the double at its place.
void finish_places(const batch_call& call, const lane_set& s, std::size_t k)
{
    const std::size_t lane = s.lane[k];
    const double root = s.x[k];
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
// The copies are typed, element by element, rather than std::copy's
// memmove: a store of a double or an integer then leaves the compiler sure
// that the set's column pointers did not change.
template <std::size_t Lanes, class T>
void move_down(const T* from, T* to)
{
    std::array<T, Lanes> moved{};
    for (std::size_t i = 0; i < Lanes; ++i) {
        moved.at(i) = from[i];
    }
    for (std::size_t i = 0; i < Lanes; ++i) {
        to[i] = moved.at(i);
    }
}

// Moves `Lanes` lanes of each of the columns given down from `from` to `to`.
template <std::size_t Lanes, class... T>
void move_columns(std::size_t from, std::size_t to, T*... column)
{
    (move_down<Lanes>(column + from, column + to), ...);
}

// The columns that a lane carries from one pass to the next, moved as one:
// y is not among them, since f rewrites it in every pass. Every set has x,
// lane and left; halving lanes add their ends, the others their places.
struct halving_columns {
    template <std::size_t Lanes>
    static void move(lane_set& s, std::size_t from, std::size_t to)
    {
        move_columns<Lanes>(from, to, s.x, s.lane, s.left, s.a, s.b);
    }
};

struct places_columns {
    template <std::size_t Lanes>
    static void move(lane_set& s, std::size_t from, std::size_t to)
    {
        move_columns<Lanes>(from, to, s.x, s.lane, s.left, s.pa, s.pb, s.pm);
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

// Copies each of the `lanes` lanes of a group down to slot `to`, which
// moves on past the running ones only: the lanes are copied whatever their
// bits, so that no branch waits on one, unless all of them ended, as a
// quarter of such groups do when lanes end within a few passes of each
// other; then none is. A slot past the count thus holds one lane's
// columns, whose lane id the padding keeps.
template <class Columns>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a group, then where it goes
std::size_t close_up_group(lane_set& s, std::size_t base, std::size_t lanes, unsigned bits,
                           std::size_t to)
{
    if (bits == (1U << lanes) - 1U) {
        return to;
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        Columns::template move<1>(s, base + i, to);
        to += (bits >> i & 1U) ^ 1U;
    }
    return to;
}

// Closes up the running lanes of a set in their order, lane by lane, in one
// pass from the first group with a finished lane, where a group of running
// lanes moves down whole; returns their count. The bits of lanes at or
// above the count (padding, or lanes already ended) are not read.
template <class Columns>
std::size_t close_up(lane_set& s)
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
        to = close_up_group<Columns>(s, base, group, bits, to);
    }
    if (whole < count) {
        const std::size_t lanes = count - whole;
        const unsigned bits = s.finished[whole / group] & ((1U << lanes) - 1U);
        to = close_up_group<Columns>(s, whole, lanes, bits, to);
    }
    return to;
}

// Ends the finished lanes of a set, then closes up the running ones in
// their order, by the kernel's routine where it has one. The bits of lanes
// at or above the count are not read.
template <class Columns, class Finish>
void retire(lane_set& s, const kernels& kernel, Finish finish)
{
    const std::size_t count = s.count;
    const std::size_t groups = (count + group - 1) / group;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t lanes = std::min(group, count - g * group);
        for (unsigned bits = s.finished[g] & ((1U << lanes) - 1U); bits != 0; bits &= bits - 1U) {
            finish(g * group + lowest_lane(bits));
        }
    }
    s.count = kernel.close_up != nullptr ? kernel.close_up(s, nullptr) : close_up<Columns>(s);
    clear_padding(s);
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

// Puts a lane into the set of its method, with its first midpoint, as
// bisect chooses them, from any ends: by the shorter road of
// halves_from_inside where the lane takes it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a lane, then its left column
void batch_call::assign_lane(workspace& w, std::size_t lane, std::uint64_t left) const
{
    const double a0 = a[lane];
    const double b0 = b[lane];
    double m = 0.0;
    const bool halves = halves_from_inside(rule, a0, b0, m);
    if (!halves && takes_places(rule, a0, b0)) {
        lane_set& places = w.places;
        const std::size_t k = places.count++;
        places.pa[k] = place_of(a0);
        places.pb[k] = place_of(b0);
        places.pm[k] = halfway_place(places.pa[k], places.pb[k]);
        places.x[k] = double_at(places.pm[k]);
        places.lane[k] = lane;
        places.left[k] = left;
        return;
    }
    if (!halves) {
        m = first_midpoint(a0, b0);
    }
    lane_set& s = halves || strictly_inside(a0, m, b0) ? w.halving : w.single_pass;
    const std::size_t k = s.count++;
    s.x[k] = m;
    s.lane[k] = lane;
    s.left[k] = left;
    if (&s == &w.halving) {
        s.a[k] = a0;
        s.b[k] = b0;
    }
}

// Assigns the lanes of a chunk, whose values at a are in w.start, to the
// sets of their methods: runs of whole groups that halve from a midpoint
// strictly inside, as most do, by the kernel's vector code, and each other
// group, and the lanes past the last whole one, lane by lane.
void batch_call::assign_lanes(workspace& w, std::size_t first, std::size_t count) const
{
    w.halving.count = w.places.count = w.single_pass.count = 0;
    w.halving.passes = w.places.passes = 0;
    const auto assign_halving = process_kernels().assign_halving;
    const chunk_start c{a + first, b + first, w.start.y, first, count};
    std::size_t j = 0;
    while (j < count) {
        if (assign_halving != nullptr) {
            j = assign_halving(c, j, w.halving, rule);
        }
        for (const std::size_t end = std::min(count, j + group); j < end; ++j) {
            assign_lane(w, first + j, left_column(w.start.y[j]));
        }
    }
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

    lane_set& halving = w.halving;
    lane_set& places = w.places;
    lane_set& single_pass = w.single_pass;
    assign_lanes(w, first, count);
    pad(halving, first);
    pad(places, first);
    pad(single_pass, first);

    if (single_pass.count > 0) {
        evaluate(single_pass);
        for (std::size_t k = 0; k < single_pass.count; ++k) {
            finish_single_pass(*this, single_pass, k);
        }
    }
    // The vector code compares widths with bounds, and places halving
    // midpoints between the ends, by the processor's compares, which agree
    // with the places of the doubles in every mode but those that read
    // subnormal operands as zero; a pass made in one of them runs the
    // scalar code.
    const kernels& kernel = process_kernels();
    // A call without results has only roots to write, which a kernel with
    // its own compaction writes as it goes, retiring the lanes itself.
    double* const roots_only = result == nullptr ? root : nullptr;
    using biseccion_kernels::lane_kind;
    using biseccion_kernels::passes_end;
    // After a set's lanes are retired, the passes go on with the other set,
    // as the two take turns.
    lane_kind next = lane_kind::halving;
    while (halving.count + places.count > 0) {
        const passes_end ended =
            kernel.run(halving, places, next, rule, f, scalar_updates, roots_only);
        if (ended == passes_end::all_retired) {
            break;
        }
        if (ended == passes_end::halving_ended) {
            retire<halving_columns>(halving, kernel,
                                    [&](std::size_t k) { finish_halving(*this, halving, k); });
            next = lane_kind::places;
        } else {
            retire<places_columns>(places, kernel,
                                   [&](std::size_t k) { finish_places(*this, places, k); });
            next = lane_kind::halving;
        }
    }
}

// The number of bits of v, up to its highest set bit; v is not 0.
std::int64_t significant_bits(std::uint64_t v)
{
#if defined(__GNUC__)
    return 64 - __builtin_clzll(v);
#else
    std::int64_t bits = 0;
    for (; v != 0; v >>= 1U) {
        ++bits;
    }
    return bits;
#endif
}

// The least magnitude's place from which brackets are bisected in the order
// of the doubles under a tolerance at this place (see stop_rule), or above
// every finite magnitude's: that of the least exponent e whose spacing, as
// spacing_above gives it, reaches the tolerance's place t. The spacing is
// 1 (the smallest subnormal) at e = 0 and e = 1, 2^(e - 1) up to 2^52 at
// e = 53, and (e - 52) << 52 above, so e is 0 for t <= 1, one above
// t's binary logarithm rounded up for t <= 2^52, and 52 + t / 2^52 rounded
// up beyond. Worked out once per call, this costs a few instructions where
// a search over the exponents costs a share of a call of a few lanes.
std::int64_t places_from(std::int64_t tolerance_place)
{
    constexpr std::int64_t largest_exponent = 0x7fe;
    constexpr std::int64_t top_of_subnormal_spacings = std::int64_t{1} << 52;
    std::int64_t exponent = 0;
    if (tolerance_place > top_of_subnormal_spacings) {
        exponent = 53 + ((tolerance_place - 1) >> 52);
    } else if (tolerance_place > 1) {
        // The bits of t - 1: the logarithm of t, rounded up.
        exponent = 1 + significant_bits(static_cast<std::uint64_t>(tolerance_place - 1));
    }
    return exponent > largest_exponent ? INT64_MAX : exponent << 52;
}

// Solves the chunks of a call, with one workspace.
void solve_chunks(const batch_call& call, std::size_t n)
{
    if (n == 0) {
        return;
    }
    if (n <= lanes_on_the_stack) {
        // Raw storage, as the heap's block is: each column is written
        // before it is read.
        using stack_block = std::array<unsigned char, workspace::bytes(lanes_on_the_stack)>;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
        alignas(workspace::alignment) stack_block block;
        workspace w(n, block.data());
        call.solve_chunk(w, 0, n);
        return;
    }
    const std::size_t lanes = std::min(n, chunk);
    const std::unique_ptr<unsigned char, heap_block> block(static_cast<unsigned char*>(
        ::operator new (workspace::bytes(lanes), std::align_val_t{workspace::alignment})));
    workspace w(lanes, block.get());
    for (std::size_t first = 0; first < n; first += chunk) {
        call.solve_chunk(w, first, std::min(chunk, n - first));
    }
}

// The stopping rule of an absolute tolerance: its place, the bound that the
// vector code compares widths with (infinity for a NaN tolerance, which
// every width is under, as every width's place is under its place), and
// where the order of the doubles begins.
stop_rule absolute_rule(double tolerance)
{
    stop_rule rule{};
    rule.tolerance_place = tolerance_place_of(tolerance);
    rule.tolerance_bound = is_nan(tolerance) ? double_of(infinity_bits) : tolerance;
    rule.places_from = places_from(rule.tolerance_place);
    return rule;
}

// The stopping rule of a two-part tolerance that takes its own rule.
stop_rule two_part_stop_rule(biseccion_tolerance tolerance)
{
    stop_rule rule{};
    rule.two_part = true;
    rule.parts = {tolerance.absolute, tolerance.relative};
    return rule;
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
    solve_chunks({f, a, b, tolerance, absolute_rule(tolerance), root, result}, n);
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
    solve_chunks({f, a, b, tolerance.absolute, two_part_stop_rule(tolerance), root, result}, n);
}
