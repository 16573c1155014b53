/*
 * Builds fonts and measures text with the behaviour of newer framework calls, and lets the menu
 * look-and-feel spot and reverse the framework's enlargement of section-header sizes. A negative
 * standard item height marks a header measurement, and the undo step shrinks each side to the
 * smallest size that the enlargement brings back to the wanted one.
 */
#include "JuceCompat.h"

namespace compat
{
    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerningFactor)
    {
        juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
        font.setHeight (height);

        // A zero factor leaves the font's own kerning unchanged.
        if (kerningFactor != 0.0f)
            font.setExtraKerningFactor (kerningFactor);

        return font;
    }

    juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // Glyph range 0 to -1 takes every glyph, and true counts trailing whitespace in the box.
        return glyphs.getBoundingBox (0, -1, true);
    }

    bool isSectionHeaderMeasurement (int standardItemHeight) noexcept
    {
        return standardItemHeight < 0;
    }

    namespace
    {
        // The smallest size s with s + s / divisor >= wanted (integer division),
        // the framework's enlargement of a measured header.
        int beforeEnlargement (int wanted, int divisor) noexcept
        {
            // The start sits below the smallest answer, so the loop only counts up. For wanted 18
            // and divisor 2 it starts at 36 / 3 - 1 = 11, where 11 + 5 = 16 falls short, and stops
            // at 12 because 12 + 6 = 18.
            int size = juce::jmax (0, (wanted * divisor) / (divisor + 1) - 1);

            while (size + size / divisor < wanted)
                ++size;

            return size;
        }
    } // namespace

    void undoSectionHeaderEnlargement (int& width, int& height) noexcept
    {
        height = beforeEnlargement (height, 2);
        width = beforeEnlargement (width, 4);
    }
} // namespace compat
