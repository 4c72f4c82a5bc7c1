// Every kind of callable against the library's compiled routine given a
// plain function: the same calls of f and the same bits, under whatever
// compiler and flags this program is built with. Prints which way the header
// ran the method, and exits 1 on any difference.

#include <biseccion_routines.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

std::uint64_t bits(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

using Calls = std::vector<std::uint64_t>;

// The plain function's calls go to a global: it has no other place.
Calls recorded;                       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
double (*current)(double) = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

double recorded_call(double x)
{
    recorded.push_back(bits(x));
    return current(x);
}

double identity(double x)
{
    return x;
}

double step_above_one(double x)
{
    return x > 1.0 + DBL_EPSILON ? 1.0 : -1.0;
}

double sine(double x)
{
    return std::sin(x);
}

struct Problem {
    const char* name;
    double (*f)(double);
    double a;
    double b;
    double tolerance;
};

struct Solve {
    biseccion_result result;
    double root;
    Calls calls;
};

bool same(const Solve& x, const Solve& y)
{
    return bits(x.result.root) == bits(y.result.root) &&
           bits(x.result.lower) == bits(y.result.lower) &&
           bits(x.result.upper) == bits(y.result.upper) &&
           x.result.evaluations == y.result.evaluations && x.result.status == y.result.status &&
           bits(x.root) == bits(y.root) && x.calls == y.calls;
}

struct Recorder {
    double (*f)(double);
    Calls* calls;
    double operator()(double x) const
    {
        calls->push_back(bits(x));
        return f(x);
    }
};

template <typename F>
Solve solve(F&& f, const Problem& p, Calls& calls)
{
    Solve s{biseccion_bracket(f, p.a, p.b, p.tolerance), biseccion(f, p.a, p.b, p.tolerance), {}};
    s.calls = calls;
    return s;
}

int failures = 0;

void check(const char* kind, const Problem& p, const Solve& got, const Solve& expected)
{
    if (!same(got, expected)) {
        std::printf("%s, %s: root %a after %d calls, not %a after %d\n", p.name, kind,
                    got.result.root, got.result.evaluations, expected.result.root,
                    expected.result.evaluations);
        ++failures;
    }
}

}  // namespace

int main()
{
    const double tiniest = std::numeric_limits<double>::denorm_min();
    const double largest = DBL_MAX;
    // Halving and bisection by places; subnormal ends, whose halving a
    // fused multiply-add changes; an overflowing width.
    const Problem problems[] = {
        {"sine", sine, 3.0, 4.0, 1e-9},
        {"identity by places", identity, -1.0, 1.0, 0.0},
        {"step by places", step_above_one, -largest, largest, -1.0},
        {"overflowing width", identity, -largest, largest / 2, 1.0},
        {"subnormal bracket halved", identity, tiniest, 4 * tiniest, 1e-9},
        {"subnormal bracket by places", identity, tiniest, 4 * tiniest, 0.0},
        {"subnormal step", identity, -3 * tiniest, 5 * tiniest, 2 * tiniest},
    };
    for (const Problem& p : problems) {
        current = p.f;
        recorded.clear();
        const Solve expected = solve(recorded_call, p, recorded);

        Calls calls;
        const auto lambda = [&calls, &p](double x) {
            calls.push_back(bits(x));
            return p.f(x);
        };
        check("capturing lambda", p, solve(lambda, p, calls), expected);
        calls.clear();
        check("function object", p, solve(Recorder{p.f, &calls}, p, calls), expected);
        calls.clear();
        const std::function<double(double)> function = Recorder{p.f, &calls};
        check("std::function", p, solve(function, p, calls), expected);
        calls.clear();
        const Recorder recorder{p.f, &calls};
        check("std::reference_wrapper", p, solve(std::cref(recorder), p, calls), expected);
        calls.clear();
        const auto single = [&calls, &p](double x) {
            calls.push_back(bits(x));
            return static_cast<float>(p.f(x) > 0.0 ? 1.0 : p.f(x) < 0.0 ? -1.0 : p.f(x));
        };
        check("lambda returning float", p, solve(single, p, calls), expected);
    }

    // An exception from f reaches the caller.
    bool passed_through = false;
    try {
        biseccion([](double x) -> double { throw std::domain_error(x < 0 ? "<0" : ">=0"); }, -1.0,
                  1.0, 1e-9);
    } catch (const std::domain_error&) {
        passed_through = true;
    }
    if (!passed_through) {
        std::printf("the exception from f did not reach the caller\n");
        ++failures;
    }

    std::printf("callables: the method ran %s; %d differences\n",
                BISECCION_INLINES_CALLABLES ? "here" : "in the library", failures);
    return failures == 0 ? 0 : 1;
}
