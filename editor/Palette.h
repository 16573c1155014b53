#pragma once

#include <juce_graphics/juce_graphics.h>

// The two colours of the pedal's printing, shared by the editor and the look
// of its menu and dialogs.
inline const juce::Colour fwCream { 0xffe6e0d2 };
inline const juce::Colour fwLime { 0xffc6d63a };
