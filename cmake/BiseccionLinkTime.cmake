# Link-time optimisation. With it, the compiler sees the solver, its caller
# and the caller's function at once: it inlines biseccion into the caller and
# the function into the loop, where a plain function pointer otherwise costs
# a call, and a spill of the bracket, on every pass.
#
# BISECCION_IPO (on at top level) turns it on for the Release builds of the
# program and the benchmark, where CMake's check says the compiler can do it.
# The library gets it only from GCC, which can make fat objects: link-time
# bytecode beside the machine code, so that callers linking with -flto inline
# it and every other caller (the tests, the fuzz target, a caller without
# -flto) links the machine code as before. Clang 14 cannot (its IPO makes
# bitcode alone), so there the library stays plain machine code. As a
# sub-project, the targets follow the parent's CMAKE_INTERPROCEDURAL_OPTIMIZATION
# instead. The contraction and fast-math guards are per-function options that
# GCC keeps through link-time inlining, so the digits do not move.

set(biseccion_ipo OFF)
if(BISECCION_IPO)
    include(CheckIPOSupported)
    check_ipo_supported(RESULT biseccion_ipo OUTPUT biseccion_ipo_output LANGUAGES CXX)
    if(NOT biseccion_ipo)
        message(STATUS "Link-time optimisation is not available: ${biseccion_ipo_output}")
    endif()
endif()

function(biseccion_link_time_program target)
    if(biseccion_ipo)
        set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    endif()
endfunction()

function(biseccion_link_time_library target)
    if(biseccion_ipo AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    endif()
    # -ffat-lto-objects comes after the -fno-fat-lto-objects that CMake adds
    # for IPO, and wins. -fipa-cp-clone (on at -O3 only) lets the link make
    # a copy of biseccion for a caller's constant function, with that
    # function inlined into the loop, also when the library is built at -O2
    # as packagers do. Without -flto neither has any effect on the code.
    target_compile_options(${target} PRIVATE
        "$<$<CXX_COMPILER_ID:GNU>:-ffat-lto-objects;-fipa-cp-clone>")
endfunction()
