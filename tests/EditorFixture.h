#pragma once

#include "FernWardenEditorTestAccess.h"
#include "editor/FernWardenEditor.h"
#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace juce
{
    // JUCE's own step of its message loop (JUCE 7 offers runDispatchLoopUntil
    // only with modal loops enabled, which the plug-in does not enable).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on this, the message thread, for a while.
inline void pumpMessages (int milliseconds = 50)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;

    while (juce::Time::currentTimeMillis() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

using EditorAccess = FernWardenEditorTestAccess;

// A processor with its editor, in a fresh HOME so that nothing the editor or a
// preset operation does can reach the real user's files.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* previous = std::getenv ("HOME");
        previousHome = previous != nullptr ? previous : "";
        home = juce::File::createTempFile ("fern-warden-editor-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<FernWardenProcessor>();
        editor.reset (static_cast<FernWardenEditor*> (processor->createEditor()));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float rawValue (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // The editor drawn at its current size, children included.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::String previousHome;
    juce::File home;
    std::unique_ptr<FernWardenProcessor> processor;
    std::unique_ptr<FernWardenEditor> editor;
};
