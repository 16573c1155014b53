/*
 * Tests that PresetLookAndFeel scales its popup-menu measures with its `scale` field while dialog
 * fonts stay fixed, and that it sets the dialog colours and draws menu items, separators,
 * backgrounds and section headers as expected. Each test builds its own look-and-feel on the
 * shared Lora typeface and changes `scale` between cases. The drawing helpers paint into cleared
 * ARGB images and read back the alpha and colour of single pixels. The last two tests check that a
 * section header keeps its own measured size once JUCE 7 has enlarged it.
 */
#include "EditorFixture.h"
#include "editor/JuceCompat.h"
#include "editor/Palette.h"

#include <BinaryData.h>

namespace
{
    // The typeface is created from the embedded font data on the first call only, and every later
    // call returns the same pointer, so all look-and-feels in these tests share it.
    juce::Typeface::Ptr lora()
    {
        static juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
            BinaryData::Lora_ttf, static_cast<size_t> (BinaryData::Lora_ttfSize));
        return typeface;
    }

    // About 0.6998. With the font table below, 14 × 387 / 553 gives the 9.797 expected menu font
    // height at this scale.
    constexpr float smallestScale = 387.0f / 553.0f;

    struct ItemSize
    {
        int width = 0, height = 0;
    };

    // Passes 0 as the standard item height and default options, and returns whatever the
    // look-and-feel writes into the two out parameters.
    ItemSize itemSize (PresetLookAndFeel& lf, const juce::String& text, bool separator)
    {
        ItemSize size;
        lf.getIdealPopupMenuItemSizeWithOptions (text, separator, 0, size.width, size.height, {});
        return size;
    }

    ItemSize headerSize (PresetLookAndFeel& lf, const juce::String& text)
    {
        ItemSize size;
        // Passes -1 as the standard item height and default options. The result is compared
        // against real menu header components further down.
        lf.getIdealPopupMenuSectionHeaderSizeWithOptions (text, -1, size.width, size.height, {});
        return size;
    }

    float width (const juce::Font& font, const juce::String& text)
    {
        return compat::getStringBounds (font, text).getWidth();
    }

    // The image starts fully transparent, so any nonzero alpha afterwards was painted by the
    // look-and-feel. The default 200 × 19 matches the item height measured at scale 1.
    juce::Image drawItem (PresetLookAndFeel& lf, const juce::PopupMenu::Item& item, bool highlighted, int w = 200,
                          int h = 19)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItemWithOptions (g, { 0, 0, w, h }, highlighted, item, {});
        return image;
    }

    // Returns the largest alpha byte inside the area. A result of 0 means nothing at all was drawn
    // there.
    juce::uint8 highestAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::uint8 highest = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                highest = juce::jmax (highest, image.getPixelAt (x, y).getAlpha());

        return highest;
    }

    // Translucent pixels are stored premultiplied, so their colour comes back to
    // within a step or two; the alpha byte comes back exactly.
    void expectColour (juce::Colour actual, juce::uint32 expectedArgb)
    {
        const juce::Colour expected { expectedArgb };
        EXPECT_EQ (actual.getAlpha(), expected.getAlpha());
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 3);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3);
    }

    // The item ID is set to 1, a nonzero value, so the item is built as a real selectable entry
    // rather than a bare label.
    juce::PopupMenu::Item menuItem (const juce::String& text, bool enabled = true, bool ticked = false,
                                    juce::Colour colour = {})
    {
        juce::PopupMenu::Item item (text);
        item.itemID = 1;
        item.isEnabled = enabled;
        item.isTicked = ticked;
        item.colour = colour;
        return item;
    }
} // namespace

// At scale 2 every measure doubles. At the smallest scale each one is rounded: for example 19 ×
// 0.6998 = 13.3 gives 13, 18 × 0.6998 = 12.6 gives 13, and 5 × 0.6998 = 3.499 gives 3.
TEST (PresetLookAndFeel, MenuMeasuresFollowTheEditorWidth)
{
    PresetLookAndFeel lf (lora());
    EXPECT_EQ (lf.scale, 1.0f);

    const struct
    {
        float scale;
        int border, itemHeight, separatorHeight, headerHeight;
        float menuFont;
    } cases[] {
        { 1.0f, 5, 19, 9, 18, 14.0f },
        { smallestScale, 3, 13, 6, 13, 9.797f },
        { 2.0f, 10, 38, 18, 36, 28.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        lf.scale = c.scale;
        EXPECT_EQ (lf.getPopupMenuBorderSizeWithOptions ({}), c.border);
        EXPECT_EQ (itemSize (lf, "Open Fern", false).height, c.itemHeight);
        EXPECT_EQ (itemSize (lf, {}, true).height, c.separatorHeight);
        // The separator width stays at 50 whatever the scale.
        EXPECT_EQ (itemSize (lf, {}, true).width, 50);
        EXPECT_EQ (headerSize (lf, "Factory").height, c.headerHeight);
        EXPECT_NEAR (lf.getPopupMenuFont().getHeight(), c.menuFont, 0.001f);
        EXPECT_EQ (lf.getPopupMenuFont().getTypefaceName(), "Lora");

        // Item widths are measured in the menu font, header widths in capitals at 9.
        EXPECT_EQ (itemSize (lf, "Fortune Teller", false).width,
                   juce::roundToInt (52.0f * c.scale + width (lf.getPopupMenuFont(), "Fortune Teller")));
        // At scale 2 the header padding is 80 and the text is measured at 18, in capitals.
        EXPECT_EQ (headerSize (lf, "Factory").width,
                   juce::roundToInt (40.0f * c.scale + width (lf.font (9.0f * c.scale), "FACTORY")));
    }
}

// Every alert font keeps the same height at all three scales. The text button font depends only on
// the button height passed in: 20 gives 11.6 and 40 gives 15.
TEST (PresetLookAndFeel, DialogFontsDoNotScale)
{
    PresetLookAndFeel lf (lora());
    juce::TextButton button;

    for (const float scale : { 1.0f, smallestScale, 2.0f })
    {
        lf.scale = scale;
        EXPECT_EQ (lf.getAlertWindowTitleFont().getHeight(), 19.0f);
        EXPECT_EQ (lf.getAlertWindowMessageFont().getHeight(), 15.0f);
        EXPECT_EQ (lf.getAlertWindowFont().getHeight(), 15.0f);
        EXPECT_NEAR (lf.getTextButtonFont (button, 20).getHeight(), 11.6f, 1e-5f);
        EXPECT_EQ (lf.getTextButtonFont (button, 40).getHeight(), 15.0f);
        EXPECT_EQ (lf.getAlertWindowTitleFont().getTypefaceName(), "Lora");
    }
}

TEST (PresetLookAndFeel, SetsTheDialogColours)
{
    PresetLookAndFeel lf (lora());

    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] {
        { juce::AlertWindow::backgroundColourId, 0xff0d0d0c },
        { juce::AlertWindow::textColourId, 0xffe6e0d2 },
        { juce::AlertWindow::outlineColourId, 0x47e6e0d2 },
        { juce::TextEditor::backgroundColourId, 0xff1b1b19 },
        { juce::TextEditor::textColourId, 0xffe6e0d2 },
        { juce::TextEditor::outlineColourId, 0x40e6e0d2 },
        { juce::TextEditor::focusedOutlineColourId, 0xccc6d63a },
        { juce::TextEditor::highlightColourId, 0x59c6d63a },
        { juce::CaretComponent::caretColourId, 0xffe6e0d2 },
        { juce::TextButton::buttonColourId, 0xff222220 },
        { juce::TextButton::buttonOnColourId, 0xffc6d63a },
        { juce::TextButton::textColourOffId, 0xffe6e0d2 },
        { juce::TextButton::textColourOnId, 0xff111111 },
        { juce::ComboBox::outlineColourId, 0x40e6e0d2 },
    };

    // On failure, the colour ID is printed in hex so the failing entry can be found in the table.
    for (const auto& c : colours)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (PresetLookAndFeel, ItemTextIsDimmedWhenDisabledAndBrightWhenHovered)
{
    PresetLookAndFeel lf (lora());
    lf.scale = 4.0f; // large enough for the stems to cover whole pixels
    // Only columns from x = 100 onwards are measured for text alpha. The background is checked
    // separately at pixel (2, 2).
    const auto textArea = juce::Rectangle<int> (100, 0, 300, 76);
    // The disabled cases come out at about 35% of the enabled alpha: 0xeb becomes 0x52, and 0x9e
    // becomes 0x37.
    const auto ownColour = fwCream.withAlpha (static_cast<juce::uint8> (0x9e));

    const struct
    {
        const char* what;
        juce::PopupMenu::Item item;
        bool highlighted;
        int alpha;
    } cases[] {
        { "plain", menuItem ("Illl"), false, 0xeb },
        { "hovered", menuItem ("Illl"), true, 0xff },
        { "disabled", menuItem ("Illl", false), false, 0x52 },
        { "disabled and hovered", menuItem ("Illl", false), true, 0x52 },
        { "own colour, disabled", menuItem ("Illl", false, false, ownColour), false, 0x37 },
        { "own colour", menuItem ("Illl", true, false, ownColour), false, 0x9e },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The image is 76 rows high, which is the 19-pixel item height multiplied by the scale of
        // 4.
        const auto image = drawItem (lf, c.item, c.highlighted, 400, 76);
        // Thick stems of "I" and "l" are fully covered somewhere.
        EXPECT_NEAR (highestAlpha (image, textArea), c.alpha, 1);
        // Nothing is filled behind a disabled or unhovered item.
        if (! c.highlighted || ! c.item.isEnabled)
        {
            EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
        }
    }
}

TEST (PresetLookAndFeel, TickedAndHoveredItemsGetALimeBackgroundAndTheTickADot)
{
    PresetLookAndFeel lf (lora());

    const struct
    {
        const char* what;
        bool ticked, highlighted;
        juce::uint32 fill;
    } cases[] {
        { "hovered", false, true, 0x1ac6d63a },
        { "ticked", true, false, 0x2bc6d63a },
        { "ticked and hovered", true, true, 0x2bc6d63a },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empty text means only the background fill and the tick dot can appear in the image.
        const auto image = drawItem (lf, menuItem ({}, true, c.ticked), c.highlighted);
        EXPECT_EQ (image.getPixelAt (0, 5).getAlpha(), 0); // one pixel kept clear at each side
        EXPECT_EQ (image.getPixelAt (199, 5).getAlpha(), 0);
        // The fill starts one column in, so columns 1 and 198 carry it while columns 0 and 199
        // stay clear.
        expectColour (image.getPixelAt (1, 5), c.fill);
        expectColour (image.getPixelAt (198, 5), c.fill);
        // The dot: 5 across at 11 from the left, centred on the item's middle (9.5).
        expectColour (image.getPixelAt (13, 9), c.ticked ? fwLime.getARGB() : c.fill);
    }
}

TEST (PresetLookAndFeel, SeparatorIsAShortenedCentredLine)
{
    PresetLookAndFeel lf (lora());
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;

    // The line sits on row 9 and runs from x = 8 to x = 91, leaving 8 clear pixels at each end of
    // the 100-pixel width. Rows 8 and 10 are empty, so the line is one pixel thick.
    const auto image = drawItem (lf, separator, false, 100);
    EXPECT_EQ (image.getPixelAt (7, 9).getAlpha(), 0);
    expectColour (image.getPixelAt (8, 9), 0x29e6e0d2);
    expectColour (image.getPixelAt (91, 9), 0x29e6e0d2);
    EXPECT_EQ (image.getPixelAt (92, 9).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 10).getAlpha(), 0);

    // At a width of 16, the two 8-pixel insets leave no length at all, so nothing may be drawn.
    juce::Image narrow (juce::Image::ARGB, 16, 9, true);
    juce::Graphics g (narrow);
    lf.drawPopupMenuItemWithOptions (g, { 0, 0, 16, 9 }, false, separator, {});
    EXPECT_EQ (highestAlpha (narrow, narrow.getBounds()), 0);
}

TEST (PresetLookAndFeel, MenuBackgroundIsNearBlackWithACreamOutline)
{
    PresetLookAndFeel lf (lora());
    juce::Image image (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackgroundWithOptions (g, 60, 40, {});
    }

    // The centre gets the near-black fill at alpha 0xf6. The edge pixels are brighter in red
    // because the cream outline is drawn over that fill.
    expectColour (image.getPixelAt (30, 20), 0xf60d0d0c);
    // The outline is cream over the fill.
    EXPECT_GT (image.getPixelAt (0, 20).getRed(), 0x30);
    EXPECT_GT (image.getPixelAt (30, 39).getRed(), 0x30);
    EXPECT_GT (image.getPixelAt (59, 0).getRed(), 0x30);
}

// JUCE 7 sizes a section header through the item sizing and enlarges it; the
// header still has to come out at its own size in a real menu.
TEST (PresetLookAndFeel, SectionHeaderGetsItsOwnHeightInARealMenu)
{
    PresetLookAndFeel lf (lora());

    // The menu opens inside a component rather than as a window of its own, so
    // the test needs nothing from a window manager.
    juce::Component parent;
    parent.setBounds (0, 0, 600, 600);
    juce::Component target;
    target.setBounds (100, 100, 200, 20);
    parent.addAndMakeVisible (target);

    for (const float scale : { 1.0f, smallestScale })
    {
        SCOPED_TRACE (scale);
        lf.scale = scale;

        juce::PopupMenu menu;
        menu.setLookAndFeel (&lf);
        menu.addSectionHeader ("Factory");
        menu.addItem (1, "Open Fern");
        // The menu opens inside `parent`. Its window is then found among the parent's children by
        // the component name "menu".
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&parent));

        juce::Component* window = nullptr;

        for (auto* child : parent.getChildren())
            if (child->getName() == "menu")
                window = child;

        ASSERT_NE (window, nullptr);
        // Child 0 is the header and child 1 is the item, in the order they were added.
        ASSERT_GE (window->getNumChildComponents(), 2);

        const auto expected = headerSize (lf, "Factory");
        EXPECT_EQ (window->getChildComponent (0)->getHeight(), expected.height);
        EXPECT_EQ (window->getChildComponent (1)->getHeight(), itemSize (lf, "Open Fern", false).height);

        // The menu is dismissed and messages are pumped so it is gone before the next scale is
        // tried and before `lf`, which the menu uses, goes out of scope.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
    }
}

TEST (PresetLookAndFeel, HeaderSizesSurviveJuce7sEnlargementToTheNearestPixel)
{
    // For each wanted size, the compat undo runs first and JUCE 7's integer enlargement is applied
    // afterwards. A height of 5 can come from no input, since h + h / 2 jumps from 4 to 6, and a
    // width of 4 can come from no input, since w + w / 4 jumps from 3 to 5. These sizes end one
    // pixel over.
    for (int wanted = 1; wanted < 200; ++wanted)
    {
        int width = wanted, height = wanted;
        compat::undoSectionHeaderEnlargement (width, height);

        // What JUCE 7.0.5's header component adds to the measured size.
        const int finalHeight = height + height / 2;
        const int finalWidth = width + width / 4;

        EXPECT_EQ (finalHeight, wanted % 3 == 2 ? wanted + 1 : wanted) << wanted;
        EXPECT_EQ (finalWidth, wanted % 5 == 4 ? wanted + 1 : wanted) << wanted;
    }
}
