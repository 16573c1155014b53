#pragma once

#include "ChangeCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <vector>

// The preset service: the current preset, the factory table, user preset files,
// and the current preset's name and user flag mirrored into the parameter
// tree's state so that they travel with the plug-in state.
class PresetManager
{
public:
    struct Preset
    {
        juce::String name;
        float gain = 5.0f;
        float volume = 5.0f;
        bool punch = false; // "bass" is "Punch"
        bool dark = false;  // "treble" is "Dark"
    };

    // The current preset with its user flag, as one consistent copy.
    struct CurrentPreset
    {
        Preset preset;
        bool isUser = false;
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    static const std::vector<Preset>& factory();

    // Index of the first factory preset named exactly so (case-sensitive), or -1.
    static int factoryIndexOf (const juce::String& name);

    // Writes the current preset's name and user flag into a copy of the
    // parameter tree's state, the one that is saved. The live tree never holds
    // them: the host may save and make presets current on threads of its own,
    // while the tree belongs to the message thread and its own lock.
    void writeToState (juce::ValueTree& state) const;

    // A consistent copy of the current preset, for readers on any thread but
    // the audio thread while a host thread may be making another preset current.
    CurrentPreset currentPreset() const;

    // Applying, capturing and making presets current. Every operation that makes
    // a preset current ends by calling onChange, when it is set.
    void apply (const Preset& preset);
    Preset capture (const juce::String& name) const;
    void loadFactory (int index);
    void setLoaded (const Preset& preset, bool isUser);
    bool isModified() const;

    // User preset files.
    static juce::File userFolder();
    juce::File fileFor (const juce::String& name) const;
    static juce::String cleanName (const juce::String& typed);
    static bool readFile (const juce::File& file, Preset& preset);
    static bool writeFile (const juce::File& file, const Preset& preset);
    juce::StringArray userPresetNames() const;
    void loadUser (const juce::String& name);
    void step (int direction);

    ChangeCallback onChange;

private:
    void makeCurrent (const Preset& preset, bool isUser);

    juce::AudioProcessorValueTreeState& apvts;

    // Guards current and currentIsUser while they change, and while they are
    // copied by currentPreset(). Never taken on the audio thread.
    mutable std::mutex currentLock;

public:
    // Read directly only on the thread that changes them; elsewhere through
    // currentPreset().
    Preset current;
    bool currentIsUser = false;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
