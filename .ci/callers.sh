# Sourced by .ci/run: the install and the callers of the library, built
# against it by each compiler with each caller's flags, and a header that
# drifts from the code.

step_install_and_callers() {
    step "install, and the three ways to call the library"
    rm -rf "$prefix" build-ci/caller-*
    cmake --install build --prefix "$prefix"
    "$prefix/bin/biseccion" | cmp - "$expected"
    check_page_links "$prefix/share/doc/biseccion"
    local man_page="$prefix/share/man/man1/biseccion.1.gz"
    MANWIDTH=80 man --warnings -l "$man_page" >build-ci/man.txt 2>build-ci/man-warnings.txt
    [ ! -s build-ci/man-warnings.txt ] || fail "man: $(cat build-ci/man-warnings.txt)"
    grep -q 'no se pudo escribir el informe' build-ci/man.txt || fail "the man page did not render"
    # groff's strictest warnings and mandoc's lint say nothing, and no
    # option is hyphenated across a line.
    need mandoc
    groff -ww -man -Tutf8 man/biseccion.1 2>&1 >/dev/null | grep . && fail "groff -ww: the man page"
    groff -ww -man -Tascii man/biseccion.1 2>&1 >/dev/null | grep . && fail "groff -ww -Tascii: the man page"
    [ -z "$(mandoc -T lint man/biseccion.1 2>&1)" ] || fail "mandoc -T lint: $(mandoc -T lint man/biseccion.1 2>&1)"
    grep -qE -- '-march=na.$|-ffast-$' build-ci/man.txt && fail "an option hyphenated in the man page"

    # The library holds the solver alone, as plain machine code that every
    # compiler version links.
    local archive="$prefix/lib/libbiseccion.a"
    ! nm -C --defined-only "$archive" | grep -qw 'pol' || fail "the library defines pol"
    ! objdump -h "$archive" | grep -q '\.gnu\.lto_' || fail "the library holds link-time bytecode"

    # The header stays light, and compiles, at every standard it is used
    # from.
    local lines standard
    for standard in c++11 c++17 c++20 c++23; do
        lines=$(echo '#include <biseccion_routines.h>' | g++ -std=$standard -I"$prefix/include" -x c++ -E - | wc -l)
        [ "$lines" -le 8000 ] || fail "the header preprocesses to $lines lines at $standard"
        echo '#include <biseccion_routines.h>' |
            g++ -std=$standard -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c++ -fsyntax-only - ||
            fail "the header at $standard"
    done

    # A C compiler stops at the header's one error.
    local c_errors
    c_errors=$(echo '#include <biseccion_routines.h>' |
        gcc -I"$prefix/include" -x c -fsyntax-only - 2>&1 | grep -c 'error:' || true)
    [ "$c_errors" -eq 1 ] || fail "a C compiler got $c_errors errors from the header, not 1"

    # docs/packaging.md shows the caller's real files.
    for file in tests/caller/CMakeLists.txt tests/caller/main.cpp; do
        doc_block docs/packaging.md "$file" | cmp - "$file" || fail "docs/packaging.md's copy of $file differs"
    done

    # find_package, a program and a shared library; with link-time
    # optimisation too, which inlines the library's code into the caller's
    # under the caller's flags.
    local flags dir
    for flags in "" "-flto" "${fma_flags:--O3} -flto" "-Ofast -march=native -flto"; do
        dir="build-ci/caller-installed${flags// /}"
        build_caller "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags"
        "$dir/caller" && "$dir/cubic"
    done

    # pkg-config and a plain compiler line, as docs/packaging.md gives them.
    pkg_config_caller "$(documented_pkg_config_path "$prefix" build)"

    # The checkout as a sub-project, with the strictest declarations: it
    # builds the library and nothing of the program, and installs nothing.
    # It follows the parent's link-time optimisation, and the checks must
    # hold in code it inlines into the caller's.
    for compiler in g++ clang++; do
        local flag=-Werror=missing-declarations
        dir=build-ci/caller-subproject-$compiler
        [ $compiler = clang++ ] && flag=-Werror=missing-prototypes
        build_caller "$dir" -DCMAKE_CXX_COMPILER=$compiler -DBISECCION_SOURCE_DIR="$root" \
            -DCMAKE_CXX_FLAGS="$flag $fma_flags" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
        "$dir/caller" && "$dir/cubic"
        [ -z "$(find "$dir" -name biseccion -type f)" ] || fail "the sub-project built the program"
        cmake --install "$dir" --prefix "$dir/installed"
        [ -z "$(find "$dir/installed" -type f 2>/dev/null)" ] || fail "the sub-project installed files"
    done
}

# readme_first_program FILE: the README's first C++ block into FILE.cpp, and
# the fenced block that follows it, its output, into FILE.out.
readme_first_program() {
    awk -v program="$1.cpp" -v output="$1.out" '
        state == 0 && /^```(cpp|c\+\+)/ { state = 1; next }
        state == 1 && /^```$/ { state = 2; next }
        state == 1 { print > program; next }
        state == 2 && /^```/ { state = 3; next }
        state == 3 && /^```$/ { exit }
        state == 3 { print > output }' README.md
}

# The README's first call: a whole program of at most 25 lines, installed
# and built by the README's commands, in a copy of the checkout and with a
# home folder of its own, for a Release, a Debug and a shared build of the
# library; with each compiler, with and without fast-math flags, and with
# the method in the library, which the program then links at run time;
# with warnings as errors. It prints what the README says it prints.
step_first_call() {
    step "the README's first call, built by the README's commands"
    need pkg-config
    local dir=build-ci/first-call
    rm -rf "$dir" && mkdir -p "$dir"
    readme_first_program "$dir/first"
    [ -s "$dir/first.cpp" ] && [ -s "$dir/first.out" ] || fail "no first program and its output in the README"
    local lines
    lines=$(wc -l <"$dir/first.cpp")
    [ "$lines" -le 25 ] || fail "the README's first call has $lines lines"
    grep -q 'biseccion_bracket(' "$dir/first.cpp" || fail "the README's first call does not use biseccion_bracket"
    local commands install_line compile_lines
    commands=$(doc_block README.md "first call build")
    install_line=$(head -n 1 <<<"$commands")
    compile_lines=$(tail -n +2 <<<"$commands")
    [[ $install_line == 'cmake -S . -B build && '*'--target biseccion_routines && '*'cmake --install build '*'--prefix "$HOME/biseccion"' &&
        $compile_lines == *"g++ -std=c++17 "*"&& ./first" ]] || fail "the README's first call's commands"
    local build variant copy home compiler flags
    for build in release debug shared; do
        case $build in
        release) variant="" ;;
        debug) variant="-DCMAKE_BUILD_TYPE=Debug" ;;
        shared) variant="-DBUILD_SHARED_LIBS=ON" ;;
        esac
        copy=$(checkout_copy)
        home=$(mktemp -d)
        cp "$dir/first.cpp" "$copy/"
        (cd "$copy" && HOME=$home bash -euo pipefail -c "${install_line/#cmake -S . -B build/cmake -S . -B build $variant}") \
            >"$dir/install-$build.log" 2>&1 || {
            cat "$dir/install-$build.log"
            fail "the README's install for the first call, $build"
        }
        # The library alone was built, and the install holds no program.
        [ ! -e "$copy/build/biseccion" ] && [ ! -e "$copy/build/tests/biseccion_tests" ] || fail "the first call's install built more than the library"
        [ ! -e "$home/biseccion/bin" ] || fail "the first call's install installed the program"
        local flag_sets=("" "-DBISECCION_INLINES_CALLABLES=0")
        [ $build = release ] && flag_sets+=("-Ofast -march=native")
        for compiler in g++ clang++; do
            for flags in "${flag_sets[@]}"; do
                (cd "$copy" && HOME=$home bash -euo pipefail -c \
                    "${compile_lines/g++ -std=c++17/$compiler -std=c++17 -Wall -Wextra -Werror $flags}") \
                    >"$dir/printed.out" || fail "the first call built by $compiler $flags, $build"
                cmp "$dir/printed.out" "$dir/first.out" ||
                    fail "the first call built by $compiler $flags, $build, prints another output"
            done
        done
        rm -rf "$copy" "$home"
    done
}

# The add_subdirectory parent of docs/packaging.md, with the README's first
# program, and no build type: the library is compiled without an
# optimisation flag, as the page says, and the program prints what the
# README says.
step_subdirectory_parent() {
    step "the add_subdirectory parent of docs/packaging.md"
    local dir
    dir=$(mktemp -d)
    doc_block docs/packaging.md add_subdirectory >"$dir/CMakeLists.txt"
    grep -q '^add_subdirectory(third_party/biseccion)$' "$dir/CMakeLists.txt" ||
        fail "no add_subdirectory parent in docs/packaging.md"
    readme_first_program "$dir/first"
    mkdir -p "$dir/third_party"
    mv "$(checkout_copy)" "$dir/third_party/biseccion"
    { cmake -S "$dir" -B "$dir/build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
        cmake --build "$dir/build" --verbose; } >"$dir/build.log" 2>&1 || {
        cat "$dir/build.log"
        fail "the add_subdirectory parent"
    }
    grep -E -- ' -c [^ ]*third_party/biseccion/src/biseccion\.cpp$' "$dir/build.log" >"$dir/compile.txt" ||
        fail "the parent did not compile the library"
    ! grep -qE -- ' -O[0-9sgz]? ' "$dir/compile.txt" || fail "a parent without a build type compiled the library with an optimisation flag"
    "$dir/build/first" | cmp - "$dir/first.out" || fail "the add_subdirectory parent's program"
    rm -rf "$dir"
}

# Each kind of callable against the compiled routine and a plain build's
# roots, with every compiler and the flags a caller may use: the same calls
# and bits, whichever way the header runs the method. The callers link
# without fast-math flags, whose start-up code would flush subnormals for
# the whole process (-Ofast links it all the same, and the program then
# compares the ways alone).
step_callables() {
    step "callables, built against the install by each compiler with each caller's flags"
    need g++-11
    local flag_sets=("-O2" "-O3 -march=native" "-O2 -march=native -ffp-contract=fast" "-ffast-math"
        "-Ofast -march=native" "-O0 -std=c++20" "-O2 -std=c++11" "-O2 -DBISECCION_INLINES_CALLABLES=0"
        # Null-pointer checks kept, and the undefined-behaviour sanitizer:
        # the compiler can no longer fold the address of a function it sees.
        "-O2 -fno-delete-null-pointer-checks" "-O2 -fsanitize=undefined -fno-sanitize-recover=all")
    local -A more_flag_sets=(
        # Flags that change the arithmetic and define no macro that says so.
        [clang++]="-O2 -fno-honor-nans|-O2 -fno-honor-infinities|-O2 -ffast-math -fhonor-nans|-O2 -ffast-math -fhonor-infinities"
        [g++]="-O2 -DCALLABLES_PRAGMA_OFAST"
        [g++-11]="-O2 -DCALLABLES_PRAGMA_OFAST"
    )
    local compiler flags dir more
    for compiler in g++ g++-11 clang++; do
        IFS='|' read -r -a more <<<"${more_flag_sets[$compiler]}"
        for flags in "${flag_sets[@]}" "${more[@]}"; do
            dir="build-ci/callables-$compiler${flags// /}"
            build_caller "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
                -DCMAKE_CXX_COMPILER=$compiler -DCMAKE_CXX_FLAGS="$flags" \
                -DCMAKE_EXE_LINKER_FLAGS=-fno-fast-math
            local where=here
            [[ $flags == *INLINES_CALLABLES=0* ]] && where="in the library"
            printf '%s %s: ' "$compiler" "$flags"
            run_callables "$dir/callables" "$where" && "$dir/cubic" >/dev/null &&
                "$dir/caller" >/dev/null || fail "$compiler $flags"
        done
    done
}

# run_callables PROGRAM WHERE [RUNNER...]: runs the callables check (through
# RUNNER, an emulator, if given) with each batch kernel the library has
# here (below the widest, which the last run takes), and fails when the
# method did not run WHERE ("here" or "in the library"), or when it skipped
# the FMA target on this processor, which has FMA.
run_callables() {
    local program=$1 where=$2 kernel kernels=(scalar sse2 avx2)
    shift 2
    [ $# -gt 0 ] && kernels=(scalar)
    # A run that does not end within the limit fails.
    for kernel in "${kernels[@]}"; do
        BISECCION_MAX_ISA=$kernel timeout 600 "$@" "$program" >"$program.$kernel.out" || {
            cat "$program.$kernel.out"
            return 1
        }
    done
    timeout 600 "$@" "$program" | tee "$program.out" || return 1
    grep -q "the method ran $where" "$program.out" || {
        echo "the method did not run $where" >&2
        return 1
    }
    if [ -n "$fma_flags" ] && [ $# -eq 0 ] && ! grep -q 'also for an FMA target' "$program.out"; then
        echo "the FMA target was not checked" >&2
        return 1
    fi
}

step_header_drift() {
    step "a header that drifts from the code does not build"
    # A declaration that drifts stops the library and the program, which
    # define the routines, and the tests, which call them through the
    # header's fronts; a front that drifts from its declaration stops every
    # caller.
    local drifts=(
        's/^BISECCION_API double biseccion(/BISECCION_API float biseccion(/|biseccion_routines biseccion biseccion_tests'
        's/double tolerance);/float tolerance);/|biseccion_routines biseccion biseccion_tests'
        's/^BISECCION_FRONT double biseccion(/BISECCION_FRONT float biseccion(/|biseccion_tests'
    )
    local entry drift targets compiler copy build target
    for entry in "${drifts[@]}"; do
        IFS='|' read -r drift targets <<<"$entry"
        copy=$(checkout_copy)
        sed -i "$drift" "$copy/include/biseccion_routines.h"
        ! cmp -s "$copy/include/biseccion_routines.h" include/biseccion_routines.h ||
            fail "'$drift' changed nothing"
        for compiler in g++ clang++; do
            build="$copy/build-$compiler"
            cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=$compiler \
                -DBISECCION_BUILD_BENCHMARK=OFF >/dev/null
            for target in $targets; do
                if cmake --build "$build" --target "$target" >"$build.log" 2>&1; then
                    fail "$compiler built $target after '$drift'"
                fi
                # The error is the source's, or the header's own, between a
                # declaration and its front.
                grep -qE '(src/biseccion\.cpp|include/biseccion_routines\.h):.*error' "$build.log" || {
                    cat "$build.log"
                    fail "$compiler stopped for another reason on $target after '$drift'"
                }
            done
        done
        rm -rf "$copy"
    done
}
