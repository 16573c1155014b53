#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built VST3 bundle loaded through the framework's VST3 hosting, the way a
// DAW loads it, and its state as a host stores it.
namespace hosting
{
struct HostedPlugin
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    HostedPlugin() { format.findAllTypesForFile (types, FERN_VST3_BUNDLE); }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        if (types.isEmpty())
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
};

inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

inline void setValue (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    auto* parameter = parameterNamed (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (value);
}

inline juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    return hostState;
}

inline void restoreHostState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState)
{
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// The hosted state wraps the component's stream (base64, under "IComponent"):
// the plug-in's own block followed by the framework's envelope.
inline juce::MemoryBlock componentBlock (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

inline juce::MemoryBlock withComponentBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Where the plug-in looks for a user preset of that name.
inline juce::File userPresetFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Bracken Mill Audio/Fern Warden/Presets")
        .getChildFile (name + ".fwsp");
}

// Loads a component stream as a host loads it from a project.
inline void loadComponentBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    restoreHostState (plugin, withComponentBlock (hostStateOf (plugin), block));
}

// The plug-in's own saved state: its block begins the component stream and
// carries its own length, so the envelope after it is not read.
inline std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    const auto block = componentBlock (hostStateOf (plugin));
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Makes the named preset current with the present values, as a project that
// names it does: through a restore of the plug-in's own state.
inline void loadPresetState (juce::AudioPluginInstance& plugin, const juce::String& name, bool isUser)
{
    auto xml = pluginStateXml (plugin);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", name);
    xml->setAttribute ("presetIsUser", isUser ? 1 : 0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    loadComponentBlock (plugin, block);
}

inline void loadUserPresetState (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    loadPresetState (plugin, name, true);
}
} // namespace hosting
