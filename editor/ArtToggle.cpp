/*
 * Stretches the on-position photograph over the button only while toggled on; off leaves the
 * background's picture showing.
 */
#include "ArtToggle.h"

ArtToggle::ArtToggle (juce::Image onImage)
    : downImage (std::move (onImage))
{
}

ArtToggle::~ArtToggle() = default;

void ArtToggle::paintButton (juce::Graphics& g, bool, bool)
{
    if (! getToggleState())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (downImage.isValid())
        g.drawImage (downImage, getLocalBounds().toFloat());
}
