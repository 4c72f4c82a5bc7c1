#!/usr/bin/env bash
# bench/figure.sh BUILD [REPETITIONS [BENCHMARK_OPTION...]]: runs the lanes
# rows of the benchmark built in BUILD once for each batch kernel, and
# prints, as the CSV that docs/batch.gp draws, the time per bracket of calls
# of 4, 1,024 and 65,536 lanes: a loop of single solves, the method written
# by hand in AVX2, and the batch given f(x, lane) at each kernel. A first
# line, a comment, says what they were measured on. A kernel that this
# processor lacks leaves its column empty; so does the AVX2 method on a
# processor without AVX2. REPETITIONS defaults to 10; the options that
# follow go to the benchmark program (CI passes a short
# --benchmark_min_time).
#
# Needs jq (Debian package jq). Runs pinned to one core, as bench/table.sh.
set -euo pipefail

build=${1:?usage: bench/figure.sh BUILD [REPETITIONS [BENCHMARK_OPTION...]]}
repetitions=${2:-10}
shift $(($# < 2 ? $# : 2))

options=("$@")
# shellcheck source=bench/medians.sh
source "$(dirname "$0")/medians.sh"

kernels=(avx512 avx2 sse2 scalar)
case $(uname -m) in
aarch64 | arm*) kernels=(neon scalar) ;;
esac

# per_bracket TIME LANES: a row's time of a turn over its brackets, at
# least 1,024 a turn.
per_bracket() {
    awk -v t="$1" -v n="$2" 'BEGIN { printf "%.4g", t / (n > 1024 ? n : 1024) }'
}

run biseccion_bench "$work/references.json" \
    --benchmark_filter='^lanes_(loop_of_single_solves|hand_written_avx2)/'
for kernel in "${kernels[@]}"; do
    run biseccion_bench "$work/$kernel.json" --benchmark_filter='^lanes_batch_of_values/' \
        BISECCION_MAX_ISA=$kernel
done

echo "# $(measured_on) Nanoseconds per bracket."
header="lanes a call,loop of single solves,method written in AVX2"
for kernel in "${kernels[@]}"; do
    header+=",batch at $kernel"
done
echo "$header"
# Each median on a line of its own, so that a row that is missing stops
# the script rather than giving a figure of 0.
for lanes in 4 1024 65536; do
    time=$(median "$work/references.json" "lanes_loop_of_single_solves/$lanes")
    line="$lanes,$(per_bracket "$time" $lanes)"
    time=$(median_or_none "$work/references.json" "lanes_hand_written_avx2/$lanes")
    line+=",${time:+$(per_bracket "$time" $lanes)}"
    for kernel in "${kernels[@]}"; do
        # The kernel that the capped library took: another one means that
        # this processor lacks the one asked for.
        taken=$(jq -r '[.benchmarks[] | .label // empty][0]' "$work/$kernel.json")
        line+=","
        if [ "$taken" = "$kernel" ]; then
            time=$(median "$work/$kernel.json" "lanes_batch_of_values/$lanes")
            line+=$(per_bracket "$time" $lanes)
        fi
    done
    echo "$line"
done
