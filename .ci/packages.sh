# Sourced by .ci/run: the Debian packages as docs/packaging.md makes them, and the
# relocatable and source archives.

# package_field DEB FIELD: a field of a package's control file.
package_field() {
    dpkg-deb -f "$1" "$2"
}

# The package block of docs/packaging.md: its last line installs the
# packages it made.
package_block() {
    local commands
    commands=$(doc_block docs/packaging.md package)
    [[ $commands == *$'\n'"apt-get install -y ./build-package/"* ]] ||
        fail "no package block that ends with its install line in docs/packaging.md"
    echo "$commands"
}

# make_packages DIR: the package block but its install line, run in DIR (a
# clone of this checkout), which leaves the packages in DIR/build-package.
make_packages() {
    local commands
    commands=$(package_block)
    git clone -q "$root" "$1"
    (cd "$1" && bash -euo pipefail -c "${commands%$'\n'*}" >"$1.log" 2>&1) || {
        tail -n 40 "$1.log"
        fail "the package block of docs/packaging.md"
    }
}

step_packages() {
    step "packages: the .debs of docs/packaging.md, lintian, reproducibility"
    need build-essential debhelper cmake libgtest-dev lintian autopkgtest g++-11
    local arch version first second
    arch=$(dpkg --print-architecture)
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    first="$root/build-ci/packages-first"
    rm -rf "$first" && make_packages "$first"
    local program="$first/build-package/biseccion_${version}_$arch.deb"
    local dev="$first/build-package/libbiseccion-dev_${version}_$arch.deb"
    [ -f "$program" ] && [ -f "$dev" ] || fail "no biseccion and libbiseccion-dev packages for $arch"

    # Fields and contents.
    [ "$(package_field "$program" Section)" = math ] || fail "biseccion's section"
    [ "$(package_field "$dev" Section)" = libdevel ] || fail "libbiseccion-dev's section"
    [ "$(package_field "$dev" Multi-Arch)" = same ] || fail "libbiseccion-dev's Multi-Arch"
    [ "$(package_field "$program" Multi-Arch)" = foreign ] || fail "biseccion's Multi-Arch"
    package_field "$program" Depends | grep -q libc6 || fail "biseccion has no shared-library dependencies"
    local multiarch
    multiarch=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
    dpkg-deb -c "$program" | awk '{print $6}' | grep -v '/$' | sort >build-ci/program-files.txt
    dpkg-deb -c "$dev" | awk '{print $6}' | grep -v '/$' | sort >build-ci/dev-files.txt
    printf '%s\n' ./usr/bin/biseccion ./usr/share/doc/biseccion/changelog.gz \
        ./usr/share/doc/biseccion/copyright ./usr/share/man/man1/biseccion.1.gz |
        diff - build-ci/program-files.txt || fail "biseccion's files"
    for file in ./usr/include/biseccion_routines.h "./usr/lib/$multiarch/libbiseccion.a" \
        "./usr/lib/$multiarch/cmake/biseccion/biseccionConfig.cmake" \
        "./usr/lib/$multiarch/pkgconfig/biseccion.pc" \
        ./usr/share/doc/libbiseccion-dev/changelog.gz ./usr/share/doc/libbiseccion-dev/copyright \
        ./usr/share/doc/libbiseccion-dev/README.md ./usr/share/doc/libbiseccion-dev/docs/guide.md; do
        grep -qxF "$file" build-ci/dev-files.txt || fail "libbiseccion-dev has no $file"
    done

    # lintian prints nothing (but, as root, that it runs as root).
    lintian -I --pedantic "$program" "$dev" >build-ci/lintian.log 2>&1 || true
    if grep -v '^running with root privileges is not recommended!$' build-ci/lintian.log; then
        fail "lintian"
    fi

    # The same bytes from a second run, in another folder on another file
    # system (tmpfs), later; and the caller's SOURCE_DATE_EPOCH wins.
    second=$(mktemp -d -p /dev/shm)
    sleep 1
    make_packages "$second/elsewhere"
    cmp "$program" "$second/elsewhere/build-package/$(basename "$program")" ||
        fail "biseccion is not reproducible"
    cmp "$dev" "$second/elsewhere/build-package/$(basename "$dev")" ||
        fail "libbiseccion-dev is not reproducible"
    rm -rf "$second"
    local third
    third=$(mktemp -d -p "$root/build-ci")
    (cd "$third" && git -C "$root" archive HEAD | tar -x && SOURCE_DATE_EPOCH=1000000000 \
        DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc >../epoch.log 2>&1) ||
        fail "a build with SOURCE_DATE_EPOCH"
    dpkg-deb -c "$(dirname "$third")"/biseccion_*.deb | grep -q ' 2001-09-09 01:46 ./usr/bin/biseccion$' ||
        fail "the caller's SOURCE_DATE_EPOCH is not the packages' time"
    rm -rf "$third" "$(dirname "$third")"/*.deb "$(dirname "$third")"/*.changes "$(dirname "$third")"/*.buildinfo

    # The packaged program, the unpacked development files for a
    # find_package caller, and the installed packages for pkg-config.
    local unpacked="$first/unpacked"
    dpkg-deb -x "$program" "$unpacked" && dpkg-deb -x "$dev" "$unpacked"
    "$unpacked/usr/bin/biseccion" | cmp - "$expected"
    check_page_links "$unpacked/usr/share/doc/libbiseccion-dev"
    ! objdump -h "$unpacked/usr/lib/$multiarch/libbiseccion.a" | grep -q '\.gnu\.lto_' ||
        fail "the packaged library holds link-time bytecode"
    build_caller build-ci/caller-unpacked -DCMAKE_PREFIX_PATH="$unpacked/usr"
    build-ci/caller-unpacked/caller && build-ci/caller-unpacked/cubic
    in_scratch_root installed_packages "$program" "$dev" "$first"
}

# installed_packages PROGRAM DEV SOURCE: the packages PROGRAM and DEV, made
# in the checkout SOURCE, installed by the package block's last line (in a
# scratch root, by in_scratch_root); the program and its man page, the
# pkg-config callers of the system's folders, and SOURCE's autopkgtests
# against them.
installed_packages() {
    local program=$1 dev=$2 source=$3 install_line
    install_line=$(package_block | tail -n 1)
    (cd "$source" && DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$install_line") >/dev/null
    [ "$(dpkg-query -W -f='${Version}\n' biseccion libbiseccion-dev | sort -u)" = \
        "$(package_field "$program" Version)" ] || fail "the package block installed other packages"
    /usr/bin/biseccion | cmp - "$expected"
    MANWIDTH=80 man biseccion | grep -q 'no se pudo escribir el informe' || fail "man biseccion"
    # pkg-config ends its flags with a space.
    [ "$(pkg-config --cflags --libs biseccion | xargs)" = "-lbiseccion" ] ||
        fail "pkg-config under /usr gives '$(pkg-config --cflags --libs biseccion)'"
    local compiler
    for compiler in g++ g++-11 clang++; do
        pkg_config_caller "" $compiler
    done

    # The autopkgtests, against the built packages, where they are
    # installed, by the command of docs/packaging.md.
    local autopkgtest_command
    autopkgtest_command=$(doc_block docs/packaging.md autopkgtest)
    [[ $autopkgtest_command == "autopkgtest "*" -- null" ]] || fail "no autopkgtest command in docs/packaging.md"
    (cd "$source" && bash -euo pipefail -c "$autopkgtest_command") >build-ci/autopkgtest.log 2>&1 || {
        cat build-ci/autopkgtest.log
        fail "autopkgtest"
    }
    local passed
    # Each result is printed as the test ends and again in the summary.
    passed=$(grep -E '^(report|cmake-caller|pkg-config-caller) +PASS' build-ci/autopkgtest.log | sort -u | wc -l)
    [ "$passed" -eq 3 ] || {
        cat build-ci/autopkgtest.log
        fail "$passed of the 3 autopkgtests passed"
    }
}

# The files of the source package made in DIR, a checkout, one per line.
source_package_files() {
    (cd "$1" && dpkg-buildpackage -S -us -uc -d >../"$(basename "$1")-source.log" 2>&1) ||
        fail "dpkg-buildpackage -S in $1"
    tar -tf "$(dirname "$1")"/biseccion_*.tar.xz | sed 's|^[^/]*/||' | sort
}

step_source_package() {
    step "the source package, from a checkout with build trees, from clean ones, and in folders named like build trees"
    # debian/rules clean runs dh.
    need debhelper
    local clean dirty
    clean=$(mktemp -d)/biseccion
    # A checkout in a folder whose name the exclusions take for a build
    # tree's, which they must leave whole.
    dirty=$(mktemp -d)/build-biseccion
    git clone -q "$root" "$clean" && git clone -q "$root" "$dirty"
    # The Quick start's first command, and the other trees the README's
    # commands and CI make.
    (cd "$dirty" && bash -c "$(quick_start_line 'cmake -S . -B build')" >/dev/null &&
        mkdir -p build-ci build-aarch64 obj-x86_64-linux-gnu corpus && touch corpus/x build-ci/x)
    source_package_files "$clean" >build-ci/source-clean.txt
    source_package_files "$dirty" >build-ci/source-dirty.txt
    diff build-ci/source-clean.txt build-ci/source-dirty.txt || fail "the build trees went into the source package"
    ! grep -q '^\.git/' build-ci/source-clean.txt || fail "the source package holds .git"
    # dpkg-source's default exclusions take .gitignore too.
    git ls-files | grep -v '\.gitignore$' | sort | comm -23 - build-ci/source-clean.txt | grep . &&
        fail "files missing from the source package"
    # Clean checkouts in folders named as the other exclusions.
    local name other
    for name in obj-biseccion corpus; do
        other=$(mktemp -d)/$name
        git clone -q "$root" "$other"
        source_package_files "$other" | diff build-ci/source-clean.txt - ||
            fail "the source package made in a folder named $name"
        rm -rf "$(dirname "$other")"
    done
    rm -rf "$(dirname "$clean")" "$(dirname "$dirty")"
}

step_archives() {
    step "a relocatable .tar.gz, and the source archive under a folder named build"
    local dir=build-ci/archive
    rm -rf "$dir"
    cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/opt/biseccion -DBISECCION_BUILD_TESTS=OFF \
        -DBISECCION_BUILD_BENCHMARK=OFF >/dev/null
    cmake --build "$dir" >/dev/null
    (cd "$dir" && cpack -G TGZ >/dev/null)
    local archive
    archive=$(find "$dir" -maxdepth 1 -name 'biseccion-*.tar.gz')
    [ -n "$archive" ] || fail "cpack made no .tar.gz"
    # Its pkg-config file is right wherever the archive is unpacked.
    mkdir "$dir/unpacked" && tar -xzf "$archive" -C "$dir/unpacked"
    local pc_file
    pc_file=$(find "$dir/unpacked" -name biseccion.pc)
    [ -n "$pc_file" ] || fail "no biseccion.pc in the archive"
    pkg_config_caller "$root/$(dirname "$pc_file")"

    # A tree configured for /usr and installed elsewhere with --prefix: its
    # .pc describes where it went.
    local moved="$root/build-ci/moved-prefix"
    rm -rf "$moved" "$dir-usr"
    cmake -S . -B "$dir-usr" -DCMAKE_INSTALL_PREFIX=/usr -DBISECCION_BUILD_TESTS=OFF \
        -DBISECCION_BUILD_BENCHMARK=OFF >/dev/null
    cmake --build "$dir-usr" >/dev/null
    cmake --install "$dir-usr" --prefix "$moved" >/dev/null
    # docs/packaging.md's PKG_CONFIG_PATH finds it in the multiarch folder.
    local pc_path libdir
    pc_path=$(documented_pkg_config_path "$moved" "$dir-usr")
    [[ $pc_path == */lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)/pkgconfig ]] ||
        fail "a build for /usr put its .pc in $pc_path"
    libdir=$(PKG_CONFIG_PATH="$pc_path" pkg-config --variable=libdir biseccion)
    [ "$(realpath "$libdir")" = "$(realpath "$(dirname "$pc_path")")" ] ||
        fail "the .pc installed with --prefix gives libdir $libdir"
    pkg_config_caller "$pc_path"

    # The sources, from a checkout whose path holds /build/.
    local checkout
    checkout=$(mktemp -d)/build/biseccion
    mkdir -p "$checkout" && git archive HEAD | tar -x -C "$checkout"
    cmake -S "$checkout" -B "$checkout/build" -DBISECCION_BUILD_TESTS=OFF >/dev/null
    (cd "$checkout/build" && cpack --config CPackSourceConfig.cmake >/dev/null)
    tar -tzf "$checkout"/build/biseccion-*-Source.tar.gz | sed 's|^[^/]*/||' | sort >build-ci/sources.txt
    git ls-files | sort | comm -23 - build-ci/sources.txt | grep . && fail "sources missing from the archive"
    ! grep -q '^build/' build-ci/sources.txt || fail "the source archive holds the build folder"
    rm -rf "$(dirname "$(dirname "$checkout")")"
}
