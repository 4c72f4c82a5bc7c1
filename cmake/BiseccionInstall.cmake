# What `cmake --install` puts in place, in three components, laid out by
# GNUInstallDirs:
#  - biseccion: the program and its man page, when the program is built;
#  - libbiseccion-dev: the library, its header, the CMake package and the
#    pkg-config file;
#  - documentation: the README and NEWS.md, the pages of docs/ beside them
#    in docs/, so that their links resolve, the license and the changelog, at top
#    level only, so that a parent project's own documentation is left alone.
# `cmake --install build --component NAME` installs one of them. The Debian
# packages take the first two, with Debian's own copyright and changelog.

include(CMakePackageConfigHelpers)

set(BISECCION_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/biseccion)

if(BISECCION_BUILD_PROGRAM)
    install(TARGETS biseccion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT biseccion)
endif()

install(TARGETS biseccion_routines EXPORT biseccionTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libbiseccion-dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libbiseccion-dev
        NAMELINK_COMPONENT libbiseccion-dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libbiseccion-dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/biseccion_routines.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libbiseccion-dev)

# The exported targets: one file per configuration, so that a Debug and a
# Release build installed into one prefix each point at their own archive.
install(EXPORT biseccionTargets
    NAMESPACE biseccion::
    DESTINATION ${BISECCION_CMAKE_DIR}
    COMPONENT libbiseccion-dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/biseccionConfig.cmake.in
    ${PROJECT_BINARY_DIR}/biseccionConfig.cmake
    INSTALL_DESTINATION ${BISECCION_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/biseccionConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/biseccionConfig.cmake
    ${PROJECT_BINARY_DIR}/biseccionConfigVersion.cmake
    DESTINATION ${BISECCION_CMAKE_DIR}
    COMPONENT libbiseccion-dev)

# pkg-config. Under /usr the paths are absolute, as in Debian's own packages,
# so that pkg-config recognises the system folders and leaves them out of
# the flags. Elsewhere the prefix is found from the .pc file's own folder, so
# that the tree can be moved (as a .tar.gz). Both forms are generated, and
# the install picks one for the prefix it installs into, --prefix included.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    message(FATAL_ERROR "biseccion's package files need CMAKE_INSTALL_LIBDIR and "
                        "CMAKE_INSTALL_INCLUDEDIR relative to the prefix")
endif()
file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
# The library's name in this configuration (with the Debug postfix).
set(pc_library "$<TARGET_FILE_BASE_NAME:biseccion_routines>")
foreach(pc_form IN ITEMS system relocatable)
    if(pc_form STREQUAL "system")
        set(pc_prefix "/usr")
    else()
        set(pc_prefix "\${pcfiledir}/${pc_to_prefix}")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/biseccion.pc.in
        ${PROJECT_BINARY_DIR}/pkgconfig-${pc_form}/biseccion.pc.in @ONLY)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig-${pc_form}/$<CONFIG>/biseccion.pc
        INPUT ${PROJECT_BINARY_DIR}/pkgconfig-${pc_form}/biseccion.pc.in)
endforeach()
install(CODE "
    set(pc_form relocatable)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(pc_form system)
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
        TYPE FILE FILES \"${PROJECT_BINARY_DIR}/pkgconfig-\${pc_form}/$<CONFIG>/biseccion.pc\")
    " COMPONENT libbiseccion-dev)

# The man page, and at top level the changelog, compressed as Debian expects
# (-n leaves out the name and time, so the same sources give the same bytes).
if(NOT BISECCION_BUILD_PROGRAM AND NOT top_level)
    return()
endif()
find_program(BISECCION_GZIP gzip)
set(man_page ${PROJECT_SOURCE_DIR}/man/biseccion.1)
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(BISECCION_GZIP)
    add_custom_command(OUTPUT biseccion.1.gz changelog.gz
        COMMAND ${BISECCION_GZIP} -9n -c ${man_page} > biseccion.1.gz
        COMMAND ${BISECCION_GZIP} -9n -c ${changelog} > changelog.gz
        DEPENDS ${man_page} ${changelog}
        VERBATIM)
    add_custom_target(biseccion_compressed_docs ALL
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/biseccion.1.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    set(man_page ${CMAKE_CURRENT_BINARY_DIR}/biseccion.1.gz)
    set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
endif()
if(BISECCION_BUILD_PROGRAM)
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT biseccion)
endif()
if(top_level)
    install(FILES
        ${PROJECT_SOURCE_DIR}/README.md
        ${PROJECT_SOURCE_DIR}/NEWS.md
        ${PROJECT_SOURCE_DIR}/LICENSE
        ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT documentation)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT documentation)
    include(cmake/BiseccionPackage.cmake)
endif()
