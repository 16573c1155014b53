/*
 * Turns the preset bar's background-pixel areas into editor pixels and centres the preset name, a
 * gap and the menu triangle as one group. When the name is wider than the room left, the font is
 * shrunk in proportion.
 */
#include "PresetBarGeometry.h"

namespace
{
    // Background pixels.
    constexpr float sideMargin = 28.0f;
    constexpr float gap = 16.0f;
    constexpr float triangleWidth = 11.0f;
    constexpr float triangleHeight = 6.5f;
    constexpr float triangleLift = 2.5f;

    constexpr float backgroundWidth = 1106.0f;

    // Editor pixels: keeps the last glyph clear of the box edge.
    constexpr float textBoxExtraWidth = 2.0f;
} // namespace

PresetBarGeometry PresetBarGeometry::layOut (juce::Rectangle<float> nameArea, float scale, float fontHeight,
                                             float measuredTextWidth)
{
    PresetBarGeometry result;
    result.fontHeight = fontHeight;
    result.textWidth = measuredTextWidth;

    const float areaX = nameArea.getX() * scale;
    const float areaY = nameArea.getY() * scale;
    const float areaWidth = nameArea.getWidth() * scale;
    const float areaHeight = nameArea.getHeight() * scale;

    // This is the room for text once the scaled margin, triangle and gap are taken off. For
    // example, a 400-wide area at scale 1 leaves 400 - 28 - 11 - 16 = 345.
    const float available = areaWidth - sideMargin * scale - triangleWidth * scale - gap * scale;

    if (measuredTextWidth > available)
    {
        // The height shrinks by the same ratio as the width. A 460-wide name in 345 of room gets
        // 0.75 of the height.
        result.fontHeight = fontHeight * available / measuredTextWidth;
        result.textWidth = available;
        result.shrunk = true;
    }

    const float textWidth = result.textWidth;
    // The group (gap + text + triangle) is centred on the area's middle. The extra box width is
    // left out of the centring.
    const float boxX = (areaX + areaWidth * 0.5f) - (gap * scale + textWidth + triangleWidth * scale) * 0.5f;
    result.textBox = { boxX, areaY, textWidth + textBoxExtraWidth, areaHeight };

    const float tx = boxX + textWidth + gap * scale;
    // The triangle's top edge sits a little above the vertical centre, and its apex hangs
    // triangleHeight below, halfway across.
    const float ty = (areaY + areaHeight * 0.5f) - triangleLift * scale;
    result.triangle = { juce::Point<float> { tx, ty },
                        juce::Point<float> { tx + triangleWidth * scale, ty },
                        juce::Point<float> { tx + triangleWidth * 0.5f * scale, ty + triangleHeight * scale } };
    return result;
}

juce::Rectangle<int> PresetBarGeometry::repaintArea (juce::Rectangle<float> barArea, float scale)
{
    return { juce::roundToInt (barArea.getX() * scale), juce::roundToInt (barArea.getY() * scale),
             juce::roundToInt (barArea.getWidth() * scale), juce::roundToInt (barArea.getHeight() * scale) };
}

float PresetBarGeometry::scaleFor (int editorWidth) noexcept
{
    // A 553-wide editor gives 0.5.
    return static_cast<float> (editorWidth) / backgroundWidth;
}
