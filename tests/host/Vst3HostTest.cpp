// Loads the built VST3 bundle through the framework's VST3 hosting, the way a
// DAW does, and checks what a host sees of it.

#include "HostedPlugin.h"
#include "MessagePump.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;
using namespace hosting;

namespace
{
void settle() { pumpMessages (300); }

juce::String valueText (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* parameter = parameterNamed (plugin, name);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String ("<missing>");
}
} // namespace

TEST (Vst3Host, TheBundleRegistersOneEffectUnderItsFixedIdentity)
{
    HostedPlugin host;
    ASSERT_EQ (host.types.size(), 1) << FERN_VST3_BUNDLE;
    const auto& d = *host.types[0];

    EXPECT_EQ (d.name, "Fern Warden");
    EXPECT_EQ (d.manufacturerName, "Bracken Mill Audio");
    EXPECT_EQ (d.version, "0.2.1");
    EXPECT_EQ (d.category, "Fx|Distortion");
    EXPECT_FALSE (d.isInstrument);

    // Hosts recall projects by the component class id, formed from the maker
    // and plug-in codes; it must never change.
    const std::array<juce::uint32, 4> classId { 0xABCDEF01u, 0x9182FAEBu, 0x426b6d61u /* Bkma */, 0x46726e77u /* Frnw */ };
    juce::uint32 hash = 0;
    for (auto word : classId)
        hash = hash * 31 + word;
    EXPECT_EQ (d.uniqueId, (int) hash);
}

TEST (Vst3Host, TheHostSeesTheFiveParametersProgramsAndLatency)
{
    HostedPlugin host;
    auto plugin = host.create();
    ASSERT_NE (plugin, nullptr);

    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Gain", "5.00" }, { "Volume", "5.00" }, { "Bass", "Boom" }, { "Treble", "Bright" }, { "Bypass", "Off" }
    };
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 5);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (parameters[(int) i]->getName (100), expected[i].first);
        EXPECT_EQ (parameters[(int) i]->getCurrentValueAsText(), expected[i].second) << expected[i].first;
        EXPECT_TRUE (parameters[(int) i]->isAutomatable());
    }

    EXPECT_NE (plugin->getBypassParameter(), nullptr) << "the host gets a bypass of its own";

    ASSERT_EQ (plugin->getNumPrograms(), 8);
    const juce::StringArray names { "Open Fern", "Lifeline", "Heart Line", "Fate Line",
                                    "Tea Leaves", "Crystal Ball", "Fortune Teller", "Third Eye" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]);

    // The host asks for the latency before the plug-in prepares, so it learns
    // the figure from the plug-in's announcement afterwards. Preparing again,
    // it reads the figure the plug-in now holds: both agree only if the
    // announcement came through.
    plugin->prepareToPlay (48000.0, 512);
    settle(); // the plug-in announces its latency through the host's restart call
    const auto announced = plugin->getLatencySamples();
    plugin->releaseResources();
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (announced, plugin->getLatencySamples());
    EXPECT_GT (announced, 0);
    plugin->releaseResources();
}

TEST (Vst3Host, OnlyMatchingMonoOrStereoLayoutsAreAccepted)
{
    HostedPlugin host;
    auto plugin = host.create();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    const std::vector<std::tuple<Set, Set, bool>> cases {
        { Set::mono(), Set::mono(), true },     { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },  { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> "
                                                                         << out.getDescription();
    }
}

TEST (Vst3Host, AudioComesOutFiniteAndBypassGivesTheDryInput)
{
    HostedPlugin host;
    auto plugin = host.create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    auto processed = pluckedTone (2, 512, 48000.0);
    for (int block = 0; block < 10; ++block)
    {
        processed = pluckedTone (2, 512, 48000.0, (unsigned) block);
        plugin->processBlock (processed, midi);
        ASSERT_TRUE (allFinite (processed));
    }
    EXPECT_GT (processed.getMagnitude (0, 512), 0.01f);

    parameterNamed (*plugin, "Bypass")->setValueNotifyingHost (1.0f);

    // The crossfade to the dry input takes 10 ms; after it, the input comes out untouched.
    for (int block = 0; block < 4; ++block)
    {
        auto warmUp = pluckedTone (2, 512, 48000.0, 50u + (unsigned) block);
        plugin->processBlock (warmUp, midi);
    }

    const auto input = pluckedTone (2, 512, 48000.0, 99);
    auto output = input;
    plugin->processBlock (output, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "sample " << i;

    plugin->releaseResources();
}

TEST (Vst3Host, ProgramFiveSetsItsValuesAndLeavesBypassAlone)
{
    HostedPlugin host;
    auto plugin = host.create();
    ASSERT_NE (plugin, nullptr);

    parameterNamed (*plugin, "Bypass")->setValueNotifyingHost (1.0f);
    settle();
    plugin->setCurrentProgram (5);
    settle();

    EXPECT_EQ (plugin->getCurrentProgram(), 5);

    // What the plug-in now holds, as it would save it with the project.
    const auto state = pluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("presetName"), "Crystal Ball");
    EXPECT_FALSE (state->getBoolAttribute ("presetIsUser"));

    const std::map<juce::String, double> expected { { "gain", 7.0 }, { "volume", 4.6 }, { "bass", 1.0 },
                                                    { "treble", 0.0 }, { "bypass", 1.0 } };
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        EXPECT_NEAR (param->getDoubleAttribute ("value"), expected.at (param->getStringAttribute ("id")), 1e-6)
            << param->getStringAttribute ("id");
}

TEST (Vst3Host, AStateFromOneInstanceRestoresParametersAndTheUserPresetInAnother)
{
    // The user preset named in the state must exist as a file to stay a user preset.
    const auto presetFile = userPresetFile ("My Tone");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFile.replaceWithText (R"(<FERN_WARDEN_PRESET version="1" gain="3.5" volume="6.0" punch="1" dark="0"/>)"));

    HostedPlugin host;
    auto first = host.create();
    auto second = host.create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Turn the first instance's knobs as a host does, then make "My Tone" its
    // current user preset through a restore of its own state naming it.
    parameterNamed (*first, "Gain")->setValueNotifyingHost (0.35f);
    parameterNamed (*first, "Volume")->setValueNotifyingHost (0.725f);
    parameterNamed (*first, "Treble")->setValueNotifyingHost (1.0f);
    loadUserPresetState (*first, "My Tone");
    settle();

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();

    EXPECT_EQ (valueText (*second, "Gain"), "3.50");
    EXPECT_EQ (valueText (*second, "Volume"), "7.25");
    EXPECT_EQ (valueText (*second, "Treble"), "Dark");

    const auto state = pluginStateXml (*second);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("presetName"), "My Tone");
    EXPECT_TRUE (state->getBoolAttribute ("presetIsUser"));

    presetFile.deleteFile();
}
