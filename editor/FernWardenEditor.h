/*
 * Declares the editor that lays controls over the background, binds them to the processor's
 * parameter tree and runs the preset bar. A bypass change reaches parameterChanged, which asks for
 * an async update, so handleAsyncUpdate repaints on the message thread. The timer polls the preset
 * text, and the preset methods show the menu and one in-editor dialog at a time.
 */
#pragma once

#include "ArtFootswitch.h"
#include "ArtKnob.h"
#include "ArtToggle.h"
#include "PresetLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FernWardenProcessor;

// The pedal face: a photographic background with two knobs, two voicing
// switches, the bypass footswitch and the preset bar with its menu and dialogs.
// All geometry is in pixels of the 1106 x 1387 background, scaled by width / 1106.
class FernWardenEditor : public juce::AudioProcessorEditor,
                         public juce::AsyncUpdater,
                         public juce::Timer,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit FernWardenEditor (FernWardenProcessor& processorToEdit);
    ~FernWardenEditor() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

private:
    friend struct FernWardenEditorTestAccess;

    // Preset bar, menu and dialogs.
    void showPresetMenu();
    void dismissPresetMenu();
    juce::PopupMenu buildPresetMenu();
    void showDialog (const juce::String& title, const juce::String& message, const juce::String& okText,
                     bool withCancel, bool withTextField, const juce::String& initialText,
                     std::function<void (bool, const juce::String&)> onDone);
    void savePresetAs();
    void savePresetNamed (const juce::String& name);
    void renamePreset();
    void deletePreset();

    FernWardenProcessor& processor;
    juce::Typeface::Ptr typeface;
    // Built from typeface, so it must stay declared after it; members initialise in declaration
    // order.
    PresetLookAndFeel lookAndFeel;
    // Becomes null by itself once the modal manager deletes the dialog.
    juce::Component::SafePointer<juce::AlertWindow> currentDialog;
    // The preset text last painted; the timer repaints only when this differs.
    juce::String shownPresetText;
    juce::Image background;
    juce::Image ledOff;
    ArtKnob gainKnob;
    ArtKnob volumeKnob;
    ArtToggle boomToggle;
    ArtToggle brightToggle;
    ArtFootswitch footswitch;
    // Declared after the controls so that they are destroyed first, while their controls still
    // exist.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trebleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    // Background pixels, compared with the mouse position divided by scale. The three areas abut:
    // 314 + 59 = 373, 373 + 354 = 727, 727 + 59 = 786.
    const juce::Rectangle<float> leftArrowArea { 314.0f, 92.0f, 59.0f, 50.0f };
    const juce::Rectangle<float> nameArea { 373.0f, 92.0f, 354.0f, 50.0f };
    const juce::Rectangle<float> rightArrowArea { 727.0f, 92.0f, 59.0f, 50.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FernWardenEditor)
};
