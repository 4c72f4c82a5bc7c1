# CPack: `cpack -G DEB` and `cpack -G TGZ` in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr make a Debian package and an archive of what
# `cmake --install` installs.

set(CPACK_PACKAGE_NAME biseccion)
set(CPACK_PACKAGE_VENDOR "the biseccion developers")
set(CPACK_PACKAGE_CONTACT "biseccion developers <biseccion@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "root of a real function by bisection")
set(CPACK_PACKAGE_DESCRIPTION
    "biseccion finds a root of a real function by bisection, and shows the\n"
    "method on two fixed cases: the real root of the cubic 5x^3 + 4x^2 - 2x + 1\n"
    "in [-2, 2], and pi as the root of the sine in [3, 4]. It prints a\n"
    "four-line report.\n"
    "\n"
    "The package also holds the solver as a static C++ library, with its\n"
    "header, a CMake package and a pkg-config file.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build")

# Debian's file name (package_version_architecture.deb, a native version
# with no Debian revision), dependencies computed from the binaries.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "biseccion developers <biseccion@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
