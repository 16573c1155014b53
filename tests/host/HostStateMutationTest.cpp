// Damaged component streams, made deterministically as in
// tests/StateMutationTest.cpp, loaded through the built bundle.

#include "ClientEnvelope.h"
#include "HostedState.h"
#include "Mutator.h"
#include "TempHome.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <vector>

using hosting::envelope::Reading;

namespace
{
constexpr int cases = 3000;

// The client's bypass after a load: what its own tree says, when the client
// finds it behind a fitting envelope, and otherwise what it was.
float bypassAfter (const Reading& reading, const hosting::HostedState& before)
{
    return reading.bypass.has_value() ? (*reading.bypass ? 1.0f : 0.0f) : before.clientBypass;
}
} // namespace

// The component stream as the host keeps it in a project: the plug-in's block
// and the framework client's envelope after it ([int64 0][private data]
// [its length][identifier]), damaged anywhere or in the envelope alone, and
// loaded through the built bundle.
TEST (StateMutation, damagedHostBlocksLoadThroughTheBundleWithoutHarm)
{
    TempHome home;
    const auto savedPreset = hosting::userPresetFile ("Saved");
    ASSERT_TRUE (savedPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE (savedPreset.replaceWithText (
        R"(<FERN_WARDEN_PRESET version="1" gain="3.3" volume="7.7" punch="1" dark="0"/>)"));

    hosting::HostedPlugin host;
    auto source = host.create();
    auto plugin = host.create();
    auto mirror = host.create();
    ASSERT_TRUE (source != nullptr && plugin != nullptr && mirror != nullptr);

    const auto set = [&] (const char* name, float value) { hosting::setValue (*source, name, value); };
    const auto clientBypass = [&] (float value) { source->getBypassParameter()->setValueNotifyingHost (value); };

    struct Base
    {
        juce::MemoryBlock block;
        hosting::HostedState state;
        size_t envelopeStart;
    };
    std::vector<Base> bases;
    const auto addBase = [&]
    {
        const auto state = hosting::settledState (*source);
        // The plug-in's block gives the length of its text after its magic
        // number; a terminating zero follows the text, then the envelope.
        const auto pluginBytes = 8 + juce::ByteOrder::littleEndianInt (state.component.begin() + 4) + 1;
        ASSERT_LT (pluginBytes + 8, state.component.getSize());
        ASSERT_EQ (juce::readUnaligned<juce::uint64> (state.component.begin() + pluginBytes), 0u);
        bases.push_back ({ state.component, state, pluginBytes });
    };

    addBase();
    set ("Gain", 0.9f);
    set ("Volume", 0.3f);
    set ("Bass", 1.0f);
    addBase();
    set ("Treble", 1.0f);
    set ("Bypass", 1.0f);
    clientBypass (1.0f);
    addBase();
    set ("Gain", 0.05f);
    set ("Bypass", 0.0f);
    addBase();
    // A user preset whose file exists.
    hosting::loadUserPresetState (*source, "Saved");
    clientBypass (0.0f);
    addBase();

    mutation::Mutator mutator (mutation::seed + 2);
    int refused = 0;
    int restored = 0;

    // The host's state around the component stream holds nothing else that
    // these loads depend on, so one copy of it wraps every damaged stream.
    const auto hostState = hosting::hostStateOf (*plugin);
    const auto load = [&] (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
    { hosting::restoreHostState (instance, hosting::withComponentBlock (hostState, block)); };
    auto before = hosting::HostedState::of (*plugin);

    for (int i = 0; i < cases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        const bool envelopeOnly = mutator.below (2) == 0;
        const auto block = mutator.damage (base.block, envelopeOnly ? base.envelopeStart : 0);

        load (*plugin, block);
        const auto after = hosting::HostedState::of (*plugin);
        const auto reading = Reading::of (block);

        // Only the client's own tree behind a fitting envelope sets its bypass.
        ASSERT_EQ (after.clientBypass, bypassAfter (reading, before)) << "case " << i;

        if (reading.kind == Reading::Kind::refused)
        {
            ASSERT_EQ (after, before) << "case " << i;
        }

        if (envelopeOnly)
        {
            // The plug-in's own block is intact: it is taken whole or not at all.
            const bool unchanged = after.samePluginState (before);
            ASSERT_TRUE (unchanged || after.samePluginState (base.state)) << "case " << i;

            if (! before.samePluginState (base.state))
                ++(unchanged ? refused : restored);
        }

        // Whatever was taken saves as a block that restores the same state.
        load (*mirror, after.component);
        ASSERT_EQ (hosting::HostedState::of (*mirror), after) << "case " << i;
        before = after;
    }

    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT (refused, 0);
    EXPECT_GT (restored, 0);
    RecordProperty ("envelopeDamageRefused", refused);
    RecordProperty ("envelopeDamageRestored", restored);
}

// The private data and its length alone, damaged: the length broken with it,
// or the damaged data given a length that fits, so that the client's reader
// sees it. A load ends at once and small, and leaves the instance as it was
// or takes the block: the plug-in's state it carries, and the client's bypass
// when the client finds its own tree there.
TEST (StateMutation, damagedPrivateDataLoadsThroughTheBundleWithoutHarm)
{
    using namespace hosting::envelope;

    hosting::HostedPlugin host;
    auto source = host.create();
    auto plugin = host.create();
    ASSERT_TRUE (source != nullptr && plugin != nullptr);

    // Blocks with the client's bypass off and on, and the instance that loads
    // them starting from a state of the plug-in's unlike theirs, with its own
    // bypass either way.
    std::vector<hosting::HostedState> bases;
    hosting::setValue (*source, "Gain", 0.8f);
    bases.push_back (hosting::settledState (*source));
    hosting::setValue (*source, "Treble", 1.0f);
    source->getBypassParameter()->setValueNotifyingHost (1.0f);
    bases.push_back (hosting::settledState (*source));

    hosting::setValue (*plugin, "Volume", 0.2f);
    std::vector<std::pair<hosting::HostedState, juce::MemoryBlock>> starts;
    for (const float bypass : { 0.0f, 1.0f })
    {
        plugin->getBypassParameter()->setValueNotifyingHost (bypass);
        const auto start = hosting::settledState (*plugin);
        for (const auto& base : bases)
            ASSERT_FALSE (start.samePluginState (base));
        starts.emplace_back (start, hosting::hostStateOf (*plugin));
    }

    mutation::Mutator mutator (mutation::seed + 3);
    Watchdog watchdog;
    int refusedLoads = 0, skippedData = 0, readData = 0;

    for (int i = 0; i < cases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        const auto& [start, startBlock] = starts[static_cast<size_t> (mutator.below (2))];
        const auto dataStart = privateDataStart (base.component);
        const auto dataEnd = lengthOffset (base.component);

        juce::MemoryBlock block;
        if (mutator.below (2) == 0)
        {
            block = mutator.damage (base.component, dataStart, dataEnd + int64Bytes);
        }
        else
        {
            const juce::MemoryBlock privateData (base.component.begin() + dataStart, dataEnd - dataStart);
            block = withPrivateData (base.component, mutator.damage (privateData, 0));
        }

        hosting::restoreHostState (*plugin, startBlock);
        const auto hostBlock = hosting::withComponentBlock (startBlock, block);
        watchdog.run ("case " + std::to_string (i), [&] { hosting::restoreHostState (*plugin, hostBlock); });
        const auto after = hosting::HostedState::of (*plugin);
        const auto reading = Reading::of (block);

        if (reading.kind == Reading::Kind::refused)
        {
            ASSERT_EQ (after, start) << "case " << i;
            ++refusedLoads;
            continue;
        }

        ASSERT_EQ (reading.kind, Reading::Kind::accepted) << "case " << i;
        ASSERT_TRUE (after.samePluginState (base)) << "case " << i;
        ASSERT_EQ (after.clientBypass, bypassAfter (reading, start)) << "case " << i;
        ++(reading.bypass.has_value() ? readData : skippedData);
    }

    // Every outcome must have been exercised for the run to mean anything.
    EXPECT_GT (refusedLoads, 0);
    EXPECT_GT (skippedData, 0);
    EXPECT_GT (readData, 0);
    RecordProperty ("refusedLoads", refusedLoads);
    RecordProperty ("skippedPrivateData", skippedData);
    RecordProperty ("readPrivateData", readData);
}
