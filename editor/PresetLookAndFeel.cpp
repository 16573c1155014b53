/*
 * Draws the preset menu and the preset dialogs in the editor's typeface and palette. Every menu
 * measure is multiplied by the public `scale` field, which must be set before the menu is shown.
 * Dialog fonts and colours stay the same at every size. Sizing goes through the framework's
 * item-size call, which also serves section headers by way of the compat helpers, and the sizes it
 * reports must match the drawing calls: the item text inset, the header insets and the separator
 * height use the same constants.
 */
#include "PresetLookAndFeel.h"

#include "JuceCompat.h"
#include "Palette.h"

namespace
{
    // Sizes in pixels of the 553-pixel-wide editor, multiplied by `scale`.
    constexpr float menuFontHeight = 14.0f;
    constexpr float colouredItemFontHeight = 12.5f;
    constexpr float headerFontHeight = 9.0f;
    constexpr float headerKerning = 0.2f;
    constexpr float headerLeftInset = 12.0f;
    constexpr float headerTopInset = 4.0f;
    constexpr float headerHeight = 18.0f;
    constexpr float headerExtraWidth = 40.0f;
    constexpr float itemHeight = 19.0f;
    constexpr float itemExtraWidth = 52.0f;
    constexpr float itemTextInset = 25.0f;
    constexpr float separatorHeight = 9.0f;
    constexpr int separatorWidth = 50; // not scaled
    constexpr float separatorEndInset = 8.0f;
    constexpr float menuBorder = 5.0f;
    constexpr float tickDotLeft = 11.0f;
    constexpr float tickDotSize = 5.0f;

    // Dialog sizes, fixed at every editor size.
    constexpr float dialogTitleFontHeight = 19.0f;
    constexpr float dialogTextFontHeight = 15.0f;
    constexpr float buttonFontPerHeight = 0.58f;
    constexpr float buttonFontMaxHeight = 15.0f;

    constexpr float disabledTextAlpha = 0.35f;

    const juce::Colour menuBackground { 0xf60d0d0c };
    const juce::Colour dialogBackground { 0xff0d0d0c };
    const juce::Colour textFieldBackground { 0xff1b1b19 };
    const juce::Colour buttonBackground { 0xff222220 };
    const juce::Colour buttonOnText { 0xff111111 };

    // Replaces the alpha with a byte from 0 to 255 rather than scaling it.
    juce::Colour withAlphaByte (juce::Colour colour, int alpha)
    {
        return colour.withAlpha (static_cast<juce::uint8> (alpha));
    }

    float textWidth (const juce::String& text, const juce::Font& font)
    {
        // Width of the glyphs laid out on one line, whitespace included.
        return compat::getStringBounds (font, text).getWidth();
    }
} // namespace

// The typeface may be null. The fonts then fall back to the default face at the same height.
PresetLookAndFeel::PresetLookAndFeel (juce::Typeface::Ptr editorTypeface)
    : typeface (std::move (editorTypeface))
{
    setColour (juce::AlertWindow::backgroundColourId, dialogBackground);
    setColour (juce::AlertWindow::textColourId, fwCream);
    setColour (juce::AlertWindow::outlineColourId, withAlphaByte (fwCream, 0x47));
    setColour (juce::TextEditor::backgroundColourId, textFieldBackground);
    setColour (juce::TextEditor::textColourId, fwCream);
    setColour (juce::TextEditor::outlineColourId, withAlphaByte (fwCream, 0x40));
    setColour (juce::TextEditor::focusedOutlineColourId, withAlphaByte (fwLime, 0xcc));
    setColour (juce::TextEditor::highlightColourId, withAlphaByte (fwLime, 0x59));
    setColour (juce::CaretComponent::caretColourId, fwCream);
    setColour (juce::TextButton::buttonColourId, buttonBackground);
    setColour (juce::TextButton::buttonOnColourId, fwLime);
    setColour (juce::TextButton::textColourOffId, fwCream);
    setColour (juce::TextButton::textColourOnId, buttonOnText);
    // Text buttons are outlined in this colour, and the alert window gives its
    // text fields this outline too.
    setColour (juce::ComboBox::outlineColourId, withAlphaByte (fwCream, 0x40));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

juce::Font PresetLookAndFeel::font (float height) const
{
    return compat::makeFont (typeface, height);
}

juce::Font PresetLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font follows the button's height up to a cap. A 20-pixel button gets 11.6, and a
    // 30-pixel one would get 17.4 but is held at 15.
    return font (juce::jmin (static_cast<float> (buttonHeight) * buttonFontPerHeight, buttonFontMaxHeight));
}

juce::Font PresetLookAndFeel::getAlertWindowTitleFont() { return font (dialogTitleFontHeight); }
juce::Font PresetLookAndFeel::getAlertWindowMessageFont() { return font (dialogTextFontHeight); }
juce::Font PresetLookAndFeel::getAlertWindowFont() { return font (dialogTextFontHeight); }

juce::Font PresetLookAndFeel::getPopupMenuFont() { return font (menuFontHeight * scale); }

int PresetLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    // Rounded only after scaling, so at scale 0.5 the border is roundToInt (2.5).
    return juce::roundToInt (menuBorder * scale);
}

void PresetLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                              int standardMenuItemHeight, int& idealWidth,
                                                              int& idealHeight, const juce::PopupMenu::Options& options)
{
    // A negative standard height means the framework is measuring a section header. The header
    // size is worked out first and then pre-shrunk, so the framework's enlargement lands exactly
    // on it. At scale 1 a height of 18 becomes 12, and 12 + 12 / 2 gives back 18.
    if (compat::isSectionHeaderMeasurement (standardMenuItemHeight))
    {
        getIdealPopupMenuSectionHeaderSizeWithOptions (text, standardMenuItemHeight, idealWidth, idealHeight, options);
        compat::undoSectionHeaderEnlargement (idealWidth, idealHeight);
        return;
    }

    if (isSeparator)
    {
        idealWidth = separatorWidth;
        // Only the height scales; the width stays at its fixed value.
        idealHeight = juce::roundToInt (separatorHeight * scale);
        return;
    }

    idealHeight = juce::roundToInt (itemHeight * scale);
    // At scale 1 a label 100 pixels wide asks for 52 + 100 = 152.
    idealWidth = juce::roundToInt (itemExtraWidth * scale + textWidth (text, getPopupMenuFont()));
}

void PresetLookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int, int& idealWidth,
                                                                       int& idealHeight, const juce::PopupMenu::Options&)
{
    // Measured without the kerning the header is drawn with.
    idealHeight = juce::roundToInt (headerHeight * scale);
    // The width is measured in capitals because the header is drawn in capitals.
    idealWidth = juce::roundToInt (headerExtraWidth * scale + textWidth (text.toUpperCase(), font (headerFontHeight * scale)));
}

void PresetLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                            const juce::PopupMenu::Options&)
{
    g.fillAll (menuBackground);
    g.setColour (withAlphaByte (fwCream, 0x47));
    // A one-pixel outline around the menu's full bounds.
    g.drawRect (juce::Rectangle<int> (width, height).toFloat(), 1.0f);
}

void PresetLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                               const juce::String& sectionName,
                                                               const juce::PopupMenu::Options&)
{
    g.setColour (withAlphaByte (fwCream, 0x73));
    g.setFont (compat::makeFont (typeface, headerFontHeight * scale, headerKerning));

    const auto textArea = area.toFloat().withTrimmedLeft (headerLeftInset * scale).withTrimmedTop (headerTopInset * scale);
    g.drawText (sectionName.toUpperCase(), textArea, juce::Justification::centredLeft, true);
}

void PresetLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      bool isHighlighted, const juce::PopupMenu::Item& item,
                                                      const juce::PopupMenu::Options&)
{
    const auto bounds = area.toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    if (item.isSeparator)
    {
        // The rule is centred and shortened by the inset at each end, never below zero length. A
        // 100-wide item at scale 1 gets an 84-pixel rule.
        const float length = juce::jmax (0.0f, w - 2.0f * separatorEndInset * scale);
        g.setColour (withAlphaByte (fwCream, 0x29));
        g.fillRect (juce::Rectangle<float> (x + w / 2.0f - length / 2.0f, y + h / 2.0f - 0.5f, length, 1.0f));
        return;
    }

    if (item.isTicked || (isHighlighted && item.isEnabled))
    {
        // A ticked entry keeps its tint whether or not it is highlighted, and it uses a stronger
        // alpha than a highlight alone. Disabled items are never highlighted.
        g.setColour (withAlphaByte (fwLime, item.isTicked ? 0x2b : 0x1a));
        // The fill is inset one pixel at each side, and its width never goes negative.
        g.fillRect (juce::Rectangle<float> (x + 1.0f, y, juce::jmax (0.0f, w - 2.0f), h));

        if (item.isTicked)
        {
            g.setColour (fwLime);
            // The dot is centred on the row's middle, inside the text inset.
            g.fillEllipse (x + tickDotLeft * scale, y + h / 2.0f - tickDotSize * 0.5f * scale,
                           tickDotSize * scale, tickDotSize * scale);
        }
    }

    // A fully transparent item colour counts as no colour of its own, so the text falls back to
    // cream.
    const bool hasOwnColour = item.colour.getAlpha() != 0;
    const auto baseColour = hasOwnColour ? item.colour : withAlphaByte (fwCream, 0xeb);

    if (! item.isEnabled)
        g.setColour (baseColour.withMultipliedAlpha (disabledTextAlpha));
    else
        g.setColour (isHighlighted ? withAlphaByte (baseColour, 0xff) : baseColour);

    // Entries with their own colour use the smaller font.
    g.setFont (hasOwnColour ? font (colouredItemFontHeight * scale) : getPopupMenuFont());

    const float textInset = itemTextInset * scale;
    // The text starts after the inset that leaves room for the tick dot. Its width is clamped at
    // zero, and text that does not fit is shortened with an ellipsis.
    g.drawText (item.text, juce::Rectangle<float> (x + textInset, y, juce::jmax (0.0f, w - textInset), h),
                juce::Justification::centredLeft, true);
}
