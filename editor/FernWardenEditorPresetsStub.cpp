// Stand-in for the preset bar, menu and dialogs until they are merged in;
// delete this file when editor/FernWardenEditorPresets.cpp arrives.
#include "FernWardenEditor.h"

void FernWardenEditor::mouseUp (const juce::MouseEvent&) {}
void FernWardenEditor::showPresetMenu() {}
void FernWardenEditor::showDialog (const juce::String&, const juce::String&, const juce::String&, bool, bool,
                                   const juce::String&, std::function<void (bool, const juce::String&)>)
{
}
void FernWardenEditor::savePresetAs() {}
void FernWardenEditor::savePresetNamed (const juce::String&) {}
void FernWardenEditor::renamePreset() {}
void FernWardenEditor::deletePreset() {}
