// biseccion_trace: every pass of the bisection solver on the biseccion
// program's two cases, rebuilt from outside the solver. Each function is
// wrapped so that its calls are recorded; the first call is at a, and every
// later one is a pass's midpoint, so the calls alone give the brackets.
//
//   biseccion_trace         one table per case, with a summary line
//   biseccion_trace --csv   the same rows as CSV, for plotting
//
// Numbers are written in the shortest form that reads back as the same
// double. Exits 1 if the rebuilt passes disagree with what the solver
// returned, 2 on a bad argument.

#include <biseccion_routines.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

// The program's cubic, from its own source file (the biseccion_cubic target).
double pol(double x);

namespace {

constexpr double tolerance = 1e-9;

struct Call {
    double x;
    double value;
};

// The solver takes a plain function pointer with no context, so the calls
// go to a global, and each function is wrapped by a template.
std::vector<Call> recorded_calls;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

template <double (*F)(double)>
double recorded(double x)
{
    const double value = F(x);
    recorded_calls.push_back({x, value});
    return value;
}

double sine(double x)
{
    return std::sin(x);
}

struct Case {
    const char* name;
    const char* function;
    double (*f)(double);
    double a;
    double b;
};

struct Pass {
    double a;  // the bracket before the pass
    double b;
    double m;
    double f_m;
    bool non_negative;
    char moved;
    double width;  // b - a after the pass
};

std::string shortest(double x)
{
    std::array<char, 32> buffer{};
    auto* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x).ptr;
    return {buffer.data(), end};
}

// Doubles compared bit for bit: -0 is not 0.
std::uint64_t bits(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

const char* class_name(bool non_negative)
{
    return non_negative ? "non-negative" : "negative";
}

// The passes, from the calls: the class at a is the left sign, and each
// midpoint moves b when its class differs from it, a otherwise.
std::vector<Pass> rebuild(const std::vector<Call>& calls, double a, double b)
{
    std::vector<Pass> passes;
    const bool left_sign = calls.front().value >= 0.0;
    for (std::size_t i = 1; i < calls.size(); ++i) {
        Pass pass{a, b, calls[i].x, calls[i].value, calls[i].value >= 0.0, 'a', 0.0};
        if (pass.non_negative != left_sign) {
            b = pass.m;
            pass.moved = 'b';
        } else {
            a = pass.m;
        }
        pass.width = b - a;
        passes.push_back(pass);
    }
    return passes;
}

// The number of passes that the stopping rule allows on these brackets: a
// pass is followed by another while its midpoint fell strictly inside and
// the width it left is at least the tolerance.
std::size_t passes_allowed(const std::vector<Pass>& passes)
{
    std::size_t count = 0;
    for (const Pass& pass : passes) {
        ++count;
        if (!(pass.a < pass.m && pass.m < pass.b) || !(pass.width >= tolerance)) {
            break;
        }
    }
    return count;
}

void print_table(const Case& c, const std::vector<Call>& calls, const std::vector<Pass>& passes,
                 double result)
{
    std::cout << c.function << " on [" << shortest(c.a) << ", " << shortest(c.b) << "], tolerance "
              << shortest(tolerance) << ": f(a) = " << shortest(calls.front().value) << ", "
              << class_name(calls.front().value >= 0.0) << "\n";

    using Row = std::array<std::string, 8>;
    std::vector<Row> rows = {{"pass", "a", "b", "m", "f(m)", "class", "moved", "width"}};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        rows.push_back({std::to_string(i + 1), shortest(p.a), shortest(p.b), shortest(p.m),
                        shortest(p.f_m), class_name(p.non_negative), std::string(1, p.moved),
                        shortest(p.width)});
    }
    // Right-aligned columns, two spaces apart.
    std::array<std::size_t, 8> widths{};
    for (const Row& row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            widths.at(j) = std::max(widths.at(j), row.at(j).size());
        }
    }
    for (const Row& row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            const std::size_t gap = (j == 0 ? 0 : 2) + widths.at(j) - row.at(j).size();
            std::cout << std::string(gap, ' ') << row.at(j);
        }
        std::cout << "\n";
    }
    std::cout << "passes: " << passes.size() << ", calls: " << calls.size()
              << ", result: " << shortest(result) << "\n";
}

void print_csv(const Case& c, const std::vector<Pass>& passes)
{
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        std::cout << c.name << ',' << i + 1 << ',' << shortest(p.a) << ',' << shortest(p.b) << ','
                  << shortest(p.m) << ',' << shortest(p.f_m) << ',' << class_name(p.non_negative)
                  << ',' << p.moved << ',' << shortest(p.width) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): argv is an array
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const bool csv = args.size() == 1 && args.front() == "--csv";
    if (!args.empty() && !csv) {
        std::cerr << "usage: biseccion_trace [--csv]" << std::endl;
        return 2;
    }

    const std::array<Case, 2> cases = {{
        {"pol", "pol(x) = 5x^3 + 4x^2 - 2x + 1", recorded<pol>, -2.0, 2.0},
        {"sin", "sin(x)", recorded<sine>, 3.0, 4.0},
    }};
    if (csv) {
        std::cout << "case,pass,a,b,m,f_m,class,moved,width\n";
    }
    for (const Case& c : cases) {
        recorded_calls.clear();
        const double result = biseccion(c.f, c.a, c.b, tolerance);
        const std::vector<Call> calls = recorded_calls;
        if (calls.size() < 2 || bits(calls.front().x) != bits(c.a)) {
            std::cerr << "biseccion_trace: " << c.name << ": the first call is not at a"
                      << std::endl;
            return EXIT_FAILURE;
        }
        const std::vector<Pass> passes = rebuild(calls, c.a, c.b);
        if (bits(passes.back().m) != bits(result) || passes_allowed(passes) != passes.size()) {
            std::cerr << "biseccion_trace: " << c.name
                      << ": the rebuilt passes disagree with the solver" << std::endl;
            return EXIT_FAILURE;
        }
        if (csv) {
            print_csv(c, passes);
        } else {
            if (&c != cases.data()) {
                std::cout << "\n";
            }
            print_table(c, calls, passes, result);
        }
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "biseccion_trace: cannot write the trace" << std::endl;
        return EXIT_FAILURE;
    }
    return 0;
}
