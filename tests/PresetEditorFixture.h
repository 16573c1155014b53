#pragma once

#include "EditorFixture.h"
#include "FernWardenEditorTestAccess.h"
#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// A processor and its editor on the desktop, driven the way a user drives them:
// clicks on the bar, keys and button clicks in the dialogs, with the message
// loop run in between so that menu actions and dialog answers arrive.
class PresetEditorFixture : public ::testing::Test
{
public:
    using Access = FernWardenEditorTestAccess;

    static constexpr int openingWidth = 553;
    static constexpr int openingHeight = 693;

    void SetUp() override { openEditor(); }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        pump();
    }

    void openEditor()
    {
        editor = std::make_unique<FernWardenEditor> (processor);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
    }

    // Widths at the editor's fixed aspect ratio of 1106 by 1387.
    void resizeEditor (int width)
    {
        editor->setSize (width, juce::roundToInt (width * 1387.0 / 1106.0));
    }

    PresetManager& presets() { return processor.presetManager; }

    juce::File userFile (const juce::String& name) { return presets().fileFor (name); }

    void writeUserPreset (const juce::String& name, float gain = 7.0f, float volume = 3.0f)
    {
        PresetManager::Preset preset;
        preset.name = name;
        preset.gain = gain;
        preset.volume = volume;
        preset.punch = true;
        ASSERT_TRUE (PresetManager::writeFile (userFile (name), preset));
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameterValue (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Menu actions, button clicks and dialog answers each take a turn or two of
    // the message loop; this runs it long enough for a whole chain of them.
    static void pump (int milliseconds = 100) { pumpMessages (milliseconds); }

    juce::AlertWindow* dialog()
    {
        if (editor == nullptr)
            return nullptr;

        for (auto* child : editor->getChildren())
            if (auto* window = dynamic_cast<juce::AlertWindow*> (child); window != nullptr && window->isVisible())
                return window;

        return nullptr;
    }

    // The message under the title; the window itself keeps it only in the
    // description it gives accessibility clients, "title. message".
    juce::String dialogMessage()
    {
        auto* window = dialog();
        return window != nullptr ? window->getDescription().fromFirstOccurrenceOf (window->getName() + ". ", false, false)
                                 : juce::String();
    }

    juce::TextEditor* nameField()
    {
        auto* window = dialog();
        return window != nullptr ? window->getTextEditor ("name") : nullptr;
    }

    // The dialog's buttons from left to right.
    std::vector<juce::TextButton*> dialogButtons()
    {
        std::vector<juce::TextButton*> buttons;

        if (auto* window = dialog())
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    buttons.push_back (button);

        std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        return buttons;
    }

    juce::StringArray dialogButtonTexts()
    {
        juce::StringArray texts;

        for (auto* button : dialogButtons())
            texts.add (button->getButtonText());

        return texts;
    }

    // Typing over whatever is selected in the field, as the keyboard would,
    // once the dialog is up: a field's own pending updates from being filled
    // in run first, as they do before a person can reach the keyboard.
    void type (const juce::String& text)
    {
        pump (20);
        auto* field = nameField();
        ASSERT_NE (field, nullptr);
        field->insertTextAtCaret (text);
    }

    // A key as the window system hands it to the editor's window: to the
    // focused component, or to the dialog while the dialog is modal.
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (dialog(), nullptr);
        editor->getPeer()->handleKeyPress (key);
        pump();
    }

    void pressReturn() { press (juce::KeyPress (juce::KeyPress::returnKey)); }
    void pressEscape() { press (juce::KeyPress (juce::KeyPress::escapeKey)); }

    void click (const juce::String& buttonText)
    {
        for (auto* button : dialogButtons())
        {
            if (button->getButtonText() == buttonText)
            {
                button->triggerClick();
                pump();
                return;
            }
        }

        FAIL() << "no button " << buttonText;
    }

    TempHome home;
    FernWardenProcessor processor;
    std::unique_ptr<FernWardenEditor> editor;
};
