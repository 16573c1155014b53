#pragma once

#include "engine/FernWardenProcessor.h"

#include <optional>

namespace testing_support
{
// The current preset as the plug-in saves it with the host's project: the root
// attributes of the block getStateInformation writes. Empty when an attribute
// is missing.
struct SavedPreset
{
    std::optional<juce::String> name;
    std::optional<bool> isUser;
};

inline SavedPreset savedPreset (FernWardenProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    SavedPreset saved;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
    {
        if (xml->hasAttribute ("presetName"))
            saved.name = xml->getStringAttribute ("presetName");

        if (xml->hasAttribute ("presetIsUser"))
            saved.isUser = xml->getBoolAttribute ("presetIsUser");
    }

    return saved;
}
} // namespace testing_support
