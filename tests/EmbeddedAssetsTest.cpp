/*
 * Checks the assets embedded in the plug-in binary. A small PNG walker collects each chunk's type
 * and the header fields, and the image test holds these to the expected size, colour type, 8-bit
 * depth, no interlacing and only the IHDR, IDAT and IEND chunks, then decodes each image through
 * JUCE. The font test loads the embedded typeface, checks its name and style, and checks that
 * sample preset names in several scripts map only to real glyphs.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct PngFacts
{
    // The defaults of -1 and 0 fail every header check when no IHDR chunk is found.
    int width = 0, height = 0, colourType = -1, bitDepth = 0, interlace = -1;
    std::vector<std::string> chunks;
};

juce::uint32 bigEndian (const unsigned char* p)
{
    // PNG stores lengths and header fields big-endian; for example the bytes 00 00 04 52 give
    // 1106.
    return (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3];
}

// Walks the chunk list of a PNG held in memory.
PngFacts readPng (const char* data, int size)
{
    PngFacts facts;
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    // Input that is too short or has a wrong signature gives no chunks, which the test's emptiness
    // assertion reports.
    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return facts;

    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes
    // beyond the data; the walk stops once fewer than 12 bytes remain.
    for (int offset = 8; offset + 12 <= size;)
    {
        const auto length = (int) bigEndian (bytes + offset);
        const std::string type (reinterpret_cast<const char*> (bytes + offset + 4), 4);
        facts.chunks.push_back (type);

        if (type == "IHDR")
        {
            // IHDR data holds width and height (4 bytes each), then bit depth, colour type,
            // compression, filter and interlace at offsets 8 to 12.
            const auto* header = bytes + offset + 8;
            facts.width = (int) bigEndian (header);
            facts.height = (int) bigEndian (header + 4);
            facts.bitDepth = header[8];
            facts.colourType = header[9];
            facts.interlace = header[12];
        }

        // Skips the data and the CRC; the CRC is not checked.
        offset += 12 + length;
    }

    return facts;
}
} // namespace

TEST (EmbeddedAssets, ImagesHaveTheirSizesColourTypesAndNoExtraChunks)
{
    // PNG colour type codes: 2 is truecolour, 6 is truecolour with alpha.
    constexpr int rgb = 2, rgba = 6;
    const struct
    {
        const char* data;
        int size, width, height, colourType;
    } images[] {
        { BinaryData::background_png, BinaryData::background_pngSize, 1106, 1387, rgb },
        { BinaryData::knob_gain_png, BinaryData::knob_gain_pngSize, 147, 147, rgba },
        { BinaryData::knob_volume_png, BinaryData::knob_volume_pngSize, 147, 147, rgba },
        { BinaryData::toggle_boom_down_png, BinaryData::toggle_boom_down_pngSize, 72, 72, rgba },
        { BinaryData::toggle_bright_down_png, BinaryData::toggle_bright_down_pngSize, 72, 72, rgba },
        { BinaryData::led_off_png, BinaryData::led_off_pngSize, 52, 52, rgba },
    };

    for (const auto& image : images)
    {
        const auto facts = readPng (image.data, image.size);
        EXPECT_EQ (facts.width, image.width);
        EXPECT_EQ (facts.height, image.height);
        EXPECT_EQ (facts.colourType, image.colourType);
        EXPECT_EQ (facts.bitDepth, 8);
        EXPECT_EQ (facts.interlace, 0);
        ASSERT_FALSE (facts.chunks.empty());
        EXPECT_EQ (facts.chunks.front(), "IHDR");
        EXPECT_EQ (facts.chunks.back(), "IEND");

        // Any ancillary chunk, such as text or gamma, fails here.
        for (const auto& chunk : facts.chunks)
            EXPECT_TRUE (chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND") << chunk;

        EXPECT_TRUE (juce::ImageCache::getFromMemory (image.data, image.size).isValid());
    }
}

TEST (EmbeddedAssets, TheTypefaceIsLoraRegular)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::Lora_ttf,
                                                                   (size_t) BinaryData::Lora_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Lora");
    EXPECT_EQ (typeface->getStyle(), "Regular");

    // Preset names may come in any of the scripts Lora covers; the editor
    // draws them with no font to fall back on.
    for (const auto* text : { u8"Open Fern", u8"Crème brûlée", u8"Łódź Šibenik", u8"Жизнь", u8"Việt Nam",
                              u8"Ω π μ ≤ ≥ ≠ ≈ ∞ √" })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::fromUTF8 (reinterpret_cast<const char*> (text)), glyphs, offsets);
        ASSERT_FALSE (glyphs.isEmpty());
        // Glyph index 0 is the font's missing-glyph, so any character mapped to it is not covered.
        EXPECT_FALSE (glyphs.contains (0)) << "a character has no glyph in: " << reinterpret_cast<const char*> (text);
    }
}
