# Sourced by .ci/run: the whole suite in every build configuration, and on
# aarch64, armhf and i386.

# name | compiler | build type | CMAKE_CXX_FLAGS | CMAKE_CXX_FLAGS_RELEASE
# | tests skipped. The Quick start's build is g++ Release. -march=native
# gives the compiler FMA on this machine, so those builds prove that
# contraction stays off; the suite checks the report byte for byte in each.
# A program linked with -Ofast flushes subnormals to zero, and skips exactly
# the 16 cases whose results or values lie among them.
sanitizers='-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer'
# GCC's undefined-behaviour sanitizer, optimised, with the null-pointer
# checks kept: what GCC folds about the addresses of functions it sees
# differs from clang's.
gcc_checks='-fsanitize=undefined -fno-sanitize-recover=all -fno-delete-null-pointer-checks'
configurations=(
    "gcc-release-native|g++|Release|-march=native|-O3|0"
    "clang-release-native|clang++|Release|-march=native|-O3|0"
    "clang-release|clang++|Release|||0"
    "gcc-fast-math|g++|Release|-ffast-math||0"
    "clang-fast-math|clang++|Release|-ffast-math||0"
    "gcc-ofast-native|g++|Release|-march=native|-Ofast|16"
    "clang-ofast-native|clang++|Release|-march=native|-Ofast|16"
    "gcc-debug|g++|Debug|||0"
    "clang-debug-sanitizers|clang++|Debug|$sanitizers||0"
    "gcc-release-undefined|g++|Release|$gcc_checks|-O2|0"
)

# run_suite DIR SKIPPED: runs the suite and checks how many tests it skipped.
# A run of the batch tests with a kernel that this processor lacks (AVX-512
# or AVX2) skips itself: each is named, checked against /proc/cpuinfo, and
# counted apart.
run_suite() {
    ctest --test-dir "$1" --output-on-failure --no-tests=error --parallel 2 | tee "$1/ctest.log"
    local skipped kernel flag lacking=0
    skipped=$(grep -c '(Skipped)$' "$1/ctest.log" || true)
    for kernel in $(sed -n 's/.* BatchKernel\.\([a-z0-9]*\) .*(Skipped)$/\1/p' "$1/ctest.log"); do
        case $kernel in
        avx2) flag=avx2 ;;
        avx512) flag=avx512f ;;
        *) fail "the batch tests with the $kernel kernel skipped in $1" ;;
        esac
        ! grep -qw "$flag" /proc/cpuinfo || fail "the $kernel kernel skipped in $1 on a processor that has $flag"
        echo "NOTE: this processor has no $flag: the $kernel kernel was not tested in $1"
        lacking=$((lacking + 1))
    done
    [ "$((skipped - lacking))" -eq "$2" ] || fail "$((skipped - lacking)) tests skipped in $1, not $2"
}

step_configurations() {
    local configuration name compiler build_type flags release_flags skipped dir
    for configuration in "${configurations[@]}"; do
        IFS='|' read -r name compiler build_type flags release_flags skipped <<<"$configuration"
        step "$name"
        dir="build-ci/$name"
        local release=()
        [ -n "$release_flags" ] && release=(-DCMAKE_CXX_FLAGS_RELEASE="$release_flags")
        cmake -S . -B "$dir" -G Ninja \
            -DCMAKE_CXX_COMPILER="$compiler" \
            -DCMAKE_BUILD_TYPE="$build_type" \
            -DCMAKE_CXX_FLAGS="$flags" "${release[@]}" \
            -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
        cmake --build "$dir"
        run_suite "$dir" "$skipped"
    done
}

# GoogleTest built from Debian's sources for another target, installed into
# build-ci/gtest-NAME. The arguments configure it like the project.
build_googletest() {
    local name=$1
    shift
    cmake -S /usr/src/googletest -B "build-ci/gtest-$name/build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$root/build-ci/gtest-$name" "$@" >/dev/null
    cmake --build "build-ci/gtest-$name/build" >/dev/null
    cmake --install "build-ci/gtest-$name/build" >/dev/null
}

step_other_architectures() {
    step "x87: excess precision stops the build"
    # g++-12-multilib rather than g++-multilib, which would remove the cross
    # compilers; its asm/ headers come from the host's.
    need g++-12-multilib g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
    local m32_include="$root/build-ci/m32-include"
    mkdir -p "$m32_include"
    ln -sfn /usr/include/x86_64-linux-gnu/asm "$m32_include/asm"
    local compiler
    for compiler in g++ clang++; do
        if $compiler -m32 -isystem "$m32_include" -Iinclude -c src/biseccion.cpp -o /dev/null \
            2>build-ci/x87.log; then
            fail "$compiler -m32 compiled with excess precision"
        fi
        grep -qF 'doubles must be computed as doubles' build-ci/x87.log || {
            cat build-ci/x87.log
            fail "$compiler -m32 stopped for another reason"
        }
        # A caller there may not ask for the method in its own code.
        if echo '#include <biseccion_routines.h>' | $compiler -m32 -isystem "$m32_include" -Iinclude \
            -DBISECCION_INLINES_CALLABLES=1 -x c++ -fsyntax-only - 2>build-ci/x87-inline.log; then
            fail "$compiler -m32 took BISECCION_INLINES_CALLABLES=1"
        fi
        grep -qF 'BISECCION_INLINES_CALLABLES is 1, but doubles are computed with excess precision' \
            build-ci/x87-inline.log || fail "$compiler -m32 -DBISECCION_INLINES_CALLABLES=1: $(cat build-ci/x87-inline.log)"
    done

    # aarch64 as docs/reproducibility.md gives it, with warnings as errors.
    step "aarch64-gcc, the cross-build of docs/reproducibility.md"
    local commands
    commands=$(doc_block docs/reproducibility.md cross-build)
    [ -n "$commands" ] || fail "no cross-build commands in docs/reproducibility.md"
    rm -rf build-gtest-aarch64 build-aarch64
    bash -euo pipefail -c "${commands//-DBISECCION_BUILD_BENCHMARK=OFF/-DBISECCION_BUILD_BENCHMARK=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON}" |
        tee build-ci/aarch64.log
    ! grep -q '(Skipped)$' build-ci/aarch64.log || fail "tests skipped on aarch64"
    qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/biseccion | cmp - "$expected"

    # As a package build for another architecture would, with no emulator
    # and Debian's libgtest-dev:arm64: the toolchain file finds the
    # multiarch package, and the tests are listed when they run, so the
    # build needs no emulator. The arm64 architecture and its package stay
    # in a scratch root.
    step "aarch64-gcc, cross-built with Debian's arm64 GoogleTest and without an emulator"
    in_scratch_root cross_build_with_debian_googletest

    # name | compiler | CMake arguments
    local targets=(
        "armhf-gcc|arm-linux-gnueabihf-g++|-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/arm-linux-gnueabihf.cmake"
        "i386-gcc|g++|-DCMAKE_CXX_FLAGS=-m32 -isystem $m32_include"
        "i386-clang|clang++|-DCMAKE_CXX_FLAGS=-m32 -isystem $m32_include"
    )
    local target name args dir
    for target in "${targets[@]}"; do
        IFS='|' read -r name compiler args <<<"$target"
        step "$name"
        dir="build-ci/$name"
        build_googletest "$name" -DCMAKE_CXX_COMPILER="$compiler" "$args"
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_COMPILER="$compiler" "$args" \
            -DGTest_DIR="$root/build-ci/gtest-$name/lib/cmake/GTest" \
            -DBISECCION_BUILD_BENCHMARK=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
        cmake --build "$dir"
        run_suite "$dir" 0
    done

    # The callables check, with the library as a sub-project, under flags
    # that let the compiler fuse and reorder what it inlines: each cross
    # compiler, and on i386 with SSE2 and with the x87 unit, where the
    # method runs in the library.
    step "callables on aarch64, armhf and i386"
    need g++-11-aarch64-linux-gnu g++-11-arm-linux-gnueabihf
    local toolchains="$root/cmake/toolchains" contracting="-O3 -ffp-contract=fast"
    # name | compiler | toolchain file | flags | emulator
    local callers=(
        "aarch64-gcc|aarch64-linux-gnu-g++|aarch64-linux-gnu|$contracting|qemu-aarch64 -L /usr/aarch64-linux-gnu"
        "aarch64-gcc-11|aarch64-linux-gnu-g++-11|aarch64-linux-gnu|$contracting|qemu-aarch64 -L /usr/aarch64-linux-gnu"
        "armhf-gcc|arm-linux-gnueabihf-g++|arm-linux-gnueabihf|$contracting|qemu-arm -L /usr/arm-linux-gnueabihf"
        "armhf-gcc-11|arm-linux-gnueabihf-g++-11|arm-linux-gnueabihf|$contracting|qemu-arm -L /usr/arm-linux-gnueabihf"
        "i386-sse2-gcc|g++||-m32 -msse2 -mfpmath=sse $contracting -isystem $m32_include|"
        "i386-x87-gcc|g++||-m32 $contracting -isystem $m32_include|"
    )
    local caller toolchain flags emulator runner
    for caller in "${callers[@]}"; do
        IFS='|' read -r name compiler toolchain flags emulator <<<"$caller"
        dir="build-ci/callables-$name"
        args=(-G Ninja -DBISECCION_SOURCE_DIR="$root" -DCMAKE_CXX_COMPILER="$compiler"
            -DCMAKE_CXX_FLAGS="$flags")
        [ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchains/$toolchain.cmake")
        build_caller "$dir" "${args[@]}"
        read -r -a runner <<<"$emulator"
        local where=here
        [[ $name == *x87* ]] && where="in the library"
        printf '%s: ' "$name"
        run_callables "$dir/callables" "$where" "${runner[@]}" || fail "callables on $name"
    done
}

# cross_build_with_debian_googletest: the aarch64 build against Debian's
# libgtest-dev:arm64, which needs the arm64 architecture in dpkg; run in a
# scratch root.
cross_build_with_debian_googletest() {
    local foreign
    foreign=$(dpkg --print-foreign-architectures)
    if ! grep -qx arm64 <<<"$foreign"; then
        dpkg --add-architecture arm64
        apt_updated=no
    fi
    need libgtest-dev:arm64
    cmake -S . -B build-ci/aarch64-no-emulator -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="" \
        -DBISECCION_BUILD_BENCHMARK=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    grep -qx 'GTest_DIR:PATH=/usr/lib/aarch64-linux-gnu/cmake/GTest' build-ci/aarch64-no-emulator/CMakeCache.txt ||
        fail "the toolchain file did not find libgtest-dev:arm64"
    cmake --build build-ci/aarch64-no-emulator >/dev/null || fail "the cross build without an emulator"
}
