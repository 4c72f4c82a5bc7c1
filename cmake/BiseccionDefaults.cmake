# biseccion_target_defaults(target): the language standard, the warnings and
# the numeric guard of the project's own targets. They are PRIVATE: they apply
# to the code this project compiles, not to a caller's.
#
# Target options come after the user's CMAKE_CXX_FLAGS on the command line,
# so they win over, for example, -march=native (which lets the compiler fuse
# multiply-adds) or -ffast-math (which lets it reassociate, and assume away
# the NaNs and infinities that the solver must handle). -fno-fast-math comes
# first because it resets the contraction mode.

# 32-bit x86 computes on the x87 unit by default, with 80-bit intermediates;
# SSE2 computes doubles as doubles. Every x86 processor of the last twenty
# years has it.
set(biseccion_x86_32 OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|AMD64|amd64|i[3-6]86|x86)$")
    set(biseccion_x86_32 ON)
endif()

# The processors for which the batch kernels take flags of their own:
# x86 (its 64-bit form alone has the kernels, whatever -m32 a build adds),
# and 32-bit ARM, whose baseline lacks NEON.
set(biseccion_x86 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|AMD64|amd64|i[3-6]86|x86)$")
    set(biseccion_x86 ON)
endif()
set(biseccion_arm32 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|ARM)" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(biseccion_arm32 ON)
endif()

# After -Ofast, clang's driver warns that -fno-fast-math overrides the
# contraction mode: that override is the point, so the warning is off. g++
# has no such warning; the check runs quietly, since its "Failed" there is
# the expected answer and would read as an error in the configure output.
include(CheckCXXCompilerFlag)
set(biseccion_required_quiet "${CMAKE_REQUIRED_QUIET}")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_compiler_flag(-Woverriding-t-option biseccion_has_overriding_t_option)
set(CMAKE_REQUIRED_QUIET "${biseccion_required_quiet}")

function(biseccion_target_defaults target)
    # The properties rather than a compile feature: they give -std=c++17, not
    # gnu++17, under every policy from CMake 3.16 on.
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD 17
        CXX_STANDARD_REQUIRED ON
        CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic
        -fno-fast-math -ffp-contract=off)
    if(biseccion_has_overriding_t_option)
        target_compile_options(${target} PRIVATE -Wno-overriding-t-option)
    endif()
    if(biseccion_x86_32)
        target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
    # Linking with -ffast-math adds start-up code that flushes subnormals to
    # zero for the whole process; the project's own programs link without it.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -fno-fast-math)
    endif()
endfunction()
