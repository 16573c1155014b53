find_package(benchmark REQUIRED)

file(GLOB FERN_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
add_executable(FernWardenBench ${FERN_BENCH_SOURCES})
target_include_directories(FernWardenBench PRIVATE
    $<TARGET_PROPERTY:FernWarden,INCLUDE_DIRECTORIES>)
target_compile_definitions(FernWardenBench PRIVATE
    $<TARGET_PROPERTY:FernWarden,COMPILE_DEFINITIONS>)
target_link_libraries(FernWardenBench PRIVATE FernWarden benchmark::benchmark)
