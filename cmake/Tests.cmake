find_package(GTest REQUIRED)

file(GLOB FERN_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
add_executable(FernWardenTests ${FERN_TEST_SOURCES})

# The tests see the framework exactly as the plug-in's own code does.
target_include_directories(FernWardenTests PRIVATE
    $<TARGET_PROPERTY:FernWarden,INCLUDE_DIRECTORIES>)
target_compile_definitions(FernWardenTests PRIVATE
    $<TARGET_PROPERTY:FernWarden,COMPILE_DEFINITIONS>
    FERN_VST3_BUNDLE="$<TARGET_GENEX_EVAL:FernWarden_VST3,$<TARGET_PROPERTY:FernWarden_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    FERN_STANDALONE="$<TARGET_FILE:FernWarden_Standalone>"
    # The objects compiled for AVX2 or AVX-512, separated by |.
    FERN_WIDE_SET_OBJECTS="$<JOIN:$<FILTER:$<TARGET_OBJECTS:FernWarden>,INCLUDE,Avx[0-9]+\\.cpp>,|>")
target_compile_options(FernWardenTests PRIVATE -Wall -Wextra -Werror)
# The editor tests read the embedded images and font themselves.
target_link_libraries(FernWardenTests PRIVATE FernWarden FernWardenAssets GTest::gtest)
add_dependencies(FernWardenTests FernWarden_VST3 FernWarden_Standalone)

include(GoogleTest)
gtest_discover_tests(FernWardenTests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
