/*
 * Checks how the processor saves and restores its state block and how that block relates to
 * programs and presets. Each test builds processors inside a temporary home, turns parameters
 * through the same normalised path a host uses, and compares saved blocks byte for byte. Some
 * blocks come from stored fixtures and others are assembled from hand-written XML. Restoring must
 * re-derive the current preset from the root's name and user flag while keeping the restored
 * parameter values. It must also leave the state untouched, without calling onChange, when a block
 * is not this plug-in's. Hostile values must end up clamped into range.
 */
#include "PresetTestSupport.h"
#include "SavedState.h"
#include "TempHome.h"

#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using presettest::presetText;
using presettest::putUserFile;

namespace
{
    // Each test gets its own home and processor.
    class PluginState : public ::testing::Test
    {
    protected:
        // Declared before processor, so it is constructed first and destroyed last, and the
        // processor's whole life falls inside it.
        TempHome home;
        FernWardenProcessor processor;
    };

    // Reads the value in the parameter's own range, not the normalised 0 to 1 value.
    float raw (FernWardenProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

    void setRaw (FernWardenProcessor& p, const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        // The value is mapped into 0 to 1 first, so a gain of 7.37 is given as its normalised
        // position, and the change goes through the same notification path as a host edit.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::MemoryBlock stateOf (FernWardenProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Wraps XML text in the binary block format the processor reads, so a test can write the
    // document as plain text.
    juce::MemoryBlock blockFor (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML (xmlText);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // A state as the parameter tree writes it, with the root's extra attributes.
    juce::String stateText (const juce::String& rootAttributes, float gain = 6.5f, float volume = 3.25f,
                            float bass = 1.0f, float treble = 0.0f, float bypass = 1.0f)
    {
        // The defaults 6.5, 3.25, 1, 0 and 1 are the restored values that the derivation test
        // expects to find in the parameters whatever preset rule applies.
        return "<FernWarden " + rootAttributes + ">"
             + "<PARAM id=\"gain\" value=\"" + juce::String (gain) + "\"/>"
             + "<PARAM id=\"volume\" value=\"" + juce::String (volume) + "\"/>"
             + "<PARAM id=\"bass\" value=\"" + juce::String (bass) + "\"/>"
             + "<PARAM id=\"treble\" value=\"" + juce::String (treble) + "\"/>"
             + "<PARAM id=\"bypass\" value=\"" + juce::String (bypass) + "\"/>"
             + "</FernWarden>";
    }

    void restore (FernWardenProcessor& p, const juce::MemoryBlock& block)
    {
        // The block's size is narrowed to int because setStateInformation takes an int length.
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
} // namespace

// Programs are exactly the eight factory presets in table order; user presets never appear among
// them.
TEST_F (PluginState, theProgramsAreTheEightFactoryPresets)
{
    EXPECT_EQ (processor.getNumPrograms(), 8);

    const char* names[] { "Open Fern", "Lifeline", "Heart Line", "Fate Line", "Tea Leaves", "Crystal Ball", "Fortune Teller", "Third Eye" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);

    // Any index outside 0 to 7, including the int extremes, yields an empty name rather than
    // failing.
    for (const int outside : { -1, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_EQ (processor.getProgramName (outside), "") << outside;

    // Renaming a program is ignored: the factory name still comes back.
    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), "Heart Line");
}

// Selecting a program applies that factory preset's gain, volume and switches but leaves bypass as
// the host set it.
TEST_F (PluginState, selectingAProgramLoadsThatFactoryPresetAndLeavesBypass)
{
    setRaw (processor, "bypass", 1.0f);
    processor.setCurrentProgram (5);

    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (raw (processor, "gain"), 7.0f);
    EXPECT_FLOAT_EQ (raw (processor, "volume"), 4.6f);
    EXPECT_EQ (processor.apvts.getParameter ("bass")->getCurrentValueAsText(), "Punch");
    EXPECT_EQ (processor.apvts.getParameter ("treble")->getCurrentValueAsText(), "Bright");
    EXPECT_EQ (raw (processor, "bypass"), 1.0f);

    // Out-of-range indices are ignored: the program and gain stay those of program 5.
    for (const int outside : { 8, -1 })
        processor.setCurrentProgram (outside);

    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (raw (processor, "gain"), 7.0f);
}

// getCurrentProgram matches the current name exactly and only for a factory preset; every other
// case reports 0, which is also the index of the first factory preset.
TEST_F (PluginState, theCurrentProgramIsZeroForAnythingThatIsNotAFactoryPreset)
{
    putUserFile ("Mine.fwsp", presetText ("gain=\"1\""));

    struct Case { const char* name; bool isUser; int program; };
    const Case cases[] {
        { "Fortune Teller", false, 6 },
        { "Fortune Teller", true, 0 },
        { "Mine", true, 0 },
        { "fortune teller", false, 0 },
        { "Unknown", false, 0 },
    };

    for (const auto& c : cases)
    {
        // Only the name and user flag matter here; the other fields are placeholders.
        processor.presetManager.setLoaded ({ c.name, 1.0f, 1.0f, false, false }, c.isUser);
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.name << " " << c.isUser;
    }

    // Loading a real user file also gives program 0.
    processor.presetManager.loadUser ("Mine");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// A program is selected first so the root carries a non-default preset name to check.
TEST_F (PluginState, theBlockIsBinaryXmlOfTheTreeAndTheSameWhenAskedTwice)
{
    processor.setCurrentProgram (1);
    const auto first = stateOf (processor);
    const auto second = stateOf (processor);
    EXPECT_EQ (first, second);

    ASSERT_GT (first.getSize(), 9u);
    // The header is a four-byte magic followed by a four-byte little-endian length of the UTF-8
    // text, excluding its terminating zero. With the 8 header bytes and the zero, the length
    // equals size minus 9: for example, 300 bytes of text give a 309-byte block.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (first.getData()), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (first.getData()) + 4), first.getSize() - 9);
    EXPECT_EQ (first[first.getSize() - 1], 0);

    // The text starts after the 8-byte header and leaves out the trailing zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (first.getData()) + 8, static_cast<int> (first.getSize() - 9));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The document sits on a single line; together with the header checks, this fixes the exact
    // bytes the stored fixture blocks are compared against.
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "FernWarden");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lifeline");
    EXPECT_EQ (xml->getStringAttribute ("presetIsUser"), "0");
    // One child element for each of the five parameters.
    EXPECT_EQ (xml->getNumChildElements(), 5);
}

// Blocks saved by an earlier build, kept so that every later build proves it
// saves the same state as the same bytes, and still loads what it saved. The
// current preset travels in the saved block only, never in the live tree.
TEST_F (PluginState, blocksOfAnEarlierBuildLoadAndSaveAgainByteForByte)
{
    // The stored fixture blocks are read from the folder the build names in FERN_TEST_FIXTURES.
    const juce::File folder (FERN_TEST_FIXTURES "/state");
    // The name holds a two-byte UTF-8 character and markup characters, so saving must escape and
    // encode them, and loading must return the same name.
    const auto userName = juce::String (juce::CharPointer_UTF8 ("Warm \xce\xa9 & <Mine>"));

    const struct
    {
        const char* file;
        std::function<void (FernWardenProcessor&)> make;
        juce::String name;
        bool isUser;
    } cases[] {
        { "new-instance.bin", [] (FernWardenProcessor&) {}, "Open Fern", false },
        { "program-five-turned.bin",
          [] (FernWardenProcessor& p)
          {
              p.setCurrentProgram (5);
              setRaw (p, "gain", 7.37f);
              setRaw (p, "bypass", 1.0f);
          },
          "Crystal Ball", false },
        { "user-preset.bin",
          [&] (FernWardenProcessor& p)
          {
              // Treble is turned after the preset is applied and recorded, so the saved block
              // holds a parameter that differs from the preset.
              PresetManager::Preset preset { userName, 2.25f, 8.5f, true, true };
              p.presetManager.apply (preset);
              p.presetManager.setLoaded (preset, true);
              setRaw (p, "treble", 0.0f);
          },
          userName, true },
    };

    // Each case checks both directions: building the state by hand must produce the stored bytes,
    // and loading the stored bytes and saving again must reproduce them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::MemoryBlock earlier;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (earlier));

        FernWardenProcessor made;
        c.make (made);
        // Any change to what the block holds or how it is laid out breaks this comparison.
        EXPECT_EQ (stateOf (made), earlier);

        FernWardenProcessor loaded;
        restore (loaded, earlier);
        EXPECT_EQ (loaded.presetManager.current.name, c.name);
        EXPECT_EQ (loaded.presetManager.currentIsUser, c.isUser);
        EXPECT_EQ (stateOf (loaded), earlier);

        for (auto* p : { &made, &loaded })
        {
            // The preset name and user flag appear as root attributes of the saved block, yet
            // neither instance's parameter tree may carry them as properties.
            EXPECT_FALSE (p->apvts.state.hasProperty ("presetName"));
            EXPECT_FALSE (p->apvts.state.hasProperty ("presetIsUser"));
        }
    }
}

// A user preset is loaded and then gain is turned away from it, so the restored instance has to
// show it as modified.
TEST_F (PluginState, aSavedStateRestoresIntoAFreshInstance)
{
    putUserFile ("Saved Tone.fwsp", presetText ("gain=\"9.5\" volume=\"1.5\" punch=\"0\" dark=\"1\""));
    processor.presetManager.loadUser ("Saved Tone");
    setRaw (processor, "gain", 2.34f);
    setRaw (processor, "bypass", 1.0f);
    const auto block = stateOf (processor);

    FernWardenProcessor fresh;
    int calls = 0;
    // The counter shows that restoring announces the new current preset exactly once.
    fresh.presetManager.onChange = [&] { ++calls; };
    restore (fresh, block);

    EXPECT_EQ (calls, 1);
    for (const auto* id : { "gain", "volume", "bass", "treble", "bypass" })
        EXPECT_EQ (raw (fresh, id), raw (processor, id)) << id;

    EXPECT_EQ (fresh.presetManager.current.name, "Saved Tone");
    EXPECT_TRUE (fresh.presetManager.currentIsUser);
    // The current preset keeps the file's gain of 9.5 while the parameter holds 2.34, and that
    // difference is what isModified reports.
    EXPECT_EQ (fresh.presetManager.current.gain, 9.5f) << "the file's values, so the preset shows as modified";
    EXPECT_TRUE (fresh.presetManager.isModified());
    EXPECT_EQ (stateOf (fresh), block) << "and it saves the same block again";
    fresh.presetManager.onChange = nullptr;
}

// Each case feeds the same parameter values with different root attributes. Only the preset
// derived from them changes; the parameters always keep the restored values.
TEST_F (PluginState, restoringReDerivesTheCurrentPresetByTheFirstRuleThatApplies)
{
    putUserFile ("On Disk.fwsp", presetText ("gain=\"1.5\" volume=\"8\" punch=\"1\" dark=\"1\""));

    struct Case
    {
        const char* what;
        const char* rootAttributes;
        const char* name;
        bool isUser;
        // When true, the preset's values are taken from the restored parameters and the preset is
        // not modified. Otherwise they come from the user file or the factory table, and differ
        // from the restored 6.5: Tea Leaves has gain 6.0, so it restores as modified.
        bool fromRestoredValues; // else from the file or the table
        float gain;
    };
    const Case cases[] {
        { "no name: Open Fern with the restored values", "presetIsUser=\"1\"", "Open Fern", false, true, 6.5f },
        { "an empty name", "presetName=\"\" presetIsUser=\"0\"", "Open Fern", false, true, 6.5f },
        { "a readable user file", "presetName=\"On Disk\" presetIsUser=\"1\"", "On Disk", true, false, 1.5f },
        { "a user file that has gone", "presetName=\"Gone\" presetIsUser=\"1\"", "Gone", true, true, 6.5f },
        { "a user name reaching out of the folder", "presetName=\"../On Disk\" presetIsUser=\"1\"", "../On Disk", true, true, 6.5f },
        { "a factory preset", "presetName=\"Tea Leaves\" presetIsUser=\"0\"", "Tea Leaves", false, false, 6.0f },
        { "no user flag counts as factory", "presetName=\"Lifeline\"", "Lifeline", false, false, 0.8f },
        { "a factory name in other letter case", "presetName=\"LIFELINE\" presetIsUser=\"0\"", "LIFELINE", false, true, 6.5f },
        { "a factory name flagged as user, without a file", "presetName=\"Heart Line\" presetIsUser=\"1\"", "Heart Line", true, true, 6.5f },
        { "an unknown name", "presetName=\"Somewhere\" presetIsUser=\"0\"", "Somewhere", false, true, 6.5f },
    };

    for (const auto& c : cases)
    {
        FernWardenProcessor p;
        int calls = 0;
        p.presetManager.onChange = [&] { ++calls; };
        // Each block is built from stateText, so the parameters always restore with gain 6.5 and
        // volume 3.25.
        restore (p, blockFor (stateText (c.rootAttributes)));

        EXPECT_EQ (calls, 1) << c.what;
        EXPECT_EQ (p.presetManager.current.name, c.name) << c.what;
        EXPECT_EQ (p.presetManager.currentIsUser, c.isUser) << c.what;
        EXPECT_EQ (p.presetManager.current.gain, c.gain) << c.what;
        // A name pointing outside the user folder keeps its name, but the file is not read, so
        // gain stays at the restored 6.5. A factory name in different letter case is not matched
        // either, just as it was not for getCurrentProgram.
        EXPECT_EQ (p.presetManager.isModified(), ! c.fromRestoredValues) << c.what;
        // The derived name and flag must also come back out through a save.
        EXPECT_EQ (testing_support::savedPreset (p).name, c.name) << c.what;
        EXPECT_EQ (testing_support::savedPreset (p).isUser, c.isUser) << c.what;

        // No rule applies a preset: the parameters hold the restored values.
        EXPECT_EQ (raw (p, "gain"), 6.5f) << c.what;
        EXPECT_EQ (raw (p, "volume"), 3.25f) << c.what;
        EXPECT_EQ (raw (p, "bass"), 1.0f) << c.what;
        EXPECT_EQ (raw (p, "bypass"), 1.0f) << c.what;
        p.presetManager.onChange = nullptr;
    }
}

// Program 4 is Tea Leaves; after loading, gain is moved from its factory 6.0 to 8.25.
TEST_F (PluginState, aFactoryPresetTurnedAfterLoadingRestoresAsModified)
{
    processor.setCurrentProgram (4);
    setRaw (processor, "gain", 8.25f);

    FernWardenProcessor fresh;
    restore (fresh, stateOf (processor));

    EXPECT_EQ (raw (fresh, "gain"), 8.25f);
    EXPECT_EQ (fresh.presetManager.current.name, "Tea Leaves");
    // The preset keeps the table's 6.0 while the parameter restores as 8.25, so it is modified.
    EXPECT_EQ (fresh.presetManager.current.gain, 6.0f);
    EXPECT_TRUE (fresh.presetManager.isModified());
    // The program is found by name, so it stays 4 even though the preset is modified.
    EXPECT_EQ (fresh.getCurrentProgram(), 4);
}

TEST_F (PluginState, theRootTagIsMatchedIgnoringCaseAndSavedInItsOwnSpelling)
{
    // Only the root tag's letter case changes; the name and parameter values are still read.
    restore (processor, blockFor (stateText ("presetName=\"Fate Line\"").replace ("FernWarden", "fernWARDEN")));

    EXPECT_EQ (processor.presetManager.current.name, "Fate Line");
    EXPECT_EQ (raw (processor, "gain"), 6.5f);

    // stateOf is called twice, which the determinism test shows gives the same block both times.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (processor).getData(), static_cast<int> (stateOf (processor).getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "FernWarden");
}

// Starting from Fate Line with volume turned to 9, none of these blocks may change the state or
// fire onChange.
TEST_F (PluginState, aBlockThatIsNotThisStateChangesNothingAndCallsNothing)
{
    processor.setCurrentProgram (3);
    setRaw (processor, "volume", 9.0f);
    const auto before = stateOf (processor);

    int calls = 0;
    processor.presetManager.onChange = [&] { ++calls; };

    const auto valid = blockFor (stateText ("presetName=\"Lifeline\""));
    auto wrongMagic = valid;
    // Breaks the first magic byte while keeping the rest of the block valid.
    wrongMagic[0] = 'X';
    auto zeroLength = valid;
    // Overwrites the four length bytes at offset 4 with zeros, so the header claims an empty
    // document.
    zeroLength.copyFrom ("\0\0\0\0", 4, 4);

    const juce::MemoryBlock blocks[] {
        // In order, these blocks are: a different root tag, a root tag with extra letters, the
        // header alone, the magic alone, nothing, the wrong magic, a zero length, and a document
        // cut off after 20 bytes.
        blockFor (stateText ("presetName=\"Lifeline\"").replace ("FernWarden", "OtherPlugin")),
        blockFor (stateText ("presetName=\"Lifeline\"").replace ("FernWarden", "FernWardenX")),
        juce::MemoryBlock (valid.getData(), 8),
        juce::MemoryBlock (valid.getData(), 4),
        juce::MemoryBlock(),
        wrongMagic,
        zeroLength,
        juce::MemoryBlock (valid.getData(), 20),
    };

    for (const auto& block : blocks)
        restore (processor, block);

    // A null pointer with a nonzero size and a valid pointer with a negative size must both be
    // rejected.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (valid.getData(), -5);

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.presetManager.current.name, "Fate Line");
    EXPECT_EQ (raw (processor, "volume"), 9.0f);
    processor.presetManager.onChange = nullptr;
}

// Rows where a value is missing, not a number, or unreadable leave the parameter where a fresh
// instance starts. Text that does not parse as a number becomes 0. Infinite, overflowing and
// out-of-range values are clamped to the nearest end of the range, for example 12.5 to 10 and -3
// to 0.
TEST_F (PluginState, hostileParameterValuesEndInsideTheParameterRanges)
{
    // A parameter given only as a base64 value of four zero bytes; the table expects this to set
    // gain to 0.
    const auto binaryValue = "<PARAM id=\"gain\" base64:value=\"" + juce::MemoryBlock (4, true).toBase64Encoding() + "\"/>";

    struct Case { const char* what; juce::String params; float gain, volume, bass, bypass; };
    // The expected values also show which entry wins: among duplicate elements the last one
    // counts, and in an element that names a value twice the first one counts. Ids are matched on
    // any tag, and a plain value takes priority over a base64 one.
    const Case cases[] {
        { "not a number", R"(<PARAM id="gain" value="nan"/><PARAM id="volume" value="-NaN"/><PARAM id="bass" value="nan"/><PARAM id="bypass" value="NAN"/>)", 5.0f, 5.0f, 0.0f, 0.0f },
        { "infinities", R"(<PARAM id="gain" value="inf"/><PARAM id="volume" value="-inf"/><PARAM id="bass" value="INF"/><PARAM id="bypass" value="-inf"/>)", 10.0f, 0.0f, 1.0f, 0.0f },
        { "overflowing", R"(<PARAM id="gain" value="1e999"/><PARAM id="volume" value="-1e400"/><PARAM id="bass" value="1e39"/><PARAM id="bypass" value="3e38"/>)", 10.0f, 0.0f, 1.0f, 1.0f },
        { "out of range", R"(<PARAM id="gain" value="12.5"/><PARAM id="volume" value="-3"/><PARAM id="bass" value="7"/><PARAM id="bypass" value="-1"/>)", 10.0f, 0.0f, 1.0f, 0.0f },
        { "not numbers", R"(<PARAM id="gain" value=""/><PARAM id="volume" value="abc"/><PARAM id="bass" value="Punch"/><PARAM id="bypass" value="true"/>)", 0.0f, 0.0f, 0.0f, 0.0f },
        { "no values", R"(<PARAM id="gain"/><PARAM id="volume"/><PARAM id="bass"/><PARAM id="bypass"/>)", 5.0f, 5.0f, 0.0f, 0.0f },
        { "no children", "", 5.0f, 5.0f, 0.0f, 0.0f },
        { "duplicates: the last one counts", R"(<PARAM id="gain" value="nan"/><PARAM id="gain" value="2"/><PARAM id="volume" value="3"/><PARAM id="volume" value="inf"/>)", 2.0f, 10.0f, 0.0f, 0.0f },
        { "a value named twice: the first counts", R"(<PARAM id="gain" value="2" value="7"/><PARAM id="volume" value="5x" value="1"/>)", 2.0f, 5.0f, 0.0f, 0.0f },
        { "any tag naming a parameter", R"(<OTHER id="gain" value="nan"/><X id="volume" value="1e999"/>)", 5.0f, 10.0f, 0.0f, 0.0f },
        { "unknown ids and stray attributes", R"(<PARAM id="drive" value="nan"/><PARAM id="gain" value="4" base64:value="AAAA"/><PARAM value="9"/>)", 4.0f, 5.0f, 0.0f, 0.0f },
        { "a binary value", binaryValue, 0.0f, 5.0f, 0.0f, 0.0f },
        { "an undecodable binary value", R"(<PARAM id="gain" base64:value="AAAAAAAA"/>)", 5.0f, 5.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        FernWardenProcessor p;
        setRaw (p, "treble", 1.0f);
        // The preset name is unknown, so no preset rule overwrites the values under test.
        restore (p, blockFor (juce::String ("<FernWarden presetName=\"Somewhere\">") + c.params + "</FernWarden>"));

        EXPECT_EQ (raw (p, "gain"), c.gain) << c.what;
        EXPECT_EQ (raw (p, "volume"), c.volume) << c.what;
        EXPECT_EQ (raw (p, "bass"), c.bass) << c.what;
        EXPECT_EQ (raw (p, "bypass"), c.bypass) << c.what;

        // Whatever the input, every parameter's normalised value must be finite and within 0 to 1.
        for (auto* parameter : p.getParameters())
        {
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.what;
            EXPECT_GE (parameter->getValue(), 0.0f) << c.what;
            EXPECT_LE (parameter->getValue(), 1.0f) << c.what;
        }

        EXPECT_EQ (p.presetManager.current.name, "Somewhere") << c.what;
        EXPECT_TRUE (std::isfinite (p.presetManager.current.gain)) << c.what;

        // What was restored saves as what it holds.
        FernWardenProcessor again;
        // Saving what was restored and loading it into another instance must reproduce every
        // parameter exactly.
        restore (again, stateOf (p));
        for (const auto* id : { "gain", "volume", "bass", "treble", "bypass" })
            EXPECT_EQ (raw (again, id), raw (p, id)) << c.what << " " << id;
    }
}

// Each text is a document that a parser could choke on. Restoring any of them must leave the block
// that program 6 saved unchanged.
TEST_F (PluginState, textThatWouldOverwhelmTheParserIsIgnored)
{
    processor.setCurrentProgram (6);
    const auto before = stateOf (processor);

    // In order, the texts are: 200000 opening tags, an entity defined in terms of itself twice, an
    // entity declared as an external system file, and markup broken by a bare ampersand.
    const juce::String texts[] {
        "<FernWarden>" + juce::String::repeatedString ("<PARAM>", 200000) + "</FernWarden>",
        "<?xml version=\"1.0\"?><!DOCTYPE FernWarden [<!ENTITY a \"&a;&a;\">]><FernWarden presetName=\"&a;\"/>",
        "<!DOCTYPE FernWarden SYSTEM \"/dev/zero\"><FernWarden presetName=\"&x;\"/>",
        "<FernWarden presetName=\"x\">&<PARAM id=\"gain\" value=\"1\"/>;</FernWarden>",
    };

    for (const auto& text : texts)
    {
        juce::MemoryBlock block;
        // The block is built by hand rather than through copyXmlToBinary, so the text reaches the
        // processor exactly as written.
        block.append ("VC2!", 4);
        const auto length = static_cast<juce::uint32> (text.getNumBytesAsUTF8());
        block.append (&length, 4);
        // Copies length plus one bytes so the terminating zero is included, matching the layout
        // checked in the block-format test.
        block.append (text.toRawUTF8(), length + 1);
        restore (processor, block);
    }

    EXPECT_EQ (stateOf (processor), before);
}
