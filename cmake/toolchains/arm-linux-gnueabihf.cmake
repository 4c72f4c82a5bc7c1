# Cross-builds for arm-linux-gnueabihf with Debian's g++-arm-linux-gnueabihf, and runs
# the tests under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(biseccion_triple arm-linux-gnueabihf)
set(biseccion_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
