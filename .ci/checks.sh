# Sourced by .ci/run: the benchmark commands and table, the trace and its figure,
# valgrind, the formatting, the static analysers and a bounded fuzz run.

# table_form FILE: the rows of FILE's Markdown tables, with each figure (a
# time or a ratio) and each batch kernel's name in place of its value.
table_form() {
    awk -F '|' '/^\|/ {
        row = "|"
        for (i = 2; i < NF; i++) {
            cell = $i
            gsub(/^ +| +$/, "", cell)
            if (cell ~ /^[0-9][0-9.,]* (ns|µs)$/) cell = "TIME"
            else if (cell ~ /^[0-9]+\.[0-9]+$/) cell = "RATIO"
            else if (cell ~ /^(avx512|avx2|sse2|neon|scalar)$/) cell = "KERNEL"
            row = row " " cell " |"
        }
        print row
    }' "$1"
}

# check_figure_series SCRIPT CSV FIGURE SERIES...: the gnuplot script SCRIPT
# draws every SERIES from CSV, into build-ci, and the committed FIGURE
# holds each of them too.
check_figure_series() {
    local script=$1 csv=$2 figure=$3 drawn series
    shift 3
    drawn=build-ci/$(basename "$figure")
    gnuplot -e "csv='$csv'" "$script" >"$drawn"
    for series in "$@"; do
        grep -qF "$series" "$drawn" || fail "$script drew no '$series'"
        grep -qF "$series" "$figure" || fail "$figure has no '$series'"
    done
}

step_benchmark() {
    step "the benchmark commands of docs/benchmarks.md"
    local commands
    commands=$(doc_block docs/benchmarks.md benchmark)
    [ -n "$commands" ] || fail "no benchmark commands in docs/benchmarks.md"
    # A short run: this checks the commands, the evaluations and the roots,
    # not speed. A row whose roots differ from the single solves' is an
    # error, and the benchmark then exits with 1.
    bash -euo pipefail -c "${commands//--benchmark_repetitions=10/--benchmark_min_time=0.01}" \
        >build-ci/benchmark.txt || {
        cat build-ci/benchmark.txt
        fail "benchmark: a command failed, or a row found its roots wrong"
    }
    cat build-ci/benchmark.txt
    ! grep -q 'ERROR OCCURRED' build-ci/benchmark.txt || fail "benchmark: a row reported an error"
    local case width
    for case in BatchCubic BatchSine; do
        grep -q "^loop_of_single_solves<$case> " build-ci/benchmark.txt ||
            fail "benchmark: no loop_of_single_solves<$case> row"
        for width in 1024 4 3 2 1; do
            grep -q "^batch<$case>/$width .*brackets=1024" build-ci/benchmark.txt ||
                fail "benchmark: no batch<$case>/$width row"
        done
    done
    # The batch at 4, 1,024 and 65,536 lanes a call, beside the loop of
    # single solves, and the AVX2 rows where the processor has AVX2.
    local lanes_rows=(lanes_loop_of_single_solves lanes_batch_of_plain_f lanes_batch_of_values)
    grep -qw avx2 /proc/cpuinfo && lanes_rows+=(lanes_batch_of_avx2_f lanes_hand_written_avx2)
    local lanes_row
    for lanes_row in "${lanes_rows[@]}"; do
        for width in 4 1024 65536; do
            grep -q "^$lanes_row/$width .*brackets=" build-ci/benchmark.txt ||
                fail "benchmark: no $lanes_row/$width row"
        done
    done
    local given expected_line
    for given in AsPointer AsLambda; do
        for expected_line in "CubicCase, $given, WithBiseccion>.*evaluations=33" \
            "SineCase, $given, WithBiseccion>.*evaluations=31" \
            "CubicCase, $given, WithBoost>.*evaluations=34" \
            "SineCase, $given, WithBoost>.*evaluations=32"; do
            grep -q "$expected_line" build-ci/benchmark.txt || fail "benchmark: no '$expected_line'"
        done
    done

    # bench/table.sh prints the tables of docs/benchmarks.md, row for row
    # but for the figures, which say what they were measured on.
    need jq gnuplot-nox
    bench/table.sh build-bench 1 --benchmark_min_time=0.01 >build-ci/table.md
    cat build-ci/table.md
    table_form build-ci/table.md >build-ci/table-form.txt
    table_form docs/benchmarks.md >build-ci/docs-table-form.txt
    [ "$(wc -l <build-ci/table-form.txt)" -ge 12 ] || fail "bench/table.sh printed no whole tables"
    if grep -vxF -f build-ci/docs-table-form.txt build-ci/table-form.txt; then
        fail "bench/table.sh prints rows that docs/benchmarks.md does not show"
    fi
    grep -qE '^biseccion [0-9]+\.[0-9]+\.[0-9]+, .*cores visible; medians of [0-9]+ repetitions\.$' \
        docs/benchmarks.md || fail "docs/benchmarks.md does not say what its figures were measured on"

    # Every figure of the page is of this version.
    local version measured
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-bench/CMakeCache.txt)
    [ -n "$(sed -n 's/^# biseccion \([^,]*\), .*/\1/p' docs/batch.csv)" ] ||
        fail "docs/batch.csv does not say what it was measured on"
    measured=$(sed -n 's/^# biseccion \([^,]*\), .*/\1/p' docs/batch.csv
        sed -n 's/^biseccion \([0-9][^,]*\), .*cores visible.*/\1/p' docs/benchmarks.md)
    [ "$(sort -u <<<"$measured")" = "$version" ] ||
        fail "docs/benchmarks.md's figures are of $(sort -u <<<"$measured" | xargs), not $version"

    # bench/figure.sh prints the columns of docs/batch.csv, and docs/batch.gp
    # draws every series from them; the page shows the figure drawn from
    # docs/batch.csv.
    bench/figure.sh build-bench 1 --benchmark_min_time=0.01 >build-ci/batch.csv
    cat build-ci/batch.csv
    [ "$(sed -n 2p build-ci/batch.csv)" = "$(sed -n 2p docs/batch.csv)" ] ||
        fail "bench/figure.sh prints other columns than docs/batch.csv's"
    [ "$(tail -n +3 build-ci/batch.csv | cut -d, -f1 | xargs)" = "4 1024 65536" ] ||
        fail "bench/figure.sh printed no rows of 4, 1,024 and 65,536 lanes"
    # Every figure is a time above 0, and the loop, SSE2 and the scalar
    # code, which every x86-64 processor runs, have every one.
    awk -F, 'NR > 2 { for (i = 2; i <= NF; i++) if ($i != "" && !($i > 0)) exit 1 }' build-ci/batch.csv ||
        fail "bench/figure.sh printed a time that is not above 0"
    local column
    for column in "loop of single solves" "batch at sse2" "batch at scalar"; do
        awk -F, -v name="$column" 'NR == 2 { for (i = 1; i <= NF; i++) if ($i == name) c = i }
            NR > 2 && $c == "" { exit 1 } END { if (!c) exit 1 }' build-ci/batch.csv ||
            fail "bench/figure.sh printed no '$column' for some row"
    done
    check_figure_series docs/batch.gp build-ci/batch.csv docs/batch.svg \
        "loop of single solves" "method written in AVX2" "batch at avx2" "batch at scalar"
    grep -qF '](batch.svg)' docs/benchmarks.md || fail "docs/benchmarks.md does not show docs/batch.svg"
    grep -qF "bench/figure.sh build-bench > build-bench/batch.csv" docs/benchmarks.md ||
        fail "docs/benchmarks.md does not say how to draw the figure"
}

step_trace() {
    step "the trace example, the excerpt in docs/guide.md and the figure"
    need gnuplot-nox
    local trace=build/examples/biseccion_trace
    "$trace" >build-ci/trace.txt
    grep -qxF 'passes: 32, calls: 33, result: -1.2486314652487636' build-ci/trace.txt ||
        fail "the cubic's summary line"
    grep -qxF 'passes: 30, calls: 31, result: 3.141592654399574' build-ci/trace.txt ||
        fail "the sine's summary line"

    "$trace" --csv >build-ci/trace.csv
    [ "$(head -n 1 build-ci/trace.csv)" = "case,pass,a,b,m,f_m,class,moved,width" ] ||
        fail "the CSV header"
    [ "$(tail -n +2 build-ci/trace.csv | grep -c '^\(pol\|sin\),')" -eq 62 ] || fail "62 CSV rows"

    local status=0
    "$trace" --bad >build-ci/trace-bad.out 2>build-ci/trace-bad.err || status=$?
    [ $status -eq 2 ] || fail "a bad argument gave status $status"
    [ ! -s build-ci/trace-bad.out ] && [ "$(cat build-ci/trace-bad.err)" = "usage: biseccion_trace [--csv]" ] ||
        fail "a bad argument's output"

    # The excerpt: the table's first lines, a line "...", and its last lines
    # up to the summary.
    doc_block docs/guide.md "trace excerpt" >build-ci/excerpt.txt
    local head_lines tail_lines end
    head_lines=$(grep -n -m1 -x '\.\.\.' build-ci/excerpt.txt | cut -d: -f1) ||
        fail "no '...' in the excerpt of docs/guide.md"
    tail_lines=$(($(wc -l <build-ci/excerpt.txt) - head_lines))
    end=$(grep -n -m1 '^passes: ' build-ci/trace.txt | cut -d: -f1)
    {
        head -n $((head_lines - 1)) build-ci/trace.txt
        echo "..."
        head -n "$end" build-ci/trace.txt | tail -n "$tail_lines"
    } | cmp - build-ci/excerpt.txt || fail "the excerpt of docs/guide.md is not the trace"

    # The figure command of docs/guide.md, in a copy of the checkout with
    # the trace built: without gnuplot it fails and leaves docs/ as it was;
    # with it, it redraws both files.
    local figure_command copy
    figure_command=$(doc_block docs/guide.md "figure command")
    [[ $figure_command == build/examples/biseccion_trace* ]] || fail "no figure command in docs/guide.md"
    copy=$(checkout_copy)
    mkdir -p "$copy/build/examples" "$copy/no-gnuplot"
    cp "$trace" "$copy/build/examples/"
    printf '#!/bin/sh\nexit 127\n' >"$copy/no-gnuplot/gnuplot"
    chmod +x "$copy/no-gnuplot/gnuplot"
    if (cd "$copy" && PATH="$copy/no-gnuplot:$PATH" bash -euo pipefail -c "$figure_command") 2>/dev/null; then
        fail "the figure command passed without gnuplot"
    fi
    local committed
    committed=$(checkout_copy)
    diff -r "$committed/docs" "$copy/docs" >/dev/null || fail "the figure command changed docs/ when gnuplot was missing"
    rm -rf "$committed"
    (cd "$copy" && bash -euo pipefail -c "$figure_command") || fail "the figure command"
    cmp "$copy/docs/trace.csv" build-ci/trace.csv || fail "the figure command wrote another trace.csv"
    grep -qF "sin: |f(m)|" "$copy/docs/trace.svg" || fail "the figure command drew no figure"
    rm -rf "$copy"
    # The figure's data are the trace's: the points are compared, not the
    # bytes that one version of gnuplot draws them as. The script still
    # draws the four series from them.
    cmp build-ci/trace.csv docs/trace.csv || fail "docs/trace.csv, the figure's data, is not the trace's"
    check_figure_series docs/trace.gp docs/trace.csv docs/trace.svg \
        "pol: width" "pol: |f(m)|" "sin: width" "sin: |f(m)|"
}

step_valgrind() {
    step "valgrind memcheck on the test suite"
    valgrind --quiet --error-exitcode=1 --leak-check=full build/tests/biseccion_tests \
        >build-ci/valgrind.log 2>&1 || {
        cat build-ci/valgrind.log
        fail "valgrind"
    }
    grep -q '^\[  PASSED  \]' build-ci/valgrind.log || fail "no test ran under valgrind"
}

step_format() {
    step "clang-format"
    local files
    files=$(git ls-files '*.cpp' '*.h')
    local sources
    mapfile -t sources <<<"$files"
    [ -n "$files" ] && [ ${#sources[@]} -ge 8 ] || fail "clang-format found only ${#sources[@]} files"
    clang-format --dry-run -Werror "${sources[@]}"
}

step_analysers_and_fuzz() {
    step "clang-tidy and cppcheck"
    # One clang configuration with every target, the fuzz target among them,
    # gives both analysers their compile commands.
    local dir=build-ci/clang-fuzz
    cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DBISECCION_FUZZ=ON
    local entries
    entries=$(grep -c '"file":' "$dir/compile_commands.json" || true)
    [ "$entries" -ge 8 ] || fail "only $entries compile commands to analyse"
    run-clang-tidy -quiet -p "$dir" >build-ci/clang-tidy.log 2>&1 || {
        cat build-ci/clang-tidy.log
        fail "clang-tidy"
    }
    # The compile commands carry none of the compiler's predefined macros:
    # cppcheck is given the x86-64 ones, so that it checks the vector
    # kernels, and every other configuration as well. Once more over the
    # library's sources alone, without the project's commands.
    local cppcheck_options=(--library=googletest --std=c++17 --platform=unix64
        --enable=warning,style,performance,portability --inline-suppr
        --suppress=missingIncludeSystem --error-exitcode=1 --quiet
        -D__GNUC__ -D__x86_64__ --force)
    cppcheck --project="$dir/compile_commands.json" "${cppcheck_options[@]}"
    cppcheck -Iinclude "${cppcheck_options[@]}" src/

    step "bounded fuzz run"
    cmake --build "$dir" --target biseccion_fuzz
    local corpus
    corpus=$(mktemp -d)
    "$dir/fuzz/biseccion_fuzz" -runs=300000 -seed=1 -max_len=34 -artifact_prefix="build-ci/" \
        "$corpus" fuzz/seeds
    rm -rf "$corpus"
}
