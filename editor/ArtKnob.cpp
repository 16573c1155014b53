/*
 * Draws one cap image turned about its pivot by the slider's proportion and mapped into the knob's
 * own coordinates. The editor sets scale before it sets bounds, so the next paint uses both.
 */
#include "ArtKnob.h"

#include "CircleHitTest.h"

#include <cmath>

namespace
{
    // Proportion 0 gives -150 degrees and 1 gives +150; 0.5 gives 0, the image as drawn.
    constexpr float sweepDegrees = 300.0f;
    constexpr float startDegrees = -150.0f;
    constexpr float radiansPerDegree = 0.017453292f;
    // A vertical drag of 220 pixels covers the whole range.
    constexpr int dragPixelsForFullRange = 220;
    constexpr int valueBubbleHoverTimeoutMs = 2000;
} // namespace

ArtKnob::ArtKnob (juce::Image knobImage, juce::Point<float> positionInBackground, juce::Point<float> pivotInImage)
    : image (std::move (knobImage)), imagePosition (positionInBackground), pivot (pivotInImage)
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setMouseDragSensitivity (dragPixelsForFullRange);
    setPopupDisplayEnabled (true, true, nullptr, valueBubbleHoverTimeoutMs);
    setTextValueSuffix ({});
}

ArtKnob::~ArtKnob() = default;

juce::AffineTransform ArtKnob::imageTransform (float proportion) const
{
    const float angle = (proportion * sweepDegrees + startDegrees) * radiansPerDegree;

    // The rotation happens about the pivot in image pixels. The image then moves to its background
    // position and is scaled to the editor, and the knob's position is taken off last. So the cap
    // lands in the same place whatever rounding did to the bounds.
    return juce::AffineTransform::rotation (angle, pivot.x, pivot.y)
        .translated (imagePosition.x, imagePosition.y)
        .scaled (scale)
        .translated (-static_cast<float> (getX()), -static_cast<float> (getY()));
}

void ArtKnob::paint (juce::Graphics& g)
{
    const auto proportion = static_cast<float> (valueToProportionOfLength (getValue()));

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (image.isValid())
        g.drawImageTransformed (image, imageTransform (proportion), false);
}

bool ArtKnob::hitTest (int x, int y)
{
    return hitsCircle (*this, x, y);
}
