# Sourced by bench/table.sh and bench/figure.sh, after they set build,
# repetitions and options: the build's settings, the runs of its benchmark
# programs pinned to one core, their medians, and the line that says what
# they were measured on (measured_on).

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# run PROGRAM OUTPUT FILTER [ENVIRONMENT...]: the medians of the program's
# benchmarks that FILTER selects, as JSON.
run() {
    local program=$build/bench/$1 output=$2 filter=$3
    shift 3
    env "$@" taskset -c "$core" "$program" --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_format=json \
        "$filter" "${options[@]}" >"$output"
}

# median_or_none JSON NAME: the median, or nothing where the program did
# not register the row (the AVX2 rows on a processor without AVX2).
median_or_none() {
    if jq -e --arg name "$2" 'any(.benchmarks[]; .run_name == $name)' "$1" >/dev/null; then
        median "$1" "$2"
    fi
}

# median JSON NAME: the median real time of the benchmark NAME, in ns (its
# only time, when it ran once).
median() {
    jq -e --arg name "$2" '
        [.benchmarks[] | select(.run_name == $name and (.aggregate_name // "median") == "median")][0]
        | .real_time * ({"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[.time_unit])' "$1" ||
        {
            echo "$0: no median for $2 in $1" >&2
            return 1
        }
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(cache_value CMAKE_PROJECT_VERSION)
compiler=$("$(cache_value CMAKE_CXX_COMPILER)" --version | head -n 1)
flags="$(cache_value CMAKE_CXX_FLAGS) $(cache_value CMAKE_CXX_FLAGS_RELEASE)"
boost=$(sed -n 's/^#define BOOST_LIB_VERSION "\(.*\)"/\1/p' /usr/include/boost/version.hpp 2>/dev/null | tr _ .)
processor=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
allowed=$(taskset -pc $$ | sed 's/.*: //')
core=${allowed%%[,-]*}

measured_on() {
    local runs="medians of $repetitions repetitions"
    [ "$repetitions" -eq 1 ] && runs="one repetition"
    echo "biseccion $version, $compiler, flags \`${flags# }\`, Boost ${boost:-absent}; $processor," \
        "pinned to core $core of $(nproc --all) cores visible; $runs."
}
