#pragma once

#include "HostedPlugin.h"

#include <ostream>
#include <vector>

namespace hosting
{
// Everything of a hosted instance's state that a host can tell apart: the
// plug-in's own parameters and saved state, and the bypass that the
// framework's client adds and keeps in its envelope.
struct HostedState
{
    std::vector<float> parameters;
    float clientBypass = -1.0f;
    juce::String pluginState;
    juce::MemoryBlock component;

    static HostedState of (juce::AudioPluginInstance& plugin)
    {
        HostedState state;
        auto* bypass = plugin.getBypassParameter();

        for (auto* parameter : plugin.getParameters())
            if (parameter != bypass)
                state.parameters.push_back (parameter->getValue());

        state.clientBypass = bypass != nullptr ? bypass->getValue() : -1.0f;
        state.component = componentBlock (hostStateOf (plugin));

        if (const auto xml =
                juce::AudioProcessor::getXmlFromBinary (state.component.getData(), (int) state.component.getSize()))
            state.pluginState = xml->toString();

        return state;
    }

    bool samePluginState (const HostedState& other) const
    {
        return parameters == other.parameters && pluginState == other.pluginState;
    }

    bool operator== (const HostedState& other) const
    {
        return samePluginState (other) && clientBypass == other.clientBypass && component == other.component;
    }

    friend void PrintTo (const HostedState& state, std::ostream* out)
    {
        *out << "parameters";
        for (auto value : state.parameters)
            *out << " " << value;
        *out << ", client bypass " << state.clientBypass << ", " << state.component.getSize() << " bytes, "
             << state.pluginState.replace ("\n", " ");
    }
};

// The host keeps the values it set; the plug-in keeps them in its own units.
// One save and load makes the host's values the plug-in's, as after loading
// any project, so that states can be compared exactly.
inline HostedState settledState (juce::AudioPluginInstance& plugin)
{
    restoreHostState (plugin, hostStateOf (plugin));
    return HostedState::of (plugin);
}
} // namespace hosting
