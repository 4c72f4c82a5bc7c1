# Link-time optimisation. With it, the compiler sees the solver, its caller
# and the caller's function at once: it inlines biseccion into the caller and
# the function into the loop, where a plain function pointer otherwise costs
# a call, and a spill of the bracket, on every pass.
#
# BISECCION_IPO (on at top level) turns it on for the Release builds of the
# program and of the benchmark's own copy of the routines, where CMake's check
# says the compiler can do it. The library that this build installs and
# packages stays plain machine code, which every compiler version links: a
# caller that wants the solver inlined gives it a callable through the
# header's template, or builds this project as a sub-project, whose targets
# follow the parent's CMAKE_INTERPROCEDURAL_OPTIMIZATION. The contraction and
# fast-math guards are per-function options that GCC keeps through link-time
# inlining, and the products carry barriers, so the digits do not move.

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

# The installed library: plain machine code at top level, even when the
# user's CMAKE_INTERPROCEDURAL_OPTIMIZATION asks for bytecode.
function(biseccion_plain_library target)
    if(top_level)
        set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
    endif()
endfunction()
