# The vector hyperbolic tangent and powers of the saturation core's block path
# (engine/VectorMath*.cpp) come from xsimd, a header-only library: they are
# compiled into the plug-in, which needs no maths library beyond the C one at
# run time. The build assumes only the x86-64 baseline; the AVX2 and AVX-512
# kernels are compiled for their instruction sets in files of their own and
# chosen at run time.
set(FERN_VECTOR_MATH_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMath.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx2.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx512.cpp)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    # 8.1 is Debian 12's, the version the kernels were measured with.
    find_package(xsimd 8.1 CONFIG REQUIRED)
    get_target_property(FERN_XSIMD_INCLUDE_DIRS xsimd INTERFACE_INCLUDE_DIRECTORIES)
    message(STATUS "xsimd vector maths: ${xsimd_VERSION} in ${FERN_XSIMD_INCLUDE_DIRS}")

    # Set on the files that use it only, so that the framework's own files
    # keep their flags (and their compiler cache). The compiler's own
    # directories stay out: naming /usr/include again would hide the C
    # headers that the C++ ones reach with #include_next.
    list(REMOVE_ITEM FERN_XSIMD_INCLUDE_DIRS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(FERN_XSIMD_INCLUDE_DIRS)
        set_property(SOURCE ${FERN_VECTOR_MATH_SOURCES} APPEND PROPERTY INCLUDE_DIRECTORIES ${FERN_XSIMD_INCLUDE_DIRS})
    endif()

    # No contraction into fused multiply-adds: the kernels must round every
    # product as the scalar core does.
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx2.cpp
        APPEND PROPERTY COMPILE_OPTIONS -mavx2 -ffp-contract=off)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx512.cpp
        APPEND PROPERTY COMPILE_OPTIONS -mavx512f -ffp-contract=off)

    # The block path's passes are built once for the baseline and once, in a
    # file of their own, for AVX2 (chosen at run time). AVX2 alone brings no
    # fused multiply-add; contraction stays off all the same.
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlockAvx2.cpp
        APPEND PROPERTY COMPILE_OPTIONS -mavx2)
    set(fern_x86_64 1)
else()
    message(STATUS "No vector maths off x86-64: the saturation core uses the C library's functions")
    set(fern_x86_64 0)
endif()

# The vector maths and the AVX2 passes are there exactly on x86-64.
set_property(SOURCE ${FERN_VECTOR_MATH_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS FERN_HAS_VECTOR_MATH=${fern_x86_64})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlock.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlockAvx2.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS FERN_HAS_AVX2_BLOCK=${fern_x86_64})

# A function that a file built for AVX2 or AVX-512 leaves out of line as a
# weak symbol (an inline function, a library template's instance) can be
# defined by a baseline file too, and the linker keeps one copy for all
# callers. Optimising builds inline all of it; builds that do not optimise get
# a light optimisation on these files, so that they too run only baseline code
# on a baseline processor (tests/BuiltBinariesTest.cpp checks the objects).
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlockAvx2.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx2.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMathAvx512.cpp
    APPEND PROPERTY COMPILE_OPTIONS $<$<NOT:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-Og>)

# The block path's filters must round exactly as the per-sample core's do.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlock.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationBlockAvx2.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/SaturationCore.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/Stage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/VectorMath.cpp
    APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
