#pragma once

#include "ClientEnvelope.h"
#include "HostedState.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace hosting
{
// Two instances: one whose blocks are loaded, and one that loads them and
// starts from a state unlike any of those blocks, so that every change shows.
class Vst3Envelope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = host.create();
        target = host.create();
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);

        sourceStart = hostStateOf (*source);

        setValue (*target, "Gain", 0.31f);
        setValue (*target, "Volume", 0.17f);
        setValue (*target, "Bass", 1.0f);
        startState = settledState (*target);
        targetStart = hostStateOf (*target);
    }

    // The source in one condition, from a factory program when one is given;
    // its component stream is the block to load.
    HostedState sourceState (std::initializer_list<std::pair<const char*, float>> values, bool clientBypass,
                             std::optional<int> program = {})
    {
        restoreHostState (*source, sourceStart);
        if (program.has_value())
            source->setCurrentProgram (*program);
        for (const auto& [name, value] : values)
            setValue (*source, name, value);
        source->getBypassParameter()->setValueNotifyingHost (clientBypass ? 1.0f : 0.0f);
        return settledState (*source);
    }

    // Loads a state's component stream into the target, from its start, and
    // expects exactly that state.
    void expectLoadsExactly (const HostedState& state)
    {
        resetTarget();
        ASSERT_FALSE (HostedState::of (*target).samePluginState (state)) << "the load could not be seen";
        loadComponentBlock (*target, state.component);
        EXPECT_EQ (HostedState::of (*target), state);
    }

    // Puts the target back where it started after a load that changed it.
    void resetTarget()
    {
        restoreHostState (*target, targetStart);
        ASSERT_EQ (HostedState::of (*target), startState);
    }

    HostedPlugin host;
    std::unique_ptr<juce::AudioPluginInstance> source, target;
    juce::MemoryBlock sourceStart, targetStart;
    HostedState startState;
};
} // namespace hosting
