// Behind a length that fits, the VST3 client's envelope holds private data:
// the small tree in which the client keeps its bypass. A project's copy can
// hold anything there. Only what the client writes may set its bypass;
// anything else is skipped, quickly and without growing the host, and the
// plug-in's own block before it is restored all the same.

#include "Vst3EnvelopeFixture.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace hosting;
using namespace hosting::envelope;

namespace
{
using Vst3PrivateData = Vst3Envelope;

// Private data written byte by byte, for the trees the framework's writer
// cannot or would not make.
class Bytes
{
public:
    Bytes& text (const char* text) { return raw (text, std::strlen (text) + 1); }

    Bytes& raw (std::initializer_list<juce::uint8> bytes) { return raw (std::data (bytes), bytes.size()); }

    Bytes& raw (const void* bytes, size_t size)
    {
        const auto* first = static_cast<const juce::uint8*> (bytes);
        data.insert (data.end(), first, first + size);
        return *this;
    }

    Bytes& repeat (const Bytes& piece, int times)
    {
        for (int i = 0; i < times; ++i)
            raw (piece.data.data(), piece.data.size());
        return *this;
    }

    operator juce::MemoryBlock() const { return { data.data(), data.size() }; }

private:
    std::vector<juce::uint8> data; // grows by doubling: hundreds of thousands of small appends stay cheap
};

// Counts are written as a byte count, then the count's bytes, least first.
constexpr std::initializer_list<juce::uint8> countOf1 { 1, 1 }, countOf0 { 0 },
    countOfMaxInt { 4, 0xff, 0xff, 0xff, 0x7f };
constexpr juce::uint8 boolTrue = 2, arrayMarker = 7;

// Trees nested one inside the next, each of type "a" with no properties and
// one child, the last with none.
juce::MemoryBlock nested (int levels)
{
    Bytes tree;
    tree.text (identifier).raw (countOf0).raw (countOf1);
    tree.repeat (Bytes().text ("a").raw (countOf0).raw (countOf1), levels - 2);
    tree.text ("a").raw (countOf0).raw (countOf0);
    return tree;
}

juce::ValueTree withChild (juce::ValueTree tree)
{
    tree.appendChild (juce::ValueTree ("a"), nullptr);
    return tree;
}

juce::MemoryBlock joined (juce::MemoryBlock first, const juce::MemoryBlock& second)
{
    first.append (second.getData(), second.getSize());
    return first;
}

struct Crafted
{
    std::string what;
    juce::MemoryBlock privateData;
};

std::vector<Crafted> craftedPrivateData()
{
    const auto writtenBypassOn = writtenPrivateData (true);
    const auto writtenInt = writtenPrivateData (1);

    return {
        { "100,000 nested trees", nested (100'000) },
        { "300,000 nested trees", nested (300'000) },
        { "\"Bypass\" an array of 2^31-1 elements",
          Bytes()
              .text (identifier)
              .raw (countOf1)
              .text ("Bypass")
              .raw ({ 1, 6, arrayMarker })
              .raw (countOfMaxInt)
              .raw (countOf0) },
        { "2^31-1 properties",
          Bytes().text (identifier).raw (countOfMaxInt).text ("Bypass").raw ({ 1, 1, boolTrue }).raw (countOf0) },
        { "2^31-1 children",
          Bytes().text (identifier).raw (countOf1).text ("Bypass").raw ({ 1, 1, boolTrue }).raw (countOfMaxInt) },
        { "an empty tree", written (juce::ValueTree (identifier)) },
        { "a tree with no type", written (juce::ValueTree()) },
        { "a tree of another type", written (juce::ValueTree ("Private").setProperty ("Bypass", true, nullptr)) },
        { "\"Bypass\" undefined", written (privateTree ({})) },
        { "\"Bypass\" a string", written (privateTree ("true")) },
        { "\"Bypass\" a double", written (privateTree (1.0)) },
        { "\"Bypass\" a 64-bit int", written (privateTree (juce::int64 { 1 })) },
        { "\"Bypass\" an array of one", written (privateTree (juce::Array<juce::var> { true })) },
        { "two properties", written (privateTree (true).setProperty ("Other", true, nullptr)) },
        { "one child", written (withChild (privateTree (true))) },
        { "trailing bytes", joined (writtenBypassOn, Bytes().raw (countOf0)) },
        { "cut before its count of children",
          juce::MemoryBlock (writtenBypassOn.getData(), writtenBypassOn.getSize() - 1) },
        { "an int with a byte after it", joined (writtenInt, Bytes().raw (countOf0)) },
        { "an int cut short", juce::MemoryBlock (writtenInt.getData(), writtenInt.getSize() - 2) },
    };
}

TEST_F (Vst3PrivateData, AnythingButTheClientsOwnTreeIsSkippedAndThePluginsBlockStillRestores)
{
    const auto crafted = craftedPrivateData();
    Watchdog watchdog;
    double slowest = 0.0;
    long long mostGrowth = 0;

    // From either bypass, so that a reader that set it either way would show.
    for (const bool startBypass : { false, true })
    {
        target->getBypassParameter()->setValueNotifyingHost (startBypass ? 1.0f : 0.0f);
        const auto start = settledState (*target);
        const auto startBlock = hostStateOf (*target);

        const auto state = sourceState ({ { "Gain", 0.7f }, { "Treble", 1.0f } }, ! startBypass);
        ASSERT_FALSE (start.samePluginState (state));

        // What the target must hold after each load: the plug-in's block as it
        // was loaded, and the client's bypass as it was.
        auto expected = state;
        expected.clientBypass = start.clientBypass;
        expected.component = withPrivateData (state.component, writtenPrivateData (startBypass));

        // Every host block is made before any is loaded, so that only the load
        // itself is measured.
        std::vector<juce::MemoryBlock> hostBlocks;
        for (const auto& c : crafted)
            hostBlocks.push_back (withComponentBlock (startBlock, withPrivateData (state.component, c.privateData)));

        for (size_t i = 0; i < crafted.size(); ++i)
        {
            const auto what = crafted[i].what + (startBypass ? ", bypass on" : ", bypass off");
            SCOPED_TRACE (what);

            const auto measure = watchdog.run (what, [&] { restoreHostState (*target, hostBlocks[i]); });
            EXPECT_LT (measure.residentGrowthBytes, watchdog.growthLimitBytes());
            slowest = std::max (slowest, measure.seconds);
            mostGrowth = std::max (mostGrowth, measure.peakGrowthBytes);

            EXPECT_EQ (HostedState::of (*target), expected);

            restoreHostState (*target, startBlock);
            ASSERT_EQ (HostedState::of (*target), start);
        }
    }

    RecordProperty ("slowestLoadMilliseconds", static_cast<int> (slowest * 1000.0));
    RecordProperty ("mostResidentGrowthKilobytes", static_cast<int> (mostGrowth >> 10));
}

TEST_F (Vst3PrivateData, ABypassKeptAsAnIntIsRead)
{
    // A bypass kept as an int is read too: any value but zero is on.
    for (const auto& [value, bypassed] : { std::pair { 0, false }, std::pair { 1, true }, std::pair { -1, true },
                                           std::pair { 7, true } })
    {
        SCOPED_TRACE (value);
        resetTarget();
        target->getBypassParameter()->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
        const auto start = settledState (*target);

        const auto state = sourceState ({ { "Volume", 0.4f } }, ! bypassed);
        ASSERT_FALSE (start.samePluginState (state));
        loadComponentBlock (*target, withPrivateData (state.component, writtenPrivateData (value)));

        // The client saves it again as the bool it writes.
        auto expected = state;
        expected.clientBypass = bypassed ? 1.0f : 0.0f;
        expected.component = withPrivateData (state.component, writtenPrivateData (bypassed));
        EXPECT_EQ (HostedState::of (*target), expected);
    }
}
} // namespace
