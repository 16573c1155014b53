# The six images are drawn by tools/artwork and kept in assets/. The Lora
# typeface comes from the npm package @fontsource-variable/lora (see
# package.json), which ships it as WOFF2 files, one for each script or set of
# signs; all seven upright ones are used, since a preset name may hold any
# character Lora has. Each is turned into TrueType by woff2_decompress and
# tools/font/merge_lora.py joins them into the one typeface the editor embeds.

find_program(WOFF2_DECOMPRESS woff2_decompress REQUIRED)
# Debian's own Python, which has fontTools (python3-fonttools).
find_program(FERN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(FERN_LORA_PACKAGE "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@fontsource-variable/lora/files")
set(FERN_LORA_SUBSETS latin latin-ext cyrillic cyrillic-ext vietnamese math symbols)
set(FERN_ASSET_DIR "${CMAKE_CURRENT_BINARY_DIR}/assets")
set(FERN_LORA_TTF "${FERN_ASSET_DIR}/Lora.ttf")

# The binary data step reads its files when the project is configured, so the
# font is made then. Each package file is copied only when its contents
# change, so that reinstalling the npm package rebuilds nothing.
set(subset_fonts)
set(font_is_stale FALSE)
foreach(subset IN LISTS FERN_LORA_SUBSETS)
    set(woff2 "${FERN_LORA_PACKAGE}/lora-${subset}-wght-normal.woff2")
    if(NOT EXISTS "${woff2}")
        message(FATAL_ERROR "The Lora font is missing: run 'npm ci' in ${CMAKE_CURRENT_SOURCE_DIR} first.")
    endif()

    set(copy "${FERN_ASSET_DIR}/lora-${subset}.woff2")
    set(ttf "${FERN_ASSET_DIR}/lora-${subset}.ttf")
    configure_file("${woff2}" "${copy}" COPYONLY)

    if(NOT EXISTS "${ttf}" OR "${copy}" IS_NEWER_THAN "${ttf}")
        execute_process(COMMAND "${WOFF2_DECOMPRESS}" "${copy}" RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT EXISTS "${ttf}")
            message(FATAL_ERROR "woff2_decompress could not make ${ttf}")
        endif()
    endif()

    if(NOT EXISTS "${FERN_LORA_TTF}" OR "${ttf}" IS_NEWER_THAN "${FERN_LORA_TTF}")
        set(font_is_stale TRUE)
    endif()
    list(APPEND subset_fonts "${ttf}")
endforeach()

if(font_is_stale)
    execute_process(COMMAND "${FERN_SYSTEM_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/tools/font/merge_lora.py"
                            "${FERN_LORA_TTF}" ${subset_fonts}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS "${FERN_LORA_TTF}")
        message(FATAL_ERROR "tools/font/merge_lora.py could not make ${FERN_LORA_TTF}")
    endif()
endif()

file(GLOB FERN_IMAGES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png")

juce_add_binary_data(FernWardenAssets
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${FERN_IMAGES} "${FERN_LORA_TTF}")
set_target_properties(FernWardenAssets PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
