#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bypass footswitch. It is part of the background photograph, so the button
// only shades a disc over it while the mouse is over it or pressing it.
class ArtFootswitch : public juce::Button
{
public:
    ArtFootswitch();
    ~ArtFootswitch() override;

    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtFootswitch)
};
