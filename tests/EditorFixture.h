#pragma once

#include "FernWardenEditorTestAccess.h"
#include "MessagePump.h"
#include "TempHome.h"
#include "editor/FernWardenEditor.h"
#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;

using EditorAccess = FernWardenEditorTestAccess;

// A processor with its editor, in a fresh HOME so that nothing the editor or a
// preset operation does can reach the real user's files.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<FernWardenProcessor>();
        editor.reset (static_cast<FernWardenEditor*> (processor->createEditor()));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float rawValue (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // The editor drawn at its current size, children included.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    TempHome home;
    std::unique_ptr<FernWardenProcessor> processor;
    std::unique_ptr<FernWardenEditor> editor;
};
