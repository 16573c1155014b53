// The framework's VST3 client saves the plug-in's block followed by an
// envelope of its own: [int64 0][private data, P bytes][int64 P]
// ["JUCEPrivateData"]. A project's copy of it can arrive damaged; loading it
// through the bundle must never crash the host, and a length that cannot be
// right must leave the instance exactly as it was.

#include "HostedState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace hosting;

namespace
{
constexpr size_t identifierBytes = 15; // "JUCEPrivateData", written without its terminator
constexpr size_t int64Bytes = sizeof (juce::uint64);

size_t lengthOffset (const juce::MemoryBlock& block) { return block.getSize() - identifierBytes - int64Bytes; }

juce::uint64 privateDataLength (const juce::MemoryBlock& block)
{
    juce::uint64 length;
    std::memcpy (&length, block.begin() + lengthOffset (block), int64Bytes);
    return juce::ByteOrder::swapIfBigEndian (length);
}

juce::MemoryBlock withPrivateDataLength (juce::MemoryBlock block, juce::uint64 length)
{
    length = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&length, (int) lengthOffset (block), int64Bytes);
    return block;
}

juce::String hex (juce::uint64 value) { return "0x" + juce::String::toHexString ((juce::int64) value); }

void setValue (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    auto* parameter = parameterNamed (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (value);
}

// The host keeps the values it set; the plug-in keeps them in its own units.
// One save and load makes the host's values the plug-in's, as after loading
// any project, so that states can be compared exactly.
HostedState settledState (juce::AudioPluginInstance& plugin)
{
    restoreHostState (plugin, hostStateOf (plugin));
    return HostedState::of (plugin);
}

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

    // The source in one condition; its component stream is the block to load.
    HostedState sourceState (std::initializer_list<std::pair<const char*, float>> values, bool clientBypass)
    {
        restoreHostState (*source, sourceStart);
        for (const auto& [name, value] : values)
            setValue (*source, name, value);
        source->getBypassParameter()->setValueNotifyingHost (clientBypass ? 1.0f : 0.0f);
        return settledState (*source);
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
        const auto& block = state.component;
        ASSERT_GT (privateDataLength (block), 0u) << "the client keeps its bypass in the envelope";

        resetTarget();
        ASSERT_FALSE (HostedState::of (*target).samePluginState (state)) << "the load could not be seen";
        loadComponentBlock (*target, block);
        EXPECT_EQ (HostedState::of (*target), state);
    }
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
    const auto envelopeStart = lengthOffset (block) - (size_t) privateDataLength (block) - int64Bytes;

    resetTarget();
    ASSERT_FALSE (startState.samePluginState (state));
    ASSERT_NE (startState.clientBypass, state.clientBypass);

    // Cut short, the block shows the client no envelope and goes to the
    // plug-in whole; the plug-in's own block is intact, so it may take it. The
    // client's bypass lives in the envelope and cannot follow. One cut ends on
    // the name that opens the private data, which the client takes for its
    // identifier; the length it then reads is the zero before that name, and
    // the block is refused.
    int restored = 0;
    for (auto cut = envelopeStart; cut < block.getSize(); ++cut)
    {
        loadComponentBlock (*target, juce::MemoryBlock (block.getData(), cut));
        const auto after = HostedState::of (*target);

        EXPECT_TRUE (after.samePluginState (startState) || after.samePluginState (state))
            << "cut at " << cut << " of " << block.getSize() << " restored some of the state but not all of it";
        EXPECT_TRUE (after.clientBypass == startState.clientBypass || after.clientBypass == state.clientBypass)
            << "cut at " << cut;

        if (after != startState)
        {
            ++restored;
            resetTarget();
        }
    }

    RecordProperty ("cutsThatRestoredTheBlock", restored);
}
} // namespace
