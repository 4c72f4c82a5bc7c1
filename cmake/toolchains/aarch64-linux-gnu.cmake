# Cross-builds for aarch64-linux-gnu with Debian's g++-aarch64-linux-gnu, and runs
# the tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(biseccion_triple aarch64-linux-gnu)
set(biseccion_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
