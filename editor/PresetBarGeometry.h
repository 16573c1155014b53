#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the preset bar puts its text and the menu triangle, and what it
// repaints. Inputs and results are editor pixels except the areas, which are
// background pixels; `scale` is the editor width / 1106.
struct PresetBarGeometry
{
    float fontHeight = 0.0f;           // after any shrinking
    float textWidth = 0.0f;            // after any shrinking
    bool shrunk = false;               // the text did not fit at the full height
    juce::Rectangle<float> textBox;    // the text is drawn left-aligned in it
    std::array<juce::Point<float>, 3> triangle; // top-left, top-right, apex

    // The text, the gap and the triangle as one group centred in the name area;
    // a text too wide for the area is drawn in a smaller font instead.
    static PresetBarGeometry layOut (juce::Rectangle<float> nameArea, float scale, float fontHeight,
                                     float measuredTextWidth);

    // Background pixels to editor pixels: the one factor for both axes, from
    // the editor's width and the background's 1106 pixels.
    static float scaleFor (int editorWidth) noexcept;

    // The bar in editor pixels, each edge rounded on its own.
    static juce::Rectangle<int> repaintArea (juce::Rectangle<float> barArea, float scale);
};
