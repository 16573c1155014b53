/*
 * Draws nothing over the photographed footswitch unless the mouse is over it or pressing it, then
 * shades a disc: faint light while hovered, darker while down. Clicks count only inside the circle
 * that hitsCircle tests.
 */
#include "ArtFootswitch.h"

#include "CircleHitTest.h"

namespace
{
    const juce::Colour hoverColour { 0x0fffffff };
    const juce::Colour pressedColour { 0x38000000 };
    // At width 100 the inset is 20 on every side, so the disc spans 60 across and the height less
    // 40 down.
    constexpr float discInsetPerWidth = 0.2f;
} // namespace

ArtFootswitch::ArtFootswitch()
    : juce::Button ("Footswitch")
{
}

ArtFootswitch::~ArtFootswitch() = default;

bool ArtFootswitch::hitTest (int x, int y)
{
    return hitsCircle (*this, x, y);
}

void ArtFootswitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
        return;

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // The disc is inset by the same width-based amount on every side, also on
    // this taller-than-wide button.
    const float inset = width * discInsetPerWidth;

    g.setColour (shouldDrawButtonAsDown ? pressedColour : hoverColour);
    // jmax keeps the ellipse size from going negative on a very small button.
    g.fillEllipse (inset, inset, juce::jmax (0.0f, width - 2.0f * inset), juce::jmax (0.0f, height - 2.0f * inset));
}
