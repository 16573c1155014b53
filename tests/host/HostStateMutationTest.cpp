// Damaged component streams, made deterministically as in
// tests/StateMutationTest.cpp, loaded through the built bundle.

#include "HostedState.h"
#include "Mutator.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int cases = 3000;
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

    const auto set = [&] (const char* name, float value)
    { hosting::parameterNamed (*source, name)->setValueNotifyingHost (value); };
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
        hosting::restoreHostState (*source, hosting::hostStateOf (*source));
        auto state = hosting::HostedState::of (*source);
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
    {
        // A user preset whose file exists.
        auto xml = hosting::pluginStateXml (*source);
        xml->setAttribute ("presetName", "Saved");
        xml->setAttribute ("presetIsUser", 1);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        hosting::loadComponentBlock (*source, block);
        clientBypass (0.0f);
        addBase();
    }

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

        // The client reads whatever private data a sound frame holds, and takes
        // a bypass it cannot find there as off; it is a switch all the same.
        ASSERT_TRUE (after.inRange()) << "case " << i;
        ASSERT_TRUE (after.clientBypass == 0.0f || after.clientBypass == 1.0f) << "case " << i;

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
