#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points HOME at a fresh empty folder for as long as it lives, so that the
// documents folder, and with it the user preset folder, is a new one for every
// test. The previous HOME is restored and the folder deleted afterwards.
class TempHome
{
public:
    TempHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (previousHome)
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    const juce::File& path() const noexcept { return folder; }

    TempHome (const TempHome&) = delete;
    TempHome& operator= (const TempHome&) = delete;

private:
    juce::File folder { juce::File::createTempFile ("fern-warden-test-home") };
    std::optional<std::string> previousHome;
};
