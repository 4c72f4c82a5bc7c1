#!/usr/bin/env bash
# bench/table.sh BUILD [REPETITIONS [BENCHMARK_OPTION...]]: runs the
# benchmarks built in BUILD (a build folder configured with
# -DBISECCION_BUILD_BENCHMARK=ON) and prints their medians as the Markdown
# tables of docs/benchmarks.md, under a line that says what they were
# measured on: the version, the compiler and its flags, Boost's version, the
# processor and the core. REPETITIONS defaults to 10; the options that follow
# go to each benchmark program (CI passes a short --benchmark_min_time).
#
# Each program runs pinned to one core, the first of those that the script
# may run on (run it under taskset -c CORES to choose them), with its rows'
# repetitions interleaved in random order, so that a slow spell of a shared
# machine spreads over every row rather than falling on one.
#
# Needs jq (Debian package jq), and Boost's headers in the build for the
# peer's columns.
set -euo pipefail

build=${1:?usage: bench/table.sh BUILD [REPETITIONS [BENCHMARK_OPTION...]]}
repetitions=${2:-10}
shift $(($# < 2 ? $# : 2))

options=("$@")
# shellcheck source=bench/medians.sh
source "$(dirname "$0")/medians.sh"

# The figures as the tables show them: nanoseconds as integers,
# microseconds with three significant digits, ratios with two decimals.
ns() { awk -v t="$1" 'BEGIN { printf "%.0f ns", t }'; }
us() { awk -v t="$1" 'BEGIN { u = t / 1e3; printf(u < 10 ? "%.2f µs" : u < 100 ? "%.1f µs" : "%.0f µs", u) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# per_bracket TIME BRACKETS: the time of one bracket, three significant digits.
per_bracket() {
    awk -v t="$1" -v n="$2" 'BEGIN { u = t / n; printf(u < 10 ? "%.2f ns" : u < 100 ? "%.1f ns" : "%.0f ns", u) }'
}

measured_on
echo

run biseccion_bench "$work/plain.json" --benchmark_filter='^(run|fresh)<'
linked=no
if [ -x "$build/bench/biseccion_bench_link_time" ]; then
    run biseccion_bench_link_time "$work/link-time.json" --benchmark_filter='^(run|fresh)<'
    linked=yes
fi

# One solve, on one repeated bracket (run) and on fresh brackets (fresh).
for rows in "run|one repeated bracket" "fresh|fresh brackets, per solve"; do
    IFS='|' read -r kind title <<<"$rows"
    echo "| Case  | Caller, $title | biseccion | Boost | Ratio | Benchmark rows |"
    echo "|-------|--------|------:|------:|-----:|--------|"
    for case in Cubic Sine; do
        label=$(tr '[:upper:]' '[:lower:]' <<<"$case")
        for caller in "pointer the compiler sees|plain|AsPointer" \
            "pointer hidden from the compiler|plain|AsHiddenPointer" \
            "pointer, sub-project with link-time optimisation|link-time|AsPointer" \
            "capturing lambda, header|plain|AsLambda"; do
            IFS='|' read -r description file given <<<"$caller"
            [ "$file" = link-time ] && [ $linked = no ] && continue
            ours=$(median "$work/$file.json" "$kind<${case}Case, $given, WithBiseccion>")
            theirs=$(median "$work/$file.json" "$kind<${case}Case, $given, WithBoost>")
            program=biseccion_bench
            [ "$file" = link-time ] && program=biseccion_bench_link_time
            echo "| $label | $description | $(ns "$ours") | $(ns "$theirs") | $(ratio "$ours" "$theirs") |" \
                "\`$kind<${case}Case, $given, With*>\` of $program |"
        done
    done
    echo
done

echo "| Case | Kernel | Loop of single solves | One batch of 1,024 | Ratio | 256 batches of 4 | Ratio | 1,024 batches of 1 | Ratio | Benchmark rows |"
echo "|------|--------|------:|------:|-----:|------:|-----:|------:|-----:|--------|"
for kernel in avx512 avx2 sse2 scalar; do
    run biseccion_bench "$work/$kernel.json" --benchmark_filter='^(loop_of_single_solves<.*|batch<.*>/(1024|4|1))$' \
        BISECCION_MAX_ISA=$kernel
    taken=$(jq -r '[.benchmarks[] | select(.run_name | startswith("batch<")) | .label][0]' "$work/$kernel.json")
    for case in Cubic CubicRelative Sine; do
        label=$(tr '[:upper:]' '[:lower:]' <<<"$case")
        [ "$case" = CubicRelative ] && label="cubic at {0, 1e-12}"
        loop=$(median "$work/$kernel.json" "loop_of_single_solves<Batch$case>")
        row="| $label | $taken | $(us "$loop")"
        for width in 1024 4 1; do
            batch=$(median "$work/$kernel.json" "batch<Batch$case>/$width")
            row+=" | $(us "$batch") | $(ratio "$loop" "$batch")"
        done
        echo "$row | \`loop_of_single_solves<Batch$case>\`, \`batch<Batch$case>/1024\`, \`/4\`, \`/1\` |"
    done
done

# The batch at 4, 1,024 and 65,536 lanes a call, at the kernel the library
# chose, per bracket, against the loop of single solves and as a share of
# the speed of the method written by hand in AVX2.
run biseccion_bench "$work/lanes.json" --benchmark_filter='^lanes_'
echo
echo "| Lanes a call | Solved by | Kernel | Per bracket | Against the loop | Share of the hand-written kernel's speed | Benchmark row |"
echo "|-------------:|-----------|--------|------------:|-----------------:|-----------------:|--------|"
for sizes in "4|4" "1024|1,024" "65536|65,536"; do
    IFS='|' read -r width lanes <<<"$sizes"
    # Every row solves at least 1,024 brackets a turn.
    brackets=$((width > 1024 ? width : 1024))
    loop=$(median "$work/lanes.json" "lanes_loop_of_single_solves/$width")
    kernel=$(median_or_none "$work/lanes.json" "lanes_hand_written_avx2/$width")
    echo "| $lanes | loop of single solves | – | $(per_bracket "$loop" "$brackets") | – | – | \`lanes_loop_of_single_solves/$width\` |"
    for rows in "plain_f|batch, plain block f over the m lanes|yes" \
        "values|batch, f(x, lane)|yes" \
        "avx2_f|batch, block f written in AVX2|yes" \
        "hand_written_avx2|the method written in AVX2, f inlined|no"; do
        IFS='|' read -r name description batch <<<"$rows"
        [ "$batch" = yes ] && name=batch_of_$name
        time=$(median_or_none "$work/lanes.json" "lanes_$name/$width")
        if [ -z "$time" ]; then
            echo "| $lanes | $description | – | no AVX2 | – | – | \`lanes_$name/$width\` |"
            continue
        fi
        taken=–
        [ "$batch" = yes ] && taken=$(jq -r --arg name "lanes_$name/$width" \
            '[.benchmarks[] | select(.run_name == $name) | .label][0]' "$work/lanes.json")
        share=–
        [ "$batch" = yes ] && [ -n "$kernel" ] && share=$(ratio "$kernel" "$time")
        echo "| $lanes | $description | $taken | $(per_bracket "$time" "$brackets") | $(ratio "$loop" "$time") | $share | \`lanes_$name/$width\` |"
    done
done
