# CPack: `cpack -G TGZ` in a build folder makes an archive of what
# `cmake --install` installs, and `cpack --config CPackSourceConfig.cmake`
# an archive of the sources. The Debian packages are made by debian/, with
# Debian's own tools (see docs/packaging.md).

set(CPACK_PACKAGE_NAME biseccion)
set(CPACK_PACKAGE_VENDOR "the biseccion developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "root of a real function by bisection")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)

# The source archive leaves out the repository and the build folders at the
# top of this checkout (build, build-*, obj-*), and nothing else: the
# patterns are anchored at the source folder, so that a checkout under a
# folder named /build still gives every source.
# Each regular-expression character of the folder's name is escaped with a
# backslash, itself doubled for CPack's configuration file.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\\\\\1" source_dir_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES
    "^${source_dir_pattern}/\\\\.git/"
    "^${source_dir_pattern}/build[^/]*/"
    "^${source_dir_pattern}/obj-[^/]*/"
    "^${source_dir_pattern}/debian/\\\\.debhelper/")

include(CPack)
