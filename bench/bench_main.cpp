// The benchmark program's main: Google Benchmark's own, but for the exit
// status, which is 1 when a row found its results wrong.

#include "checked.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace {

// Set by any row, read once every row has run.
std::atomic<bool>& failed()
{
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

void fail_row(benchmark::State& state, const std::string& reason)
{
    failed() = true;
    state.SkipWithError(reason.c_str());
}

bool some_row_failed()
{
    return failed();
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return some_row_failed() ? 1 : 0;
}
