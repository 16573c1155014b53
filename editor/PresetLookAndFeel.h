#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset menu and the preset dialogs: a near-black menu with a
// thin cream outline, cream Lora text, small capital section headers, lime
// highlights and a lime dot for the ticked entry; dark dialogs with cream text.
// Menu measures are for the 553-pixel-wide editor and multiplied by `scale`;
// dialog fonts do not scale.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PresetLookAndFeel (juce::Typeface::Ptr editorTypeface);
    ~PresetLookAndFeel() override;

    // The editor's typeface at a height, every other font option at its default.
    juce::Font font (float height) const;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;

    // Not a framework call in JUCE 7.0.5: the framework reaches it through the
    // item sizing above (see JuceCompat.h).
    virtual void getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardMenuItemHeight,
                                                                int& idealWidth, int& idealHeight,
                                                                const juce::PopupMenu::Options& options);

    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options) override;

    // The default editor width (553) to the current one; set before each menu.
    float scale = 1.0f;

private:
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};
