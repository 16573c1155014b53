#include "HostedState.h"
#include "PresetTestSupport.h"
#include "TempHome.h"

#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Thousands of damaged state blocks and preset files, made deterministically
// from valid ones: whatever arrives, nothing crashes, every parameter stays
// finite and inside its range, and no saved file is touched.
namespace
{
    constexpr std::uint32_t seed = 0x46574d54; // fixed, so a failure can be replayed
    constexpr int stateCases = 6000;
    constexpr int fileCases = 4000;
    constexpr int hostBlockCases = 3000;

    const std::vector<juce::String>& hostileTexts()
    {
        static const std::vector<juce::String> texts {
            "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-1e999", "1e-400", "3.4e38", "1e39",
            "", " ", "abc", "0x10", "1,5", "5.0.0", "+", "-", ".", "99999999999999999999999999",
            "true", "../../x", "..\\..\\x", "/etc/passwd", "~", "~root", "Open Fern", "LIFELINE",
            juce::String::repeatedString ("A", 5000), juce::String::fromUTF8 ("\xe2\x80\xae\xef\xbf\xbf"),
            "<", "&amp;", "\"", "'", "\t\n", "-0", "1e308", "4.9e-324",
        };
        return texts;
    }

    const char* const fragments[] {
        "<", ">", "\"", "'", "&", ";", "/", "/>", "</", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x>",
        "<PARAM id=\"gain\" value=\"nan\"/>", "<X id=\"volume\" value=\"inf\"/>", " presetIsUser=\"1\"",
        " presetName=\"Saved\"", "&a;", "&<b>;", "=", "\0",
    };

    class Mutator
    {
    public:
        explicit Mutator (std::uint32_t s) : random (s) {}

        int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

        // Damages the bytes from offset on; the first offset bytes (a block's
        // header) are left for the caller to keep or break.
        juce::MemoryBlock damage (const juce::MemoryBlock& original, size_t offset)
        {
            juce::MemoryBlock block (original);
            const auto span = [&] { return static_cast<int> (block.getSize() - std::min (offset, block.getSize())); };
            const auto at = [&] { return offset + static_cast<size_t> (below (span() + 1)); };

            switch (below (5))
            {
                case 0: // flip a few bits
                    for (int i = below (4) + 1; i > 0 && span() > 0; --i)
                    {
                        const auto position = std::min (at(), block.getSize() - 1);
                        block[position] = static_cast<char> (block[position] ^ (1 << below (8)));
                    }
                    break;

                case 1: // cut short
                    block.setSize (at());
                    break;

                case 2: // random bytes inserted
                {
                    char bytes[16];
                    const int count = below (16) + 1;
                    for (int i = 0; i < count; ++i)
                        bytes[i] = static_cast<char> (below (256));
                    block.insert (bytes, static_cast<size_t> (count), at());
                    break;
                }

                case 3: // a piece of markup inserted
                {
                    const juce::String fragment = fragments[below (static_cast<int> (std::size (fragments)))];
                    const auto bytes = juce::jmax<size_t> (1, fragment.getNumBytesAsUTF8());
                    block.insert (fragment.isEmpty() ? "\0" : fragment.toRawUTF8(), bytes, at());
                    break;
                }

                default: // a stretch removed or repeated
                {
                    const auto start = at();
                    const auto length = std::min (static_cast<size_t> (below (24) + 1), block.getSize() - start);
                    if (below (2) == 0)
                        block.removeSection (start, length);
                    else
                        block.insert (juce::MemoryBlock (block.begin() + start, length).getData(), length, start);
                    break;
                }
            }

            return block;
        }

        // One attribute anywhere in the document given a hostile value.
        void poison (juce::XmlElement& root)
        {
            std::vector<juce::XmlElement*> elements { &root };
            for (auto* child : root.getChildIterator())
                elements.push_back (child);

            auto* element = elements[static_cast<size_t> (below (static_cast<int> (elements.size())))];
            const auto& texts = hostileTexts();
            const auto& text = texts[static_cast<size_t> (below (static_cast<int> (texts.size())))];

            if (element->getNumAttributes() == 0 || below (6) == 0)
                element->setAttribute (below (2) == 0 ? "value" : "id", text);
            else
                element->setAttribute (element->getAttributeName (below (element->getNumAttributes())), text);
        }

    private:
        std::mt19937 random;
    };

    juce::MemoryBlock stateOf (FernWardenProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (FernWardenProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    bool knobValue (float v) { return std::isfinite (v) && v >= 0.0f && v <= 10.0f; }

    ::testing::AssertionResult parametersAreSound (FernWardenProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const auto value = parameter->getValue();
            if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
                return ::testing::AssertionFailure() << parameter->getName (32) << " holds " << value;
        }

        for (const auto* id : { "gain", "volume" })
            if (! knobValue (p.apvts.getRawParameterValue (id)->load()))
                return ::testing::AssertionFailure() << id << " holds " << p.apvts.getRawParameterValue (id)->load();

        for (const auto* id : { "bass", "treble", "bypass" })
        {
            const auto v = p.apvts.getRawParameterValue (id)->load();
            if (! (v == 0.0f || v == 1.0f))
                return ::testing::AssertionFailure() << id << " holds " << v;
        }

        const auto& current = p.presetManager.current;
        if (! knobValue (current.gain) || ! knobValue (current.volume))
            return ::testing::AssertionFailure() << "current preset holds " << current.gain << ", " << current.volume;

        return ::testing::AssertionSuccess();
    }

    void fillPresetFolder()
    {
        PresetManager::writeFile (PresetManager::userFolder().getChildFile ("Saved.fwsp"), { "Saved", 3.3f, 7.7f, true, false });
        PresetManager::writeFile (PresetManager::userFolder().getChildFile ("Other.fwsp"), { "Other", 0.0f, 10.0f, false, true });
        PresetManager::userFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    }
} // namespace

TEST (StateMutation, damagedStateBlocksNeverLeaveAParameterOutOfRange)
{
    TempHome home;
    fillPresetFolder();
    const auto savedFiles = presettest::snapshot (home.path());

    // Valid blocks in several conditions: factory presets, user presets with
    // and without their file, turned knobs, bypass on.
    std::vector<juce::MemoryBlock> bases;
    {
        FernWardenProcessor source;
        for (int program = 0; program < 8; ++program)
        {
            source.setCurrentProgram (program);
            bases.push_back (stateOf (source));
        }

        source.presetManager.loadUser ("Saved");
        bases.push_back (stateOf (source));
        source.apvts.getParameter ("gain")->setValueNotifyingHost (0.123f);
        source.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
        bases.push_back (stateOf (source));
        source.presetManager.setLoaded (source.presetManager.capture ("Gone"), true);
        bases.push_back (stateOf (source));
    }

    FernWardenProcessor p;
    FernWardenProcessor mirror;
    int calls = 0;
    p.presetManager.onChange = [&] { ++calls; };
    Mutator mutator (seed);
    int accepted = 0;

    for (int i = 0; i < stateCases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        juce::MemoryBlock block;

        if (mutator.below (3) == 0)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (base.getData(), static_cast<int> (base.getSize()));
            ASSERT_NE (xml, nullptr);
            for (int n = mutator.below (3) + 1; n > 0; --n)
                mutator.poison (*xml);
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        }
        else
        {
            // Damage only the text, or the header too; then make the length
            // field agree with the damaged text, or leave it as it was.
            block = mutator.damage (base, mutator.below (8) == 0 ? 0 : 8);
            if (block.getSize() > 9 && mutator.below (2) == 0)
            {
                const auto length = static_cast<juce::uint32> (block.getSize() - 9);
                block.copyFrom (&length, 4, 4);
            }
        }

        const auto before = stateOf (p);
        calls = 0;
        restore (p, block);

        ASSERT_LE (calls, 1) << "case " << i;
        if (calls == 0)
            ASSERT_EQ (stateOf (p), before) << "case " << i << ": an ignored block changed the state";
        else
            ++accepted;

        ASSERT_TRUE (parametersAreSound (p)) << "case " << i;
        ASSERT_EQ (p.apvts.state.getProperty ("presetName").toString(), p.presetManager.current.name) << "case " << i;
        ASSERT_EQ (static_cast<bool> (p.apvts.state.getProperty ("presetIsUser")), p.presetManager.currentIsUser) << "case " << i;

        // Whatever was accepted saves as a block that restores the same values.
        const auto saved = stateOf (p);
        restore (mirror, saved);
        for (const auto* id : { "gain", "volume", "bass", "treble", "bypass" })
            ASSERT_EQ (mirror.apvts.getRawParameterValue (id)->load(), p.apvts.getRawParameterValue (id)->load()) << "case " << i << " " << id;
    }

    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT (accepted, stateCases / 10);
    EXPECT_LT (accepted, stateCases);
    EXPECT_EQ (presettest::snapshot (home.path()), savedFiles);
    p.presetManager.onChange = nullptr;
}

TEST (StateMutation, damagedPresetFilesAreRefusedOrReadWithinRange)
{
    TempHome home;
    fillPresetFolder();
    const auto savedFiles = presettest::snapshot (home.path());
    const auto mutant = PresetManager::userFolder().getChildFile ("Mutant.fwsp");

    std::vector<juce::MemoryBlock> bases;
    for (const auto& preset : PresetManager::factory())
    {
        ASSERT_TRUE (PresetManager::writeFile (mutant, preset));
        juce::MemoryBlock content;
        mutant.loadFileAsData (content);
        bases.push_back (content);
    }

    FernWardenProcessor p;
    Mutator mutator (seed + 1);
    int read = 0;

    for (int i = 0; i < fileCases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        juce::MemoryBlock content;

        if (mutator.below (3) == 0)
        {
            auto xml = juce::parseXML (base.toString());
            ASSERT_NE (xml, nullptr);
            for (int n = mutator.below (3) + 1; n > 0; --n)
                mutator.poison (*xml);
            const auto text = xml->toString();
            content.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        else
        {
            content = mutator.damage (base, 0);
        }

        ASSERT_TRUE (mutant.replaceWithData (content.getData(), content.getSize()));

        const PresetManager::Preset sentinel { "sentinel", 1.25f, 8.75f, true, false };
        auto record = sentinel;

        if (PresetManager::readFile (mutant, record))
        {
            ++read;
            ASSERT_EQ (record.name, "Mutant") << "case " << i;
            ASSERT_TRUE (knobValue (record.gain)) << "case " << i << ": " << record.gain;
            ASSERT_TRUE (knobValue (record.volume)) << "case " << i << ": " << record.volume;
        }
        else
        {
            ASSERT_EQ (record.name, sentinel.name) << "case " << i;
            ASSERT_EQ (record.gain, sentinel.gain) << "case " << i;
            ASSERT_EQ (record.volume, sentinel.volume) << "case " << i;
            ASSERT_EQ (record.punch, sentinel.punch) << "case " << i;
            ASSERT_EQ (record.dark, sentinel.dark) << "case " << i;
        }

        p.presetManager.loadUser ("Mutant");
        ASSERT_TRUE (parametersAreSound (p)) << "case " << i;
    }

    EXPECT_GT (read, fileCases / 10);
    EXPECT_LT (read, fileCases);

    mutant.deleteFile();
    EXPECT_EQ (presettest::snapshot (home.path()), savedFiles);
}

// The component stream as the host keeps it in a project: the plug-in's block
// and the framework client's envelope after it ([int64 0][private data]
// [its length][identifier]), damaged anywhere or in the envelope alone, and
// loaded through the built bundle.
TEST (StateMutation, damagedHostBlocksLoadThroughTheBundleWithoutHarm)
{
    TempHome home;
    fillPresetFolder();

    hosting::HostedPlugin host;
    auto source = host.create();
    auto plugin = host.create();
    auto mirror = host.create();
    ASSERT_TRUE (source != nullptr && plugin != nullptr && mirror != nullptr);

    const auto set = [&] (const char* name, float v) { hosting::parameterNamed (*source, name)->setValueNotifyingHost (v); };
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

    Mutator mutator (seed + 2);
    int refused = 0;
    int restored = 0;

    for (int i = 0; i < hostBlockCases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        const bool envelopeOnly = mutator.below (2) == 0;
        const auto block = mutator.damage (base.block, envelopeOnly ? base.envelopeStart : 0);

        const auto before = hosting::HostedState::of (*plugin);
        hosting::loadComponentBlock (*plugin, block);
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
        hosting::loadComponentBlock (*mirror, after.component);
        ASSERT_EQ (hosting::HostedState::of (*mirror), after) << "case " << i;
    }

    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT (refused, 0);
    EXPECT_GT (restored, 0);
    RecordProperty ("envelopeDamageRefused", refused);
    RecordProperty ("envelopeDamageRestored", restored);
}
