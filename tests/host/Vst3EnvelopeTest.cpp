// The framework's VST3 client saves the plug-in's block followed by an
// envelope of its own: [int64 0][private data, P bytes][int64 P]
// ["JUCEPrivateData"]. A project's copy of it can arrive damaged; loading it
// through the bundle must never crash the host, and a length that cannot be
// right must leave the instance exactly as it was.

#include "TempHome.h"
#include "Vst3EnvelopeFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hosting;
using namespace hosting::envelope;

namespace
{
juce::String hex (juce::uint64 value) { return "0x" + juce::String::toHexString ((juce::int64) value); }

TEST_F (Vst3Envelope, ValidBlocksRestoreExactlyTheStateTheyWereSavedFrom)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, float>> values;
        bool clientBypass;
    };
    const Case cases[] {
        { "a fresh instance", {}, false },
        { "knobs turned and voicings switched", { { "Gain", 0.9f }, { "Volume", 0.25f }, { "Treble", 1.0f } }, false },
        { "the plug-in's own bypass on", { { "Gain", 0.05f }, { "Bypass", 1.0f } }, false },
        { "the client's bypass on", { { "Volume", 0.75f }, { "Bass", 1.0f } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = sourceState (c.values, c.clientBypass);
        ASSERT_GT (privateDataLength (state.component), 0u) << "the client keeps its bypass in the envelope";
        expectLoadsExactly (state);
    }
}

TEST_F (Vst3Envelope, EveryProgramAndAUserPresetRestoreWithTheClientsBypass)
{
    TempHome home;
    const auto presetFile = userPresetFile ("Porch Light");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFile.replaceWithText (
        R"(<FERN_WARDEN_PRESET version="1" gain="2.5" volume="6.5" punch="0" dark="1"/>)"));

    // Each state, saved with the client's bypass one way and then the other.
    const auto loadsExactly = [this] (const char* what)
    {
        for (const bool clientBypass : { false, true })
        {
            SCOPED_TRACE (juce::String (what) + (clientBypass ? ", client's bypass on" : ", client's bypass off"));
            source->getBypassParameter()->setValueNotifyingHost (clientBypass ? 1.0f : 0.0f);
            expectLoadsExactly (settledState (*source));
        }
    };

    for (int program = 0; program < source->getNumPrograms(); ++program)
    {
        restoreHostState (*source, sourceStart);
        source->setCurrentProgram (program);
        ASSERT_EQ (pluginStateXml (*source)->getStringAttribute ("presetName"), source->getProgramName (program));
        loadsExactly (source->getProgramName (program).toRawUTF8());
    }

    loadUserPresetState (*source, "Porch Light");
    ASSERT_TRUE (pluginStateXml (*source)->getBoolAttribute ("presetIsUser"));
    loadsExactly ("a user preset");
}

TEST_F (Vst3Envelope, APrivateDataLengthThatDoesNotFitRefusesTheWholeBlock)
{
    const auto state = sourceState ({ { "Gain", 0.8f }, { "Treble", 1.0f } }, true);
    const auto& block = state.component;
    const auto size = (juce::uint64) block.getSize();
    const auto length = privateDataLength (block);

    // The layout these cases rely on: private data, and the zero before it.
    ASSERT_GT (length, 0u);
    ASSERT_GE (size, length + 2 * int64Bytes + identifierBytes);
    const auto zeroAt = (size_t) (size - identifierBytes - int64Bytes - length - int64Bytes);
    ASSERT_EQ (juce::readUnaligned<juce::uint64> (block.begin() + zeroAt), 0u);

    // Zero, when private data is there; then every length that leaves no room
    // for the private data and the zero before it, to beyond the whole block;
    // then lengths that wrap the client's sums or its conversion to int.
    constexpr auto max = std::numeric_limits<juce::uint64>::max();
    const auto largestFitting = size - identifierBytes - 2 * int64Bytes;
    std::vector<juce::uint64> lengths { 0 };
    for (auto l = largestFitting + 1; l <= size + 64; ++l)
        lengths.push_back (l);
    for (auto l : { 0x7fffffffull, 0x80000000ull, 0xffffffffull, 0x100000000ull, 0x100000000ull + length,
                    0x8000000000000000ull, max, max - 7, max - identifierBytes, max - length, max - size + 1 })
        lengths.push_back (l);

    resetTarget();
    ASSERT_FALSE (HostedState::of (*target).samePluginState (state));
    ASSERT_NE (HostedState::of (*target).clientBypass, state.clientBypass);

    for (auto l : lengths)
    {
        loadComponentBlock (*target, withPrivateDataLength (block, l));

        if (HostedState::of (*target) != startState)
        {
            ADD_FAILURE() << "length " << hex (l) << " in a block of " << size << " bytes changed the state";
            resetTarget();
        }
    }

    // The block itself still loads into the same instance.
    loadComponentBlock (*target, block);
    EXPECT_EQ (HostedState::of (*target), state);
}

TEST_F (Vst3Envelope, ABlockCutInsideItsEnvelopeRestoresAllOrNothing)
{
    const auto state = sourceState ({ { "Volume", 0.9f }, { "Bass", 1.0f }, { "Treble", 1.0f } }, true);
    const auto& block = state.component;
    const auto envelopeStart = privateDataStart (block) - int64Bytes;

    resetTarget();
    ASSERT_FALSE (startState.samePluginState (state));
    ASSERT_NE (startState.clientBypass, state.clientBypass);

    // Cut short, the block shows the client no envelope and goes to the
    // plug-in whole; the plug-in's own block is intact, so it may take it. The
    // client's bypass lives in the envelope and cannot follow. One cut ends on
    // the name that opens the private data, which the client takes for its
    // identifier; the length it then reads is the zero before that name, which
    // would hand the plug-in its block without its last eight bytes, and the
    // block must be refused.
    int restored = 0;
    int readAsEnvelope = 0;
    for (auto cut = envelopeStart; cut < block.getSize(); ++cut)
    {
        const juce::MemoryBlock shortened (block.getData(), cut);
        loadComponentBlock (*target, shortened);
        const auto after = HostedState::of (*target);

        if (Reading::of (shortened).kind != Reading::Kind::noEnvelope)
        {
            ++readAsEnvelope;
            EXPECT_EQ (after, startState) << "cut at " << cut << " of " << block.getSize()
                                          << " is read as an envelope and must be refused";
        }

        EXPECT_TRUE (after.samePluginState (startState) || after.samePluginState (state))
            << "cut at " << cut << " of " << block.getSize() << " restored some of the state but not all of it";
        EXPECT_EQ (after.clientBypass, startState.clientBypass) << "cut at " << cut;

        if (after != startState)
        {
            ++restored;
            resetTarget();
        }
    }

    EXPECT_EQ (readAsEnvelope, 1);
    RecordProperty ("cutsThatRestoredTheBlock", restored);
}
} // namespace
