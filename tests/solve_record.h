// A solve as the tests compare them: its result, the root returned, and the
// points f was called at, written out bit for bit as one line.
#ifndef BISECCION_TESTS_SOLVE_RECORD_H
#define BISECCION_TESTS_SOLVE_RECORD_H

#include "test_functions.h"

#include <biseccion_routines.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The points f was called at, as bits, so that -0 and +0 differ.
using Calls = std::vector<std::uint64_t>;

struct Solve {
    biseccion_result result;
    double root;  // what the routine under test returned as its root
    Calls calls;
};

// Every field of the solve, bit for bit, and its calls, as one line.
inline std::string describe(const Solve& s)
{
    std::ostringstream out;
    out << "root " << bits_text(s.result.root) << ", lower " << bits_text(s.result.lower)
        << ", upper " << bits_text(s.result.upper) << ", status "
        << static_cast<int>(s.result.status) << ", returned " << bits_text(s.root) << ", "
        << s.result.evaluations << " evaluations, calls";
    for (const std::uint64_t call : s.calls) {
        out << ' ' << std::hex << call;
    }
    return out.str();
}

#endif
