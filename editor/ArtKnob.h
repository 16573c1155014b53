#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob drawn as one photograph of its cap, turned about a pivot. The
// image is placed in background pixels and scaled to the editor by `scale`, so
// the cap lands where the background expects it whatever the knob's rounded
// bounds are.
class ArtKnob : public juce::Slider
{
public:
    ArtKnob (juce::Image knobImage, juce::Point<float> positionInBackground, juce::Point<float> pivotInImage);
    ~ArtKnob() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    // The image's transform into the knob's own coordinates for a proportion of
    // the range (0 to 1).
    juce::AffineTransform imageTransform (float proportion) const;

    // Background pixels to editor pixels; follows the editor's width.
    float scale = 0.5f;

private:
    juce::Image image;
    juce::Point<float> imagePosition;
    juce::Point<float> pivot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtKnob)
};
