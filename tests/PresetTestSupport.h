#pragma once

#include "presets/PresetManager.h"

#include <juce_core/juce_core.h>

#include <map>

// Helpers shared by the preset and state tests.
namespace presettest
{
    // Writes text as a preset file in the user preset folder.
    inline juce::File putUserFile (const juce::String& fileName, const juce::String& text)
    {
        const auto file = PresetManager::userFolder().getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    inline juce::String presetText (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FERN_WARDEN_PRESET " + attributes + "/>\n";
    }

    // Every file below folder, with its content, to prove that nothing changed.
    inline std::map<juce::String, juce::String> snapshot (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            juce::MemoryBlock content;

            if (file.existsAsFile())
                file.loadFileAsData (content);

            files[file.getRelativePathFrom (folder)] = file.isDirectory() ? "(folder)" : content.toBase64Encoding();
        }

        return files;
    }
} // namespace presettest
