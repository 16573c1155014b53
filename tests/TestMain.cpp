#include "PrivateXServer.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// Every test runs with HOME pointed at a fresh temporary folder, so nothing a
// test does can reach the real user's Documents folder or settings, and on an
// X server of its own, so that no other test process's windows can take its
// focus or cover its windows.
int main (int argc, char** argv)
{
    const auto home = juce::File::createTempFile ("fern-warden-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DOCUMENTS_DIR");

    ::testing::InitGoogleTest (&argc, argv);

    PrivateXServer xserver;

    if (! ::testing::GTEST_FLAG (list_tests) && ! xserver.start())
        std::cerr << "Could not start Xvfb: tests that open windows will fail.\n";

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
