#include "FernWardenEditor.h"

#include "JuceCompat.h"
#include "Palette.h"
#include "PresetBarGeometry.h"
#include "engine/FernWardenProcessor.h"

#include <BinaryData.h>

namespace
{
    // Background pixels: the image is 1106 x 1387 and every position below is
    // one of its pixels, scaled by editor width / 1106.
    constexpr int backgroundWidthPixels = 1106, backgroundHeightPixels = 1387;
    constexpr int minimumWidth = 387, minimumHeight = 485;
    constexpr int openingWidth = 553, openingHeight = 693;

    const juce::Rectangle<float> gainKnobArea { 345.0f, 308.0f, 147.0f, 147.0f };
    const juce::Rectangle<float> volumeKnobArea { 620.0f, 392.0f, 147.0f, 147.0f };
    const juce::Rectangle<float> boomToggleArea { 319.0f, 957.0f, 72.0f, 72.0f };
    const juce::Rectangle<float> brightToggleArea { 712.0f, 957.0f, 72.0f, 72.0f };
    const juce::Rectangle<float> footswitchArea { 483.0f, 1005.0f, 133.0f, 135.0f };
    const juce::Rectangle<float> lampArea { 526.0f, 254.0f, 52.0f, 52.0f };

    const juce::Point<float> gainKnobPivot { 73.0f, 72.5f }; // in the knob image's own pixels
    const juce::Point<float> volumeKnobPivot { 72.5f, 72.5f };

    constexpr double knobDefaultValue = 5.0;
    constexpr int presetPollHz = 15;
    constexpr float bypassThreshold = 0.5f;
    constexpr float presetFontHeight = 28.0f;
    const juce::String modifiedMarker { " *" };
    const juce::Colour menuTriangleColour { 0xfff4f1ea };

    // The current preset's name, marked when the parameters have moved off it.
    juce::String presetTextOf (const PresetManager& presets)
    {
        const auto name = presets.currentPreset().preset.name;
        return presets.isModified() ? name + modifiedMarker : name;
    }

    juce::Image loadImage (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    // Knobs and switches are square: their height is their rounded width.
    juce::Rectangle<int> scaledBounds (juce::Rectangle<float> area, float scale, bool square)
    {
        const int width = juce::roundToInt (area.getWidth() * scale);
        return { juce::roundToInt (area.getX() * scale), juce::roundToInt (area.getY() * scale), width,
                 square ? width : juce::roundToInt (area.getHeight() * scale) };
    }
} // namespace

FernWardenEditor::FernWardenEditor (FernWardenProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::Lora_ttf,
                                                         static_cast<size_t> (BinaryData::Lora_ttfSize))),
      lookAndFeel (typeface),
      gainKnob (loadImage (BinaryData::knob_gain_png, BinaryData::knob_gain_pngSize), gainKnobArea.getPosition(),
                gainKnobPivot),
      volumeKnob (loadImage (BinaryData::knob_volume_png, BinaryData::knob_volume_pngSize),
                  volumeKnobArea.getPosition(), volumeKnobPivot),
      boomToggle (loadImage (BinaryData::toggle_boom_down_png, BinaryData::toggle_boom_down_pngSize)),
      brightToggle (loadImage (BinaryData::toggle_bright_down_png, BinaryData::toggle_bright_down_pngSize))
{
    background = loadImage (BinaryData::background_png, BinaryData::background_pngSize);
    ledOff = loadImage (BinaryData::led_off_png, BinaryData::led_off_pngSize);

    // A double-click, or a click with Alt alone, returns a knob to its default.
    for (auto* knob : { &gainKnob, &volumeKnob })
        knob->setDoubleClickReturnValue (true, knobDefaultValue);

    boomToggle.setTooltip ("Boom / Punch");
    brightToggle.setTooltip ("Bright / Dark");

    for (juce::Component* control : std::initializer_list<juce::Component*> { &gainKnob, &volumeKnob, &boomToggle,
                                                                               &brightToggle, &footswitch })
    {
        control->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (control);
    }

    footswitch.setClickingTogglesState (true);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    auto& tree = processor.apvts;
    gainAttachment = std::make_unique<SliderAttachment> (tree, "gain", gainKnob);
    volumeAttachment = std::make_unique<SliderAttachment> (tree, "volume", volumeKnob);
    bassAttachment = std::make_unique<ButtonAttachment> (tree, "bass", boomToggle);
    trebleAttachment = std::make_unique<ButtonAttachment> (tree, "treble", brightToggle);
    bypassAttachment = std::make_unique<ButtonAttachment> (tree, "bypass", footswitch);

    // The only parameter the editor hears about directly: the lamp follows it.
    // The modified marker is polled instead.
    tree.addParameterListener ("bypass", this);

    // May be called from a host thread: it only asks for a repaint later.
    processor.presetManager.onChange = [this] { triggerAsyncUpdate(); };

    startTimerHz (presetPollHz);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, backgroundWidthPixels, backgroundHeightPixels);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (backgroundWidthPixels) / backgroundHeightPixels);
    setSize (openingWidth, openingHeight);
}

FernWardenEditor::~FernWardenEditor()
{
    stopTimer();

    // Before the look-and-feel it uses goes.
    currentDialog.deleteAndZero();
    dismissPresetMenu();

    // Waits for a call already running on a host thread, so none can reach this
    // editor once the callback is cleared.
    processor.presetManager.onChange = nullptr;
    processor.apvts.removeParameterListener ("bypass", this);
    cancelPendingUpdate();
}

// The framework deletes a dismissed menu's window only in a later turn of the
// message loop, and until then the window would still refer to the editor's
// look-and-feel. So an open menu lets go of the look-and-feel first and is then
// dismissed without a choice. Only this editor's menu: another instance's menu
// may be open in the same host.
void FernWardenEditor::dismissPresetMenu()
{
    for (auto* child : getChildren())
    {
        if (&child->getLookAndFeel() == &lookAndFeel && child->isCurrentlyModal (false))
        {
            child->setLookAndFeel (nullptr);
            child->exitModalState (0);
            child->setVisible (false);
        }
    }
}

void FernWardenEditor::resized()
{
    const float scale = PresetBarGeometry::scaleFor (getWidth());

    gainKnob.scale = scale;
    volumeKnob.scale = scale;

    gainKnob.setBounds (scaledBounds (gainKnobArea, scale, true));
    volumeKnob.setBounds (scaledBounds (volumeKnobArea, scale, true));
    boomToggle.setBounds (scaledBounds (boomToggleArea, scale, true));
    brightToggle.setBounds (scaledBounds (brightToggleArea, scale, true));
    footswitch.setBounds (scaledBounds (footswitchArea, scale, false));
}

//==============================================================================
void FernWardenEditor::paint (juce::Graphics& g)
{
    const float scale = PresetBarGeometry::scaleFor (getWidth());

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());

    if (auto* bypass = processor.apvts.getRawParameterValue ("bypass"))
        if (bypass->load() > bypassThreshold && ledOff.isValid())
            g.drawImage (ledOff, lampArea * scale);

    const auto text = presetTextOf (processor.presetManager);
    const float fontHeight = presetFontHeight * scale;
    auto font = compat::makeFont (typeface, fontHeight);
    const auto layout = PresetBarGeometry::layOut (nameArea, scale, fontHeight,
                                                   compat::getStringBounds (font, text).getWidth());

    if (layout.shrunk)
        font = compat::makeFont (typeface, layout.fontHeight);

    g.setColour (fwCream);
    g.setFont (font);
    g.drawText (text, layout.textBox, juce::Justification::centredLeft, false);

    juce::Path triangle;
    triangle.addTriangle (layout.triangle[0], layout.triangle[1], layout.triangle[2]);
    g.setColour (menuTriangleColour);
    g.fillPath (triangle);
}

void FernWardenEditor::timerCallback()
{
    auto text = presetTextOf (processor.presetManager);

    if (text == shownPresetText)
        return;

    shownPresetText = std::move (text);

    const float scale = PresetBarGeometry::scaleFor (getWidth());
    repaint (PresetBarGeometry::repaintArea (leftArrowArea.getUnion (nameArea).getUnion (rightArrowArea), scale));
}

// Whatever thread the change comes from, the lamp is redrawn by one repaint on
// the message thread.
void FernWardenEditor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void FernWardenEditor::handleAsyncUpdate()
{
    repaint();
}
