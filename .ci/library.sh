# Sourced by .ci/run: the library as other builds make and use it: shared,
# Debug and Release in one prefix, and inside a parent project that exports
# a library of its own.

step_shared_library() {
    step "a shared library: its SONAME, its exports, and its callers"
    local dir=build-ci/shared prefix_shared="$root/build-ci/shared-prefix"
    rm -rf "$dir" "$prefix_shared"
    cmake -S . -B "$dir" -G Ninja -DBUILD_SHARED_LIBS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DBISECCION_BUILD_BENCHMARK=OFF >/dev/null
    cmake --build "$dir"
    run_suite "$dir" 0
    cmake --install "$dir" --prefix "$prefix_shared" >/dev/null
    local library="$prefix_shared/lib/libbiseccion.so.2"
    [ -L "$prefix_shared/lib/libbiseccion.so" ] && [ -L "$library" ] || fail "the library's links"
    readelf -d "$library" | grep -q 'SONAME.*\[libbiseccion\.so\.2\]' || fail "the SONAME"
    nm -D --defined-only "$library" | awk '{print $3}' | c++filt | sort >build-ci/exports.txt
    printf '%s\n' 'biseccion(double (*)(double), double, double, double)' \
        'biseccion(double (*)(double), double, double, biseccion_tolerance)' \
        'biseccion_bracket(double (*)(double), double, double, double)' \
        'biseccion_bracket(double (*)(double), double, double, biseccion_tolerance)' \
        'biseccion_detail::bisect_referenced(biseccion_detail::function_ref, double, double, double)' \
        'biseccion_detail::bisect_referenced(biseccion_detail::function_ref, double, double, biseccion_tolerance)' \
        'biseccion_detail::batch_kernel()' \
        'biseccion_detail::batch_referenced(biseccion_detail::batch_function_ref, unsigned long, double const*, double const*, double, double*, biseccion_result*)' \
        'biseccion_detail::batch_referenced(biseccion_detail::batch_function_ref, unsigned long, double const*, double const*, biseccion_tolerance, double*, biseccion_result*)' |
        sort | diff - build-ci/exports.txt || fail "the shared library's exports"
    local caller=build-ci/caller-shared
    build_caller "$caller" -DCMAKE_PREFIX_PATH="$prefix_shared"
    "$caller/caller" && "$caller/cubic" && "$caller/callables"
    ldd "$caller/caller" | grep -q "$library" || fail "the find_package caller does not use the shared library"
    # A caller that reads the header under hidden visibility links it too.
    caller=build-ci/caller-shared-hidden
    build_caller "$caller" -DCMAKE_PREFIX_PATH="$prefix_shared" \
        -DCMAKE_CXX_FLAGS=-DCALLABLES_HIDDEN_VISIBILITY
    "$caller/callables"
    LD_LIBRARY_PATH="$prefix_shared/lib" pkg_config_caller "$prefix_shared/lib/pkgconfig"
}

# archive_for CONFIG: the archive that a consumer in CONFIG links from a
# prefix that holds both Debug and Release.
archive_for() {
    if [ "$1" = Debug ]; then echo libbiseccion_d.a; else echo libbiseccion.a; fi
}

step_two_configurations() {
    step "Debug and Release installed into one prefix"
    local prefix_both="$root/build-ci/both-prefix" config
    rm -rf "$prefix_both"
    for config in Debug Release; do
        cmake -S . -B "build-ci/config-$config" -G Ninja -DCMAKE_BUILD_TYPE=$config \
            -DBISECCION_BUILD_TESTS=OFF -DBISECCION_BUILD_BENCHMARK=OFF >/dev/null
        cmake --build "build-ci/config-$config" >/dev/null
        cmake --install "build-ci/config-$config" --prefix "$prefix_both" >/dev/null
    done
    [ -f "$prefix_both/lib/libbiseccion.a" ] && [ -f "$prefix_both/lib/libbiseccion_d.a" ] ||
        fail "two archives"
    # Every configuration of a consumer but Debug takes Release's archive,
    # the empty build type among them, also under a multi-configuration
    # generator.
    local expected_library dir
    for config in Debug Release RelWithDebInfo MinSizeRel None ""; do
        expected_library=$(archive_for "$config")
        dir="build-ci/caller-${config:-empty}"
        cmake -S tests/caller -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$config" \
            -DCMAKE_PREFIX_PATH="$prefix_both" >/dev/null
        cmake --build "$dir" --verbose >"$dir.log"
        grep -q "lib/$expected_library" "$dir.log" ||
            fail "the '$config' caller does not link $expected_library"
        "$dir/caller" >/dev/null
    done
    dir=build-ci/caller-multi-config
    cmake -S tests/caller -B "$dir" -G "Ninja Multi-Config" \
        -DCMAKE_CONFIGURATION_TYPES="Debug;Release;RelWithDebInfo;MinSizeRel" \
        -DCMAKE_PREFIX_PATH="$prefix_both" >/dev/null
    for config in Debug Release RelWithDebInfo MinSizeRel; do
        expected_library=$(archive_for "$config")
        cmake --build "$dir" --config $config --target caller --verbose >"$dir-$config.log"
        grep -q "lib/$expected_library" "$dir-$config.log" ||
            fail "the multi-configuration $config caller does not link $expected_library"
    done
    # A prefix with Debug alone: a Release consumer takes it.
    local prefix_debug="$root/build-ci/debug-prefix"
    rm -rf "$prefix_debug"
    cmake --install build-ci/config-Debug --prefix "$prefix_debug" >/dev/null
    dir=build-ci/caller-release-of-debug
    cmake -S tests/caller -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefix_debug" >/dev/null
    cmake --build "$dir" --verbose >"$dir.log"
    grep -q "lib/libbiseccion_d.a" "$dir.log" || fail "the Release caller of a Debug prefix"
    # The Debug library calls its inline helpers out of line, and the linker
    # may take them from a caller's object built at -O0 -ffast-math, which
    # has its own copies of std::isinf and its siblings: the roots stay.
    dir=build-ci/callables-debug-fast-math
    build_caller "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix_both" \
        -DCMAKE_CXX_FLAGS="-O0 -ffast-math" -DCMAKE_EXE_LINKER_FLAGS=-fno-fast-math -DCMAKE_VERBOSE_MAKEFILE=ON
    grep -q "lib/libbiseccion_d.a" "$dir.log" || fail "the -O0 -ffast-math caller does not link the Debug library"
    nm -C "$dir/CMakeFiles/callables.dir/callables.cpp.o" >"$dir.symbols"
    grep -qF ' W std::isinf(double)' "$dir.symbols" || fail "the -O0 -ffast-math caller has no copy of std::isinf"
    "$dir/callables"
}

step_exporting_parent() {
    step "a parent that installs and exports a library linking biseccion"
    local dir=build-ci/parent
    rm -rf "$dir"
    cmake -S tests/parent -B "$dir/build" -DBISECCION_SOURCE_DIR="$root" \
        -DCMAKE_INSTALL_PREFIX="$root/$dir/prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build "$dir/build" >/dev/null
    cmake --install "$dir/build" >/dev/null
    # biseccion's library and package files, and nothing of its program or
    # documentation; the parent's README is its own.
    (cd "$dir/prefix" && find . -type f | sort) >build-ci/parent-files.txt
    printf '%s\n' ./include/biseccion_routines.h ./include/roots.h \
        ./lib/cmake/biseccion/biseccionConfig.cmake ./lib/cmake/biseccion/biseccionConfigVersion.cmake \
        ./lib/cmake/biseccion/biseccionTargets-noconfig.cmake ./lib/cmake/biseccion/biseccionTargets.cmake \
        ./lib/cmake/roots/rootsConfig.cmake ./lib/cmake/roots/rootsTargets-noconfig.cmake \
        ./lib/cmake/roots/rootsTargets.cmake ./lib/libbiseccion.a ./lib/libroots.a \
        ./lib/pkgconfig/biseccion.pc ./share/doc/roots/README.md |
        diff - build-ci/parent-files.txt || fail "the parent's install"
    cmp "$dir/prefix/share/doc/roots/README.md" tests/parent/README.md || fail "the parent's README"
    cmake -S tests/parent/consumer -B "$dir/consumer" -DCMAKE_PREFIX_PATH="$root/$dir/prefix" >/dev/null
    cmake --build "$dir/consumer" >/dev/null
    "$dir/consumer/consumer"
}

# The batch kernels for wider instruction sets are compiled in files of
# their own, with those sets' flags. Nothing compiled there may reach code
# that runs on the baseline processor: each such object defines its table
# of kernels alone (no weak or COMDAT copy of an inline function that the
# linker could pick for the whole program), and no other object of the
# library has an AVX instruction.
step_kernel_objects() {
    step "the wider kernels stay in their own objects, in every build type"
    local compiler build_type dir object globals
    for compiler in g++ clang++; do
        for build_type in Debug RelWithDebInfo Release; do
            dir=build-ci/kernel-objects-$compiler-$build_type
            cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=$compiler -DCMAKE_BUILD_TYPE=$build_type \
                -DBISECCION_BUILD_TESTS=OFF -DBISECCION_BUILD_BENCHMARK=OFF \
                -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
            cmake --build "$dir" --target biseccion_routines >/dev/null
            local objects=("$dir"/CMakeFiles/biseccion_routines.dir/src/*.o)
            [ ${#objects[@]} -eq 6 ] || fail "$compiler $build_type: ${#objects[@]} objects in the library, not 6"
            for object in "${objects[@]}"; do
                case $object in
                *batch_kernels_avx2.cpp.o | *batch_kernels_avx512.cpp.o)
                    globals=$(nm -g --defined-only "$object" | awk '$2 != "V" || $3 != "DW.ref.__gxx_personality_v0" {print $2, $3}')
                    [[ $globals =~ ^D\ _ZN17biseccion_kernels1[0-9](avx2|avx512)_kernelsE$ ]] ||
                        fail "$compiler $build_type: $object defines more than its kernels: $globals"
                    # No weak code: the one weak symbol an unoptimised g++
                    # leaves is the unwinder's pointer to the personality
                    # routine, data that every object holds alike.
                    if nm "$object" | grep -E '^[0-9a-f]* [WVu] ' | grep -vF ' V DW.ref.__gxx_personality_v0'; then
                        fail "$compiler $build_type: $object has weak symbols"
                    fi
                    objdump -d "$object" | grep -E '%[yz]mm' >/dev/null ||
                        fail "$compiler $build_type: $object has no wide instruction at all"
                    ;;
                *)
                    # Every AVX instruction, on any register, is VEX- or
                    # EVEX-encoded, and its mnemonic starts with a v.
                    if objdump -d "$object" | grep -E $'\tv[a-z]'; then
                        fail "$compiler $build_type: $object, built for the baseline, has AVX instructions"
                    fi
                    ;;
                esac
            done
        done
        echo "$compiler: the AVX2 and AVX-512 objects define their kernels alone, in every build type; the rest is baseline"

    done
}
