#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// Round controls take clicks only inside the circle of half their width about
// their centre (the edge counts); a miss goes on to the editor behind.
inline bool hitsCircle (const juce::Component& component, int x, int y) noexcept
{
    const auto width = static_cast<float> (component.getWidth());
    const auto height = static_cast<float> (component.getHeight());
    const float radius = width * 0.5f;
    const float distance = std::hypot (width * 0.5f - static_cast<float> (x), height * 0.5f - static_cast<float> (y));
    return radius >= distance;
}
