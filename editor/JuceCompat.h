#pragma once

#include <juce_graphics/juce_graphics.h>

// The few font-measuring and menu-sizing calls the editor needs that JUCE 7.0.5
// does not have yet, written once here with the behaviour of the newer calls.
namespace compat
{
    // The newer juce::FontOptions (typeface, height, kerning, everything else at
    // its default) made into a font. Without a typeface the framework's default
    // sans-serif face is used at the same height, so text still shows.
    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerningFactor = 0.0f);

    // The newer GlyphArrangement::getStringBounds: the bounding box of the text's
    // glyphs laid out on one line from the origin, whitespace included.
    juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text);

    // JUCE 7.0.5 has no look-and-feel call that sizes a popup menu's section
    // header. It sizes the header as an ordinary item, passing -1 as the standard
    // item height, then enlarges the result by half its height and a quarter of
    // its width.
    bool isSectionHeaderMeasurement (int standardItemHeight) noexcept;

    // Turns the wanted header size into the item size that the framework's
    // enlargement brings back to it. Sizes that enlargement cannot produce (a
    // height of 3k + 2, a width of 5k + 4) come out one pixel larger.
    void undoSectionHeaderEnlargement (int& width, int& height) noexcept;
} // namespace compat
