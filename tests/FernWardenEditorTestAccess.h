/*
 * Gives tests reference access to the editor's private controls, typeface, shown preset text and
 * name area, and forwards calls to its private preset menu, dialog, and save, rename and delete
 * steps. Every member is a static pass-through that takes the editor by reference and holds no
 * state of its own, so each call acts on the live editor the test passes in.
 */
#pragma once

#include "editor/FernWardenEditor.h"

// The one door through which tests reach the editor's private parts; defined
// once here, since every test file must see the same definition.
struct FernWardenEditorTestAccess
{
    static ArtKnob& gainKnob (FernWardenEditor& e) { return e.gainKnob; }
    static ArtKnob& volumeKnob (FernWardenEditor& e) { return e.volumeKnob; }
    static ArtToggle& boomToggle (FernWardenEditor& e) { return e.boomToggle; }
    static ArtToggle& brightToggle (FernWardenEditor& e) { return e.brightToggle; }
    static ArtFootswitch& footswitch (FernWardenEditor& e) { return e.footswitch; }
    // Returns the reference-counted pointer by value, so a test holding it keeps the typeface
    // alive for as long as it holds it.
    static juce::Typeface::Ptr typeface (FernWardenEditor& e) { return e.typeface; }
    static const juce::String& shownPresetText (FernWardenEditor& e) { return e.shownPresetText; }
    // Returns a copy of the rectangle, so a layout change made after the call does not show in
    // what a test already took.
    static juce::Rectangle<float> nameArea (FernWardenEditor& e) { return e.nameArea; }

    static juce::PopupMenu buildPresetMenu (FernWardenEditor& editor) { return editor.buildPresetMenu(); }
    static void showPresetMenu (FernWardenEditor& editor) { editor.showPresetMenu(); }

    static void showDialog (FernWardenEditor& editor, const juce::String& title, const juce::String& message,
                            const juce::String& okText, bool withCancel, bool withTextField,
                            const juce::String& initialText, std::function<void (bool, const juce::String&)> onDone)
    {
        // onDone is moved on, so the caller's function object is handed to the editor rather than
        // copied.
        editor.showDialog (title, message, okText, withCancel, withTextField, initialText, std::move (onDone));
    }

    static void savePresetAs (FernWardenEditor& editor) { editor.savePresetAs(); }
    static void renamePreset (FernWardenEditor& editor) { editor.renamePreset(); }
    static void deletePreset (FernWardenEditor& editor) { editor.deletePreset(); }

    // Hands back a raw pointer without taking ownership; the editor's currentDialog still decides
    // how long the dialog lives.
    static juce::AlertWindow* currentDialog (FernWardenEditor& editor) { return editor.currentDialog.getComponent(); }
    static PresetLookAndFeel& lookAndFeel (FernWardenEditor& editor) { return editor.lookAndFeel; }
};
