#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-way switch photographed in its on position. The background already
// shows the switch off, so off draws nothing.
class ArtToggle : public juce::ToggleButton
{
public:
    explicit ArtToggle (juce::Image onImage);
    ~ArtToggle() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image downImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtToggle)
};
