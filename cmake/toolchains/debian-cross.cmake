# The part shared by the cross toolchain files: Debian's cross compilers for
# the triple in biseccion_triple, its libraries under /usr/<triple>, and
# user-mode emulation (Debian package qemu-user) to run the tests, through
# biseccion_qemu. Set both, and CMAKE_SYSTEM_PROCESSOR, before including it.
set(CMAKE_SYSTEM_NAME Linux)

# Another version of the cross compiler, -DCMAKE_CXX_COMPILER=<triple>-g++-11
# for one, is taken as given.
if(NOT CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER ${biseccion_triple}-g++)
endif()

# The target's libraries and packages: Debian's multiarch packages of it
# (libgtest-dev:arm64, say) in /usr/lib/<triple>, found under the root /
# through the library architecture, and the older layout in /usr/<triple>.
set(CMAKE_LIBRARY_ARCHITECTURE ${biseccion_triple})
set(CMAKE_FIND_ROOT_PATH /usr/${biseccion_triple} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -DCMAKE_CROSSCOMPILING_EMULATOR= (empty) builds with none, as a package
# build for another architecture does: the tests are then built, not run.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${biseccion_qemu} -L /usr/${biseccion_triple})
endif()
