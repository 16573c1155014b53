find_package(GTest REQUIRED)
include(GoogleTest)

# Where both test programs find the built bundle.
set(FERN_VST3_BUNDLE
    "$<TARGET_GENEX_EVAL:FernWarden_VST3,$<TARGET_PROPERTY:FernWarden_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# The plug-in's own tests, in one program that links the plug-in's code.
file(GLOB FERN_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
add_executable(FernWardenTests ${FERN_TEST_SOURCES})

# The tests see the framework exactly as the plug-in's own code does.
target_include_directories(FernWardenTests PRIVATE
    $<TARGET_PROPERTY:FernWarden,INCLUDE_DIRECTORIES>)
target_compile_definitions(FernWardenTests PRIVATE
    $<TARGET_PROPERTY:FernWarden,COMPILE_DEFINITIONS>
    FERN_VST3_BUNDLE="${FERN_VST3_BUNDLE}"
    FERN_STANDALONE="$<TARGET_FILE:FernWarden_Standalone>"
    FERN_HOST_TESTS="$<TARGET_FILE:FernWardenHostTests>"
    FERN_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    # The objects compiled for AVX2 or AVX-512, separated by |.
    FERN_WIDE_SET_OBJECTS="$<JOIN:$<FILTER:$<TARGET_OBJECTS:FernWarden>,INCLUDE,Avx[0-9]+\\.cpp>,|>")
target_compile_options(FernWardenTests PRIVATE -Wall -Wextra -Werror)
# The editor tests read the embedded images and font themselves.
target_link_libraries(FernWardenTests PRIVATE FernWarden FernWardenAssets GTest::gtest)
add_dependencies(FernWardenTests FernWarden_VST3 FernWarden_Standalone)

gtest_discover_tests(FernWardenTests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The tests that load the built bundle as a DAW does (tests/host/). They are a
# host program of their own: the framework's modules that hosting needs, built
# with VST3 hosting, and none of the plug-in's code. The plug-in and the
# standalone program are built without hosting.
file(GLOB FERN_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*.cpp")
list(APPEND FERN_HOST_TEST_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tests/TestMain.cpp"
                                   "${CMAKE_CURRENT_SOURCE_DIR}/tests/PrivateXServer.cpp")
add_executable(FernWardenHostTests ${FERN_HOST_TEST_SOURCES})

target_include_directories(FernWardenHostTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_compile_definitions(FernWardenHostTests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_REPORT_APP_USAGE=0)
# Only the tests' own files get the paths of the built artefacts and treat
# warnings as errors; the framework's modules built here keep their flags and
# stay in the compiler cache whichever build folder they are built in.
set_property(SOURCE ${FERN_HOST_TEST_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra -Werror)
set_property(SOURCE ${FERN_HOST_TEST_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS
    FERN_VST3_BUNDLE="${FERN_VST3_BUNDLE}")
# Debian's framework draws its images with the system's codecs.
target_link_libraries(FernWardenHostTests PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    PNG::PNG
    JPEG::JPEG
    ZLIB::ZLIB
    GTest::gtest)
add_dependencies(FernWardenHostTests FernWarden_VST3)

gtest_discover_tests(FernWardenHostTests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The check that only the host tests carry the framework's hosting reads them too.
add_dependencies(FernWardenTests FernWardenHostTests)
