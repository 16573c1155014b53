/*
 * Tests the preset manager's file layer against a temporary home folder: where user preset files
 * live, how typed names become file names, how files are parsed and written, and how listing,
 * loading and stepping treat what is on disk. Each test gets a fresh TempHome and processor from
 * the fixture; the processor's preset manager is reached through a reference member. Helpers from
 * the shared support header build preset XML text and put files into the user folder. Tests that
 * need several separate starting states create their own TempHome, and sometimes their own
 * processor, inside a case loop.
 */
#include "PresetTestSupport.h"
#include "SavedState.h"
#include "TempHome.h"

#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/inotify.h>
#include <unistd.h>
#include <cstring>
#include <random>

using presettest::presetText;
using presettest::putUserFile;

namespace
{
    // Members are initialised in declaration order, so home exists before processor, and presets
    // binds only after processor is built.
    class PresetFiles : public ::testing::Test
    {
    protected:
        TempHome home;
        FernWardenProcessor processor;
        PresetManager& presets { processor.presetManager };

        juce::File folder() const { return PresetManager::userFolder(); }
    };

    // Stricter than ==: it tells 0.0 from -0.0 and demands identical bit patterns, which is what a
    // bit-for-bit round trip must show.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST_F (PresetFiles, theFolderAndFileNamesLieUnderTheDocumentsFolder)
{
    const auto expected = home.path().getChildFile ("Documents/Bracken Mill Audio/Fern Warden/Presets");
    EXPECT_EQ (PresetManager::userFolder(), expected);
    EXPECT_EQ (presets.fileFor ("My Tone"), expected.getChildFile ("My Tone.fwsp"));
    // Only naming the folder is tested here; the folder must still be absent afterwards.
    EXPECT_FALSE (expected.exists()) << "naming the folder does not create it";
}

TEST_F (PresetFiles, fileForNeverNamesAFileOutsideThePresetFolder)
{
    // Targets a hostile name could reach if it were taken as a path.
    putUserFile ("../x.fwsp", presetText ("gain=\"1\""));
    // Readable preset files sit at the places an escaping name could reach, so a leak would show
    // up as a successful read.
    home.path().getChildFile ("x.fwsp").replaceWithText (presetText ("gain=\"1\""));
    home.path().getChildFile ("Documents/x.fwsp").replaceWithText (presetText ("gain=\"1\""));

    const char* names[] {
        "../x", "..\\x", "../../x", "../../../../x", "/x", "\\x", "a/b", "sub/../../x",
        "~", "~/x", "~root", "~root/x", "..", ".", "", "./x", "..fwsp/..", "x/", "/",
        "C:\\x", "\xe2\x80\xae../x",
    };

    for (const auto* raw : names)
    {
        const auto name = juce::String::fromUTF8 (raw);
        const auto file = presets.fileFor (name);

        EXPECT_EQ (file.getParentDirectory(), folder()) << name;
        EXPECT_FALSE (file.getFileName().containsAnyOf ("/\\")) << name;

        // A name containing a slash or backslash must map to a file that does not exist, so
        // reading it fails and leaves the record untouched. Any other name keeps its text and
        // gains the extension; for example, ".." becomes "...fwsp" and "" becomes ".fwsp", still
        // inside the folder.
        if (name.containsAnyOf ("/\\"))
        {
            EXPECT_FALSE (file.exists()) << name;
            PresetManager::Preset untouched { "untouched", 1.0f, 2.0f, true, false };
            EXPECT_FALSE (PresetManager::readFile (file, untouched)) << name;
            EXPECT_EQ (untouched.name, "untouched");
        }
        else
        {
            EXPECT_EQ (file.getFileName(), name + ".fwsp");
        }
    }

    // Even writing through such names touches nothing outside the folder.
    folder().createDirectory();
    // Snapshots of the whole home tree taken before and after the writes show that the refused
    // writes changed nothing anywhere.
    const auto before = presettest::snapshot (home.path());
    for (const auto* raw : { "../y", "/tmp/fern-warden-escape", "~/y", "a\\..\\..\\y" })
        EXPECT_FALSE (PresetManager::writeFile (presets.fileFor (raw), {})) << raw;

    EXPECT_EQ (presettest::snapshot (home.path()), before);
    EXPECT_FALSE (juce::File ("/tmp/fern-warden-escape.fwsp").exists());
}

TEST_F (PresetFiles, cleanNameMakesTypedTextFitForAFileName)
{
    struct Case { const char* typed; const char* clean; };
    // "  a/b:c  " is trimmed and loses the slash and colon, giving "abc". "../../etc" loses only
    // its slashes, so the dots stay. The 47-digit case keeps 48 characters including the space,
    // and trimming afterwards leaves 47, so trimming runs after the cut. The repeated non-ASCII
    // run of 50 is cut to 48, so the limit counts characters, not bytes.
    const Case cases[] {
        { "  a/b:c  ", "abc" },
        { "What? Now!", "What Now!" },
        { "\"#@,;:<>*^|?\\/", "" },
        { "   \t ", "" },
        { " \" / ", "" },
        { "Plain Name", "Plain Name" },
        { "..", ".." },
        { "../../etc", "....etc" },
        { "123456789012345678901234567890123456789012345678901234567890", "123456789012345678901234567890123456789012345678" },
        { "12345678901234567890123456789012345678901234567 9", "12345678901234567890123456789012345678901234567" },
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9",
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::cleanName (juce::String::fromUTF8 (c.typed)), juce::String::fromUTF8 (c.clean)) << c.typed;
}

TEST_F (PresetFiles, readFileTakesEachAttributeAsTheFormatSays)
{
    struct Case { const char* attributes; float gain, volume; bool punch, dark; };
    // Gain and volume are clamped to 0 through 10, so 12.5 reads as 10 and -3 as 0. Unparseable or
    // empty text reads as 0, an absent attribute or NaN gives 5, and leading spaces and trailing
    // junk are tolerated. Attribute names must match in case. For the flags, yes, y, any-case true
    // and " 1" are true, while on, no, 0, empty and false are not.
    const Case cases[] {
        { "gain=\"12.5\" volume=\"-3\"", 10.0f, 0.0f, false, false },
        { "gain=\"abc\" volume=\"\"", 0.0f, 0.0f, false, false },
        { "", 5.0f, 5.0f, false, false },
        { "gain=\"nan\" volume=\"-NaN\"", 5.0f, 5.0f, false, false },
        { "gain=\"inf\" volume=\"-inf\"", 10.0f, 0.0f, false, false },
        { "gain=\"1e999\" volume=\"-1e999\"", 10.0f, 0.0f, false, false },
        { "gain=\"  +7.5xyz\" volume=\"6.800000190734863\"", 7.5f, 6.8f, false, false },
        { "GAIN=\"1\" Volume=\"2\"", 5.0f, 5.0f, false, false },
        { "punch=\"yes\" dark=\"True\"", 5.0f, 5.0f, true, true },
        { "punch=\" 1\" dark=\"y\"", 5.0f, 5.0f, true, true },
        { "punch=\"on\" dark=\"no\"", 5.0f, 5.0f, false, false },
        { "punch=\"0\" dark=\"\"", 5.0f, 5.0f, false, false },
        { "punch=\"TRUE\" dark=\"false\"", 5.0f, 5.0f, true, false },
        { "version=\"99\" name=\"Another\" extra=\"x\" gain=\"2\"", 2.0f, 5.0f, false, false },
    };

    for (const auto& c : cases)
    {
        const auto file = putUserFile ("Case.fwsp", presetText (c.attributes));
        PresetManager::Preset read;
        ASSERT_TRUE (PresetManager::readFile (file, read)) << c.attributes;
        // Any name attribute in the file is ignored; the preset is named after the file.
        EXPECT_EQ (read.name, "Case") << "the name comes from the file name";
        EXPECT_EQ (read.gain, c.gain) << c.attributes;
        EXPECT_EQ (read.volume, c.volume) << c.attributes;
        EXPECT_EQ (read.punch, c.punch) << c.attributes;
        EXPECT_EQ (read.dark, c.dark) << c.attributes;
    }
}

TEST_F (PresetFiles, readFileAcceptsTheRootTagInAnyCaseAndIgnoresChildren)
{
    // The lower-case root tag is accepted, the child's gain of 9 and the text are ignored, and
    // only the final extension is stripped from the name.
    const auto file = putUserFile ("Lower.case.fwsp", "<fern_warden_preset gain=\"2.5\" punch=\"1\"><child gain=\"9\"/>text</fern_warden_preset>");
    PresetManager::Preset read;
    ASSERT_TRUE (PresetManager::readFile (file, read));
    EXPECT_EQ (read.name, "Lower.case");
    EXPECT_EQ (read.gain, 2.5f);
    EXPECT_TRUE (read.punch);
}

TEST_F (PresetFiles, aFileThatIsNotAPresetLeavesTheRecordUntouched)
{
    // A hundred thousand unclosed nested root tags.
    const auto deep = juce::String::repeatedString ("<FERN_WARDEN_PRESET>", 100000);
    const auto bomb = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><FERN_WARDEN_PRESET gain=\"&a;\">&a;</FERN_WARDEN_PRESET>";
    const auto elsewhere = "<!DOCTYPE x SYSTEM \"/dev/zero\"><FERN_WARDEN_PRESET gain=\"&a;\"/>";

    struct Case { const char* what; juce::String text; };
    const Case cases[] {
        { "another root", presetText ("").replace ("FERN_WARDEN_PRESET", "FERN_WARDEN_PRESETS") },
        { "not XML", "gain=7" },
        { "unclosed", "<FERN_WARDEN_PRESET gain=\"7\"><x>" },
        { "empty", "" },
        { "binary", juce::String::fromUTF8 ("\x01\xff\xfe<\x80") },
        { "nested beyond reason", deep },
        { "an entity that expands itself", bomb },
        { "an entity from another file", elsewhere },
        { "markup smuggled in an entity", "<FERN_WARDEN_PRESET>&<a><a><a>;</FERN_WARDEN_PRESET>" },
        { "a character reference the file ends in", "<FERN_WARDEN_PRESET>&#x" },
    };

    for (const auto& c : cases)
    {
        const auto file = putUserFile ("Bad.fwsp", c.text);
        // Every field starts with a value different from the defaults, so any partial write into
        // the record would show.
        PresetManager::Preset record { "kept", 1.5f, 2.5f, true, true };
        EXPECT_FALSE (PresetManager::readFile (file, record)) << c.what;
        EXPECT_EQ (record.name, "kept") << c.what;
        EXPECT_EQ (record.gain, 1.5f) << c.what;
        EXPECT_TRUE (record.dark) << c.what;
    }

    PresetManager::Preset record { "kept", 1.5f, 2.5f, true, true };
    // A missing file and a folder with a preset-style name both fail the same way.
    EXPECT_FALSE (PresetManager::readFile (folder().getChildFile ("Missing.fwsp"), record));

    folder().getChildFile ("Folder.fwsp").createDirectory();
    EXPECT_FALSE (PresetManager::readFile (folder().getChildFile ("Folder.fwsp"), record));

    // A file far larger than any preset is not read into memory.
    const auto huge = putUserFile ("Huge.fwsp", presetText ("gain=\"1\"") + juce::String::repeatedString (" ", 2 << 20));
    EXPECT_FALSE (PresetManager::readFile (huge, record));
    EXPECT_EQ (record.name, "kept");
}

TEST_F (PresetFiles, writeFileWritesTheExactText)
{
    const auto file = presets.fileFor ("Lifeline copy");
    ASSERT_TRUE (PresetManager::writeFile (file, { "Lifeline <&\"'> copy", 0.8f, 6.8f, true, false }));

    // The exact output uses CRLF line ends and a wrapped attribute line, escapes the markup
    // characters in the name but not the apostrophe, and prints 0.8f with enough digits to read
    // back as the same float.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<FERN_WARDEN_PRESET version=\"1\" name=\"Lifeline &lt;&amp;&quot;'&gt; copy\" gain=\"0.800000011920929\"\r\n"
        "                    volume=\"6.800000190734863\" punch=\"1\" dark=\"0\"/>\r\n";
    EXPECT_EQ (file.loadFileAsString(), juce::String (expected));

    ASSERT_TRUE (PresetManager::writeFile (file, { "A", 5.0f, 10.0f, false, true }));
    // Whole values print with ".0", for example 5.0 and 10.0, and the wrapped layout gives way to
    // a single line when it fits.
    EXPECT_EQ (file.loadFileAsString(),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                             "<FERN_WARDEN_PRESET version=\"1\" name=\"A\" gain=\"5.0\" volume=\"10.0\" punch=\"0\" dark=\"1\"/>\r\n"))
        << "a shorter file replaces a longer one whole";

    ASSERT_TRUE (PresetManager::writeFile (file, { "Zero", 0.0f, 8.5f, false, false }));
    EXPECT_TRUE (file.loadFileAsString().contains ("gain=\"0.0\" volume=\"8.5\""));

    // Three writes to one name leave exactly one entry in the folder.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left behind";
}

TEST_F (PresetFiles, writeFileThatCannotReplaceTheTargetLeavesItAsItWas)
{
    const auto target = presets.fileFor ("Occupied");
    // A non-empty folder at the target path cannot be replaced by a file.
    target.createDirectory();
    target.getChildFile ("inside").replaceWithText ("keep me");

    EXPECT_FALSE (PresetManager::writeFile (target, { "Occupied", 1.0f, 1.0f, false, false }));
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "keep me");
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 0);

    // A folder that cannot be made fails the write too.
    TempHome otherHome;
    // The test expects the second TempHome to take over the user folder path; with Documents a
    // plain file there, the folder cannot be made and the write fails.
    otherHome.path().getChildFile ("Documents").replaceWithText ("a file where the folder should be");
    EXPECT_FALSE (PresetManager::writeFile (presets.fileFor ("Nowhere"), {}));
}

// A save that dies between writing and renaming leaves its temporary file in
// the preset folder. The names the writer really uses are caught as it makes
// them, and a file under each is left behind as such a crash would leave it.
TEST_F (PresetFiles, aTemporaryFileLeftByACrashedSaveIsNeitherListedNorStepped)
{
    const auto file = presets.fileFor ("Warm");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // Non-blocking, so read returns -1 once the queue is drained, which ends the loop below.
    const int watcher = inotify_init1 (IN_NONBLOCK);
    ASSERT_GE (watcher, 0);
    ASSERT_GE (inotify_add_watch (watcher, folder().getFullPathName().toRawUTF8(), IN_CREATE), 0);

    ASSERT_TRUE (PresetManager::writeFile (file, { "Warm", 3.0f, 4.0f, false, false }));

    juce::StringArray created;
    alignas (inotify_event) char events[4096];

    // Each event is a fixed header followed by len bytes of padded name, so the cursor advances by
    // both.
    for (auto length = read (watcher, events, sizeof (events)); length > 0; length = read (watcher, events, sizeof (events)))
        for (char* at = events; at < events + length; at += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (at)->len)
            created.add (reinterpret_cast<inotify_event*> (at)->name);

    close (watcher);
    // Whatever names remain were made by the writer on the way to the final file.
    created.removeString ("Warm.fwsp");
    ASSERT_FALSE (created.isEmpty()) << "the writer made no temporary file";

    // Each leftover gets a complete copy of a valid preset, so only its name keeps it out of the
    // listing and stepping.
    for (const auto& name : created)
        folder().getChildFile (name).replaceWithText (file.loadFileAsString());

    EXPECT_EQ (presets.userPresetNames(), juce::StringArray { "Warm" });

    // The asserts below show that index 7 is Third Eye, and that stepping forward from it reaches
    // the one real user preset and then wraps to Open Fern.
    presets.loadFactory (7);
    presets.step (+1);
    EXPECT_EQ (presets.current.name, "Warm");
    presets.step (+1);
    EXPECT_EQ (presets.current.name, "Open Fern") << "nothing to step to after the one real preset";
    presets.step (-1);
    presets.step (-1);
    EXPECT_EQ (presets.current.name, "Third Eye");
}

TEST_F (PresetFiles, aWrittenPresetReadsBackBitForBit)
{
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> knob (0.0f, 10.0f);

    // Edge values first: both ends of the knob range, the floats just below 10 and 1, tiny
    // magnitudes, and decimals with no exact binary form. Then 500 values from a fixed seed, so
    // every run repeats the same list.
    std::vector<float> values { 0.0f, 10.0f, 0.8f, 6.8f, 0.01f, 9.99f, 1.0e-7f, 1.0e-30f,
                                std::nextafter (10.0f, 0.0f), std::nextafter (1.0f, 0.0f), 0.1f, 0.001f };
    for (int i = 0; i < 500; ++i)
        values.push_back (knob (random));

    const auto file = presets.fileFor ("Round trip");

    for (size_t i = 0; i < values.size(); ++i)
    {
        // Gain and volume walk the list from opposite ends, and the flags vary by i % 2 and i % 3,
        // so neighbouring writes differ in every field.
        const PresetManager::Preset written { "ignored", values[i], values[values.size() - 1 - i], i % 2 == 0, i % 3 == 0 };
        ASSERT_TRUE (PresetManager::writeFile (file, written));

        PresetManager::Preset read;
        ASSERT_TRUE (PresetManager::readFile (file, read));
        EXPECT_TRUE (sameBits (read.gain, written.gain)) << written.gain;
        EXPECT_TRUE (sameBits (read.volume, written.volume)) << written.volume;
        EXPECT_EQ (read.punch, written.punch);
        EXPECT_EQ (read.dark, written.dark);
        EXPECT_EQ (read.name, "Round trip");
    }
}

TEST_F (PresetFiles, userPresetNamesListsPresetFilesInNaturalOrder)
{
    EXPECT_TRUE (presets.userPresetNames().isEmpty()) << "a missing folder is an empty list";

    for (const auto* name : { "Preset 10.fwsp", "preset 2.fwsp", "Preset 1.fwsp", ".hidden.fwsp", "b.FWSP.fwsp", "notes.txt", "noext" })
        putUserFile (name, presetText (""));

    folder().getChildFile ("Sub").createDirectory();
    folder().getChildFile ("Sub/Inside.fwsp").replaceWithText (presetText (""));
    folder().getChildFile ("Folder.fwsp").createDirectory();

    // Order is natural and ignores case, so Preset 1, preset 2 and Preset 10 sort by number.
    // Dot-led names are kept, only the last extension is stripped, and files without the
    // extension, folders and subfolder contents are left out.
    EXPECT_EQ (presets.userPresetNames(), (juce::StringArray { ".hidden", "b.FWSP", "Preset 1", "preset 2", "Preset 10" }));

    folder().getChildFile ("Preset 1.fwsp").deleteFile();
    EXPECT_EQ (presets.userPresetNames().size(), 4) << "the folder is listed anew every time";
}

TEST_F (PresetFiles, loadUserAppliesAReadableFileAndIgnoresAMissingOne)
{
    putUserFile ("Warm.fwsp", presetText ("name=\"Something else\" gain=\"2.5\" volume=\"7\" punch=\"1\" dark=\"0\""));

    int calls = 0;
    // The check inside the callback shows that the saved state already names Warm as a user preset
    // by the time onChange fires.
    presets.onChange = [&]
    {
        ++calls;
        const auto saved = testing_support::savedPreset (processor);
        EXPECT_EQ (saved.name, "Warm");
        EXPECT_EQ (saved.isUser, true);
    };

    presets.loadUser ("Warm");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (presets.current.name, "Warm");
    EXPECT_TRUE (presets.currentIsUser);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("gain")->load(), 2.5f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("bass")->load(), 1.0f);

    // A missing file and a name with a separator are both ignored: no callback fires and Warm
    // stays current.
    presets.loadUser ("Gone");
    presets.loadUser ("../Warm");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (presets.current.name, "Warm");
    presets.onChange = nullptr;
}

TEST_F (PresetFiles, stepWalksFactoryPresetsThenUserPresetsAndWrapsAround)
{
    // The live gain shows that the preset stepped to was applied, not only named:
    // user files here hold gain 3, and every case starts from gain 1.23.
    struct Case { const char* what; const char* userFiles; const char* fromName; bool fromUser; int direction; const char* toName; bool toUser; float toGain; };
    const Case cases[] {
        { "next from the last factory preset", "", "Third Eye", false, +1, "Open Fern", false, 5.0f },
        { "previous from the first", "", "Open Fern", false, -1, "Third Eye", false, 10.0f },
        { "next within the table", "", "Lifeline", false, +1, "Heart Line", false, 3.0f },
        { "into the user presets", "A|B", "Third Eye", false, +1, "A", true, 3.0f },
        { "from the last user preset", "A|B", "B", true, +1, "Open Fern", false, 5.0f },
        { "back out of the user presets", "A|B", "A", true, -1, "Third Eye", false, 10.0f },
        { "previous from the first reaches the last user preset", "A|B", "Open Fern", false, -1, "B", true, 3.0f },
        { "a current user preset whose file has gone", "A|B", "Gone", true, -1, "Open Fern", false, 5.0f },
        { "a name in neither list", "A", "Nowhere", false, +1, "Open Fern", false, 5.0f },
        { "a factory name is only compared exactly", "", "third eye", false, -1, "Open Fern", false, 5.0f },
        { "a user preset named like a factory one", "Lifeline", "Third Eye", false, +1, "Lifeline", true, 3.0f },
        { "and from it onwards", "Lifeline", "Lifeline", true, +1, "Open Fern", false, 5.0f },
        { "from the factory one of that name", "Lifeline", "Lifeline", false, +1, "Heart Line", false, 3.0f },
    };

    for (const auto& c : cases)
    {
        // The case's own TempHome is created before its processor, and the files are put before
        // that processor is built, so earlier cases' files do not carry over.
        TempHome caseHome;
        for (const auto& name : juce::StringArray::fromTokens (c.userFiles, "|", ""))
            putUserFile (name + ".fwsp", presetText ("gain=\"3\""));

        FernWardenProcessor p;
        auto* gain = p.apvts.getParameter ("gain");
        gain->setValueNotifyingHost (gain->convertTo0to1 (1.23f));
        // setLoaded marks the starting preset without applying its values, so gain stays 1.23
        // until the step loads something.
        p.presetManager.setLoaded ({ c.fromName, 1.0f, 1.0f, false, false }, c.fromUser);
        p.presetManager.step (c.direction);

        EXPECT_EQ (p.presetManager.current.name, c.toName) << c.what;
        EXPECT_EQ (p.presetManager.currentIsUser, c.toUser) << c.what;
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("gain")->load(), c.toGain) << c.what;
    }
}

TEST_F (PresetFiles, stepToAnUnreadableUserPresetStaysPut)
{
    // The unreadable file is the only user preset, so it is the target every time stepping forward
    // leaves the last factory preset.
    putUserFile ("Broken.fwsp", "not a preset");
    presets.loadFactory (7);
    presets.step (+1);
    EXPECT_EQ (presets.current.name, "Third Eye");
    presets.step (+1);
    EXPECT_EQ (presets.current.name, "Third Eye") << "the same entry is the target again";
    // Stepping back still works from the entry it stayed on, reaching the factory preset before
    // Third Eye.
    presets.step (-1);
    EXPECT_EQ (presets.current.name, "Fortune Teller");
}
