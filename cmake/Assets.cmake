# The six images are drawn by tools/artwork and kept in assets/. The Lora
# typeface comes from the npm package @fontsource-variable/lora (see
# package.json), whose WOFF2 file is turned into TrueType here.

find_program(WOFF2_DECOMPRESS woff2_decompress REQUIRED)

set(FERN_LORA_WOFF2 "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@fontsource-variable/lora/files/lora-latin-wght-normal.woff2")
if(NOT EXISTS "${FERN_LORA_WOFF2}")
    message(FATAL_ERROR "The Lora font is missing: run 'npm ci' in ${CMAKE_CURRENT_SOURCE_DIR} first.")
endif()

set(FERN_ASSET_DIR "${CMAKE_CURRENT_BINARY_DIR}/assets")
set(FERN_LORA_TTF "${FERN_ASSET_DIR}/Lora.ttf")

# The binary data step reads its files when the project is configured, so the
# font is made then. The package's file is copied only when its contents
# change, so that reinstalling the npm package rebuilds nothing.
configure_file("${FERN_LORA_WOFF2}" "${FERN_ASSET_DIR}/Lora.woff2" COPYONLY)
if(NOT EXISTS "${FERN_LORA_TTF}" OR "${FERN_ASSET_DIR}/Lora.woff2" IS_NEWER_THAN "${FERN_LORA_TTF}")
    execute_process(COMMAND "${WOFF2_DECOMPRESS}" "${FERN_ASSET_DIR}/Lora.woff2"
                    RESULT_VARIABLE woff2_result)
    if(NOT woff2_result EQUAL 0 OR NOT EXISTS "${FERN_LORA_TTF}")
        message(FATAL_ERROR "woff2_decompress could not make ${FERN_LORA_TTF}")
    endif()
endif()

file(GLOB FERN_IMAGES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png")

juce_add_binary_data(FernWardenAssets
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${FERN_IMAGES} "${FERN_LORA_TTF}")
set_target_properties(FernWardenAssets PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
