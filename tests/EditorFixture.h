#pragma once

#include "MessagePump.h"
#include "TempHome.h"
#include "editor/FernWardenEditor.h"
#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::pumpMessages;

// Reaches the editor's private parts for the tests.
struct FernWardenEditorTestAccess
{
    static ArtKnob& gainKnob (FernWardenEditor& e) { return e.gainKnob; }
    static ArtKnob& volumeKnob (FernWardenEditor& e) { return e.volumeKnob; }
    static ArtToggle& boomToggle (FernWardenEditor& e) { return e.boomToggle; }
    static ArtToggle& brightToggle (FernWardenEditor& e) { return e.brightToggle; }
    static ArtFootswitch& footswitch (FernWardenEditor& e) { return e.footswitch; }
    static PresetLookAndFeel& lookAndFeel (FernWardenEditor& e) { return e.lookAndFeel; }
    static juce::Typeface::Ptr typeface (FernWardenEditor& e) { return e.typeface; }
    static const juce::String& shownPresetText (FernWardenEditor& e) { return e.shownPresetText; }
    static juce::Rectangle<float> nameArea (FernWardenEditor& e) { return e.nameArea; }
};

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
