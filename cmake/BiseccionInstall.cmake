# What `cmake --install` puts in place: the program, the routines library,
# its header, the CMake package and pkg-config files, the man page and the
# documentation. Every file is laid out by GNUInstallDirs, and every path in
# the package files is relative to where they are installed, so that the tree
# can be moved (as a .tar.gz, or with --prefix) without breaking them.

include(CMakePackageConfigHelpers)

set(BISECCION_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/biseccion)

if(BISECCION_BUILD_PROGRAM)
    install(TARGETS biseccion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS biseccion_routines EXPORT biseccionTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/biseccion_routines.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT biseccionTargets
    NAMESPACE biseccion::
    DESTINATION ${BISECCION_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/biseccionConfig.cmake.in
    ${PROJECT_BINARY_DIR}/biseccionConfig.cmake
    INSTALL_DESTINATION ${BISECCION_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/biseccionConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/biseccionConfig.cmake
    ${PROJECT_BINARY_DIR}/biseccionConfigVersion.cmake
    DESTINATION ${BISECCION_CMAKE_DIR})

# pkg-config: the prefix is found from the .pc file's own folder, so it is
# right wherever the tree is installed or unpacked.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    message(FATAL_ERROR "biseccion's package files need CMAKE_INSTALL_LIBDIR and "
                        "CMAKE_INSTALL_INCLUDEDIR relative to the prefix")
endif()
file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/biseccion.pc.in
    ${PROJECT_BINARY_DIR}/biseccion.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/biseccion.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The man page and the changelog, compressed as Debian expects (-n leaves out
# the name and time, so the same sources give the same bytes).
find_program(BISECCION_GZIP gzip)
set(man_page ${PROJECT_SOURCE_DIR}/man/biseccion.1)
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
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
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/packaging/copyright
    ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(top_level)
    include(cmake/BiseccionPackage.cmake)
endif()
