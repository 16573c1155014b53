#pragma once

#include "editor/FernWardenEditor.h"

// The one door through which tests reach the editor's private preset bar, menu
// and dialog members.
struct FernWardenEditorTestAccess
{
    static juce::PopupMenu buildPresetMenu (FernWardenEditor& editor) { return editor.buildPresetMenu(); }
    static void showPresetMenu (FernWardenEditor& editor) { editor.showPresetMenu(); }

    static void showDialog (FernWardenEditor& editor, const juce::String& title, const juce::String& message,
                            const juce::String& okText, bool withCancel, bool withTextField,
                            const juce::String& initialText, std::function<void (bool, const juce::String&)> onDone)
    {
        editor.showDialog (title, message, okText, withCancel, withTextField, initialText, std::move (onDone));
    }

    static void savePresetAs (FernWardenEditor& editor) { editor.savePresetAs(); }
    static void renamePreset (FernWardenEditor& editor) { editor.renamePreset(); }
    static void deletePreset (FernWardenEditor& editor) { editor.deletePreset(); }

    static juce::AlertWindow* currentDialog (FernWardenEditor& editor) { return editor.currentDialog.getComponent(); }
    static PresetLookAndFeel& lookAndFeel (FernWardenEditor& editor) { return editor.lookAndFeel; }
};
