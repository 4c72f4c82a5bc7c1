// A benchmark that reports a speed-up must also have computed the right
// results: a row whose results are wrong fails itself, and the whole run.
#ifndef BISECCION_BENCH_CHECKED_H
#define BISECCION_BENCH_CHECKED_H

#include <benchmark/benchmark.h>

#include <string>

// Marks the row as failed with the reason given, and makes the benchmark
// program exit with status 1 once every row has run, so that a script or
// CI step that runs it stops. Google Benchmark reports such a row as an
// error, but its own main still exits with 0.
void fail_row(benchmark::State& state, const std::string& reason);

// Whether some row failed so far.
bool some_row_failed();

#endif
