#include "PresetManager.h"

#include "XmlGuard.h"

#include <cmath>

namespace
{
    const juce::String fileExtension { ".fwsp" };
    const juce::String rootTag { "FERN_WARDEN_PRESET" };
    const juce::String factoryKeyPrefix { "F:" };
    const juce::String userKeyPrefix { "U:" };
    const juce::String temporaryInfix { "_temp" };
    const juce::String temporaryExtension { ".tmp" };

    constexpr int maxNameLength = 48;
    constexpr int unusableNameLength = 300; // file systems stop at 255
    constexpr juce::int64 maxFileBytes = 1 << 20;
    constexpr size_t decodingSlackBytes = 4;
    constexpr float modifiedThreshold = 0.006f;
    constexpr float switchThreshold = 0.5f;
    constexpr double knobMin = 0.0, knobMax = 10.0, knobDefault = 5.0;

    // A knob value from a file: a missing attribute is the default; anything
    // else is limited to the knob's range. A value that parses as not-a-number
    // has no place on the knob either, so it falls back to the default too.
    float readKnob (const juce::XmlElement& xml, const juce::String& attribute)
    {
        if (! xml.hasAttribute (attribute))
            return static_cast<float> (knobDefault);

        const double value = xml.getDoubleAttribute (attribute);

        if (std::isnan (value))
            return static_cast<float> (knobDefault);

        return static_cast<float> (juce::jlimit (knobMin, knobMax, value));
    }

    float rawValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        if (auto* value = tree.getRawParameterValue (id))
            return value->load();

        return 0.0f;
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : apvts (tree), current (factory().front())
{
}

const std::vector<PresetManager::Preset>& PresetManager::factory()
{
    static const std::vector<Preset> table {
        { "Open Fern", 5.0f, 5.0f, false, false },
        { "Lifeline", 0.8f, 6.8f, false, false },
        { "Heart Line", 3.0f, 5.6f, false, true },
        { "Fate Line", 4.5f, 5.2f, true, false },
        { "Tea Leaves", 6.0f, 4.8f, false, true },
        { "Crystal Ball", 7.0f, 4.6f, true, false },
        { "Fortune Teller", 8.5f, 4.3f, false, false },
        { "Third Eye", 10.0f, 4.0f, true, true },
    };
    return table;
}

int PresetManager::factoryIndexOf (const juce::String& name)
{
    const auto& table = factory();

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return static_cast<int> (i);

    return -1;
}

void PresetManager::writeToState (juce::ValueTree& state) const
{
    const auto now = currentPreset();
    state.setProperty ("presetName", now.preset.name, nullptr);
    state.setProperty ("presetIsUser", now.isUser, nullptr);
}

PresetManager::CurrentPreset PresetManager::currentPreset() const
{
    const std::lock_guard<std::mutex> lock (currentLock);
    return { current, currentIsUser };
}

//==============================================================================
void PresetManager::apply (const Preset& preset)
{
    const std::pair<const char*, float> values[] {
        { "gain", preset.gain },
        { "volume", preset.volume },
        { "bass", preset.punch ? 1.0f : 0.0f },
        { "treble", preset.dark ? 1.0f : 0.0f },
    };

    for (const auto& [id, value] : values)
    {
        if (auto* parameter = apvts.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}

PresetManager::Preset PresetManager::capture (const juce::String& name) const
{
    Preset preset;
    preset.name = name;
    preset.gain = rawValue (apvts, "gain");
    preset.volume = rawValue (apvts, "volume");
    preset.punch = rawValue (apvts, "bass") > switchThreshold;
    preset.dark = rawValue (apvts, "treble") > switchThreshold;
    return preset;
}

void PresetManager::makeCurrent (const Preset& preset, bool isUser)
{
    {
        const std::lock_guard<std::mutex> lock (currentLock);
        current = preset;
        currentIsUser = isUser;
    }

    onChange();
}

void PresetManager::loadFactory (int index)
{
    const auto& table = factory();

    if (index < 0 || index >= static_cast<int> (table.size()))
        return;

    apply (table[static_cast<size_t> (index)]);
    makeCurrent (table[static_cast<size_t> (index)], false);
}

void PresetManager::setLoaded (const Preset& preset, bool isUser)
{
    makeCurrent (preset, isUser);
}

bool PresetManager::isModified() const
{
    const auto stored = currentPreset().preset;
    const auto live = capture (stored.name);

    // Written so that a difference that is not a number counts as modified.
    const bool gainMatches = std::abs (live.gain - stored.gain) < modifiedThreshold;
    const bool volumeMatches = std::abs (live.volume - stored.volume) < modifiedThreshold;

    return ! (gainMatches && volumeMatches && live.punch == stored.punch && live.dark == stored.dark);
}

//==============================================================================
juce::File PresetManager::userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Bracken Mill Audio")
        .getChildFile ("Fern Warden")
        .getChildFile ("Presets");
}

juce::File PresetManager::fileFor (const juce::String& name) const
{
    const auto folder = userFolder();

    // The name is used as one file name inside the folder, never as a path. A
    // name holding a separator (a restored state can carry anything) gets a
    // file name longer than any file system allows: it can never exist, so
    // reading, testing or writing it reaches nothing, inside or outside.
    const auto fileName = name.containsAnyOf ("/\\")
                            ? juce::String::repeatedString ("_", unusableNameLength) + fileExtension
                            : name + fileExtension;

    // Joined by hand: File::getChildFile would read a leading "~" as the home
    // folder, or another user's, and "." and ".." runs as steps up.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::String PresetManager::cleanName (const juce::String& typed)
{
    return juce::File::createLegalFileName (typed.trim()).substring (0, maxNameLength).trim();
}

bool PresetManager::readFile (const juce::File& file, Preset& preset)
{
    // A preset file is a few hundred bytes; anything far larger is not one and
    // is not worth holding in memory.
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return false;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() > static_cast<size_t> (maxFileBytes))
        return false;

    // Decoding a malformed last character looks a few bytes ahead: keep them ours.
    const auto size = data.getSize();
    data.ensureSize (size + decodingSlackBytes, true);

    // Parsed from the text rather than from the file, so that nothing in the file
    // can make the parser open another file.
    const auto xml = XmlGuard::parse (juce::String::createStringFromData (data.getData(), static_cast<int> (size)));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    Preset read;
    read.name = file.getFileNameWithoutExtension();
    read.gain = readKnob (*xml, "gain");
    read.volume = readKnob (*xml, "volume");
    read.punch = xml->getBoolAttribute ("punch", false);
    read.dark = xml->getBoolAttribute ("dark", false);

    preset = read;
    return true;
}

bool PresetManager::writeFile (const juce::File& file, const Preset& preset)
{
    juce::XmlElement xml (rootTag);
    xml.setAttribute ("version", "1");
    xml.setAttribute ("name", preset.name);
    xml.setAttribute ("gain", static_cast<double> (preset.gain));
    xml.setAttribute ("volume", static_cast<double> (preset.volume));
    xml.setAttribute ("punch", preset.punch ? "1" : "0");
    xml.setAttribute ("dark", preset.dark ? "1" : "0");

    const auto folder = file.getParentDirectory();
    folder.createDirectory();

    // The text goes to a temporary file beside the target, which replaces the
    // target only once the whole text is written. The temporary file is hidden
    // and does not end in the preset extension, so one left behind by a crash
    // never lists as a preset.
    const auto temporaryName = "." + file.getFileName() + temporaryInfix + juce::String::toHexString (juce::Random().nextInt());
    juce::TemporaryFile temporary (file, folder.getNonexistentChildFile (temporaryName, temporaryExtension, false));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        xml.writeTo (out);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::StringArray PresetManager::userPresetNames() const
{
    juce::StringArray names;

    for (const auto& file : userFolder().findChildFiles (juce::File::findFiles, false, "*" + fileExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

void PresetManager::loadUser (const juce::String& name)
{
    Preset preset;

    if (! readFile (fileFor (name), preset))
        return;

    apply (preset);
    makeCurrent (preset, true);
}

void PresetManager::step (int direction)
{
    juce::StringArray keys;

    for (const auto& preset : factory())
        keys.add (factoryKeyPrefix + preset.name);

    for (const auto& name : userPresetNames())
        keys.add (userKeyPrefix + name);

    const auto now = currentPreset();
    const auto currentKey = (now.isUser ? userKeyPrefix : factoryKeyPrefix) + now.preset.name;
    const int position = keys.indexOf (currentKey, false);
    const int n = keys.size();
    const int target = position < 0 ? 0 : (position + direction + n) % n;
    const auto& key = keys[target];
    const auto name = key.substring (2);

    if (key.startsWith (factoryKeyPrefix))
    {
        loadFactory (factoryIndexOf (name));
        return;
    }

    loadUser (name);
}
