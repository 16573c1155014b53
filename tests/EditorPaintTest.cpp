/*
 * Checks the preset bar's geometry on its own and the editor's painting through snapshots.
 * PresetBarGeometry::layOut and repaintArea are called directly with the full-size name area and
 * bar and a scale. The editor tests compare snapshots pixel by pixel, so a change must appear
 * where expected and nowhere else; the helpers below measure brightness, compare areas and find
 * the menu triangle. Timer, bypass and preset changes are checked through shownPresetText and
 * isUpdatePending, pumping messages until the pending update clears.
 */
#include "EditorFixture.h"
#include "editor/JuceCompat.h"
#include "editor/PresetBarGeometry.h"

#include <thread>

namespace
{
    // Both rectangles are at scale 1 (editor width 1106); the tests pass the scale separately.
    const juce::Rectangle<float> nameArea { 373.0f, 92.0f, 354.0f, 50.0f };
    const juce::Rectangle<float> presetBar { 314.0f, 92.0f, 472.0f, 50.0f };

    void expectPoint (juce::Point<float> actual, float x, float y)
    {
        EXPECT_NEAR (actual.x, x, 1e-4f);
        EXPECT_NEAR (actual.y, y, 1e-4f);
    }

    // Mean brightness (0 to 255) of an area.
    double brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Perceived brightness (0 to 1) is scaled to 255 for each pixel and averaged over the
        // area.
        double total = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                total += image.getPixelAt (x, y).getPerceivedBrightness() * 255.0;

        return total / (area.getWidth() * area.getHeight());
    }

    // Exact ARGB equality for each pixel in the area.
    bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Pixels that differ between two images, except inside one area.
    int differencesOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> allowed)
    {
        // A count of 0 means that every difference lies inside allowed.
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! allowed.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }

    // The columns of a row band painted in the menu triangle's colour.
    juce::Range<int> triangleColumns (const juce::Image& image, int top, int bottom)
    {
        // Only pixels of exactly this colour count, so antialiased edge pixels of another shade
        // stay out and the columns cover the solid interior.
        const juce::Colour triangle { 0xfff4f1ea };
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = top; y < bottom; ++y)
                if (image.getPixelAt (x, y) == triangle)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                }

        // The end is exclusive; with no match the range is -1 to 0.
        return { first, last + 1 };
    }
} // namespace

TEST (PresetBarGeometry, CentresTextAndTriangleAndShrinksTooWideText)
{
    // At scale 0.5 the name area is 186.5, 46, 177, 25, with its centre at 275; in the case "fits
    // at 553" the box starts at 218.25 and is 102 wide (the text plus 2), and the triangle ends at
    // 326.25 + 5.5 = 331.75, so (218.25 + 331.75) / 2 = 275 shows box and triangle centred
    // together.
    const struct
    {
        const char* what;
        float scale, measured;
        float fontHeight, textWidth;
        juce::Rectangle<float> box;
        float tx, ty;
    } cases[] {
        { "fits at 553", 0.5f, 100.0f, 14.0f, 100.0f, { 218.25f, 46.0f, 102.0f, 25.0f }, 326.25f, 57.25f },
        { "too wide at 553", 0.5f, 200.0f, 10.465f, 149.5f, { 193.5f, 46.0f, 151.5f, 25.0f }, 351.0f, 57.25f },
        { "exactly as wide as it may be", 0.5f, 149.5f, 14.0f, 149.5f, { 193.5f, 46.0f, 151.5f, 25.0f }, 351.0f, 57.25f },
        { "empty", 0.5f, 0.0f, 14.0f, 0.0f, { 268.25f, 46.0f, 2.0f, 25.0f }, 276.25f, 57.25f },
        { "fits at 1106", 1.0f, 100.0f, 28.0f, 100.0f, { 486.5f, 92.0f, 102.0f, 50.0f }, 602.5f, 114.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Text wider than 149.5 at scale 0.5 is capped there, and the font shrinks by the same
        // ratio: 14 * 149.5 / 200 = 10.465. Text exactly 149.5 wide keeps its font.
        const auto layout = PresetBarGeometry::layOut (nameArea, c.scale, 28.0f * c.scale, c.measured);

        EXPECT_NEAR (layout.fontHeight, c.fontHeight, 1e-4f);
        // The shrunk flag is set exactly when the font differs from the requested 28 * scale.
        EXPECT_EQ (layout.shrunk, c.fontHeight != 28.0f * c.scale);
        EXPECT_NEAR (layout.textWidth, c.textWidth, 1e-4f);
        EXPECT_NEAR (layout.textBox.getX(), c.box.getX(), 1e-4f);
        EXPECT_NEAR (layout.textBox.getY(), c.box.getY(), 1e-4f);
        EXPECT_NEAR (layout.textBox.getWidth(), c.box.getWidth(), 1e-4f);
        EXPECT_NEAR (layout.textBox.getHeight(), c.box.getHeight(), 1e-4f);
        expectPoint (layout.triangle[0], c.tx, c.ty);
        expectPoint (layout.triangle[1], c.tx + 11.0f * c.scale, c.ty);
        // The third vertex lies halfway across and 6.5 * scale below the first two, so the
        // triangle points down.
        expectPoint (layout.triangle[2], c.tx + 5.5f * c.scale, c.ty + 6.5f * c.scale);
    }
}

TEST (PresetBarGeometry, RepaintsThePresetBarRoundedEdgeByEdge)
{
    const struct
    {
        int width;
        juce::Rectangle<int> area;
    } cases[] {
        { 553, { 157, 46, 236, 25 } },
        { 387, { 110, 32, 165, 17 } },
        { 1106, { 314, 92, 472, 50 } },
    };

    // The scale is width / 1106; at 553 it is 0.5, so the bar 314, 92, 472, 50 halves to 157, 46,
    // 236, 25.
    for (const auto& c : cases)
        EXPECT_EQ (PresetBarGeometry::repaintArea (presetBar, static_cast<float> (c.width) / 1106.0f), c.area) << c.width;
}

using EditorPaint = EditorFixture;

TEST_F (EditorPaint, TimerNoticesOnlyAChangeOfThePresetText)
{
    // The text stays empty until the first timer tick fills it in.
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "");

    editor->timerCallback();
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "Open Fern");

    // Even 0.01 away from the preset's stored 5 marks it modified.
    setParameter ("gain", 5.01f);
    editor->timerCallback();
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "Open Fern *");

    setParameter ("gain", 5.0f);
    editor->timerCallback();
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "Open Fern");

    // The switches count, bypass does not.
    setParameter ("treble", 1.0f);
    editor->timerCallback();
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "Open Fern *");
    setParameter ("treble", 0.0f);
    // Treble is returned to 0 first, so only bypass differs from the preset.
    setParameter ("bypass", 1.0f);
    editor->timerCallback();
    EXPECT_EQ (EditorAccess::shownPresetText (*editor), "Open Fern");
}

TEST_F (EditorPaint, PresetAndBypassChangesAskForOneRepaintLater)
{
    const auto settled = [this] { return ! editor->isUpdatePending(); };
    ASSERT_TRUE (pumpMessagesUntil (settled));

    // A host automating "bypass" on a thread of its own asks at once; many
    // changes ask for one repaint.
    std::thread host ([this] {
        for (int i = 0; i < 100; ++i)
            setParameter ("bypass", static_cast<float> (i % 2));
    });
    // Joined before checking, so all 100 changes have been made; a single pending flag covers
    // them.
    host.join();
    EXPECT_TRUE (editor->isUpdatePending());
    EXPECT_TRUE (pumpMessagesUntil (settled));

    // Whatever the identifier and value, the listener only asks for the
    // update: the parameters, the current preset and the text shown stay.
    const auto savedState = [this]
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    };
    const auto stateBefore = savedState();

    // The empty identifier with -1 shows that even an unknown parameter only asks for an update.
    for (const auto& [id, value] :
         { std::pair { "bypass", 1.0f }, std::pair { "gain", 3.0f }, std::pair { "", -1.0f } })
    {
        const auto shownBefore = EditorAccess::shownPresetText (*editor);
        editor->parameterChanged (id, value);
        EXPECT_TRUE (editor->isUpdatePending()) << id;
        // The saved state is compared byte for byte, so the listener must not touch parameters or
        // the preset.
        EXPECT_EQ (savedState(), stateBefore) << id;
        EXPECT_EQ (EditorAccess::shownPresetText (*editor), shownBefore) << id;
        EXPECT_TRUE (pumpMessagesUntil (settled));
    }

    // Re-selecting the current preset still asks.
    processor->presetManager.loadFactory (0);
    EXPECT_TRUE (editor->isUpdatePending());
}

TEST_F (EditorPaint, UnlitLampIsDrawnOnlyWhileBypassed)
{
    // The lamp's area at the default width of 553.
    const juce::Rectangle<int> lamp { 263, 127, 26, 26 };

    setParameter ("bypass", 0.0f);
    const auto lit = snapshot();
    setParameter ("bypass", 1.0f);
    const auto unlit = snapshot();

    // The background shows the lamp lit; the unlit image is darker.
    EXPECT_LT (brightness (unlit, lamp), brightness (lit, lamp) - 10.0);
    // Bypass changes no pixel outside the lamp.
    EXPECT_EQ (differencesOutside (lit, unlit, lamp), 0);

    // A raw value of exactly 0.5 is not bypassed.
    processor->apvts.getRawParameterValue ("bypass")->store (0.5f);
    EXPECT_TRUE (samePixels (snapshot(), lit, lamp));
}

TEST_F (EditorPaint, SwitchImageIsDrawnOnlyWhileOn)
{
    const struct
    {
        const char* parameter;
        juce::Component& toggle;
    } cases[] {
        { "bass", EditorAccess::boomToggle (*editor) },
        { "treble", EditorAccess::brightToggle (*editor) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        const auto area = c.toggle.getBounds();

        setParameter (c.parameter, 0.0f);
        // The attachment updates the button on the message thread, so messages are pumped before
        // the snapshot.
        pumpMessages (50);
        const auto off = snapshot();
        // Hiding the switch shows the bare background, so the equality below means an off switch
        // draws nothing.
        c.toggle.setVisible (false);
        const auto withoutSwitch = snapshot();
        c.toggle.setVisible (true);
        EXPECT_TRUE (samePixels (off, withoutSwitch, area));

        setParameter (c.parameter, 1.0f);
        pumpMessages (50); // the attachment sets the button on the message thread
        const auto on = snapshot();
        // Only when the switch is on does its area differ from the off picture.
        EXPECT_FALSE (samePixels (off, on, area));
        // Besides the switch only the preset bar changes: the preset is now modified.
        EXPECT_EQ (differencesOutside (off, on, area.getUnion ({ 157, 46, 236, 25 })), 0);
        setParameter (c.parameter, 0.0f);
        pumpMessages (50);
    }
}

TEST_F (EditorPaint, PresetNameGainsTheMarkerWhenAKnobMoves)
{
    editor->setSize (1106, 1387); // s = 1: the triangle is 11 pixels wide
    // The expected triangle positions come from the same typeface at height 28, measured with
    // compat::getStringBounds and passed through layOut.
    const auto font = compat::makeFont (EditorAccess::typeface (*editor), 28.0f);
    const auto layoutFor = [&] (const juce::String& text) {
        return PresetBarGeometry::layOut (nameArea, 1.0f, 28.0f, compat::getStringBounds (font, text).getWidth());
    };

    const auto before = snapshot();
    setParameter ("gain", 5.01f);
    pumpMessages (50);
    const auto after = snapshot();

    // The triangle sits 16 pixels after the text it follows: the marked text is
    // wider, so the triangle moves right by half the marker's width.
    const auto centreOf = [] (juce::Range<int> columns) { return (columns.getStart() + columns.getEnd()) * 0.5f; };
    // Rows 115 to 119 cut through the triangle, which at scale 1 runs from y 114.5 to 121; its
    // columns are symmetric about the apex, so their centre matches triangle[2].x.
    const float plain = centreOf (triangleColumns (before, 115, 120));
    const float marked = centreOf (triangleColumns (after, 115, 120));
    EXPECT_NEAR (plain, layoutFor ("Open Fern").triangle[2].x, 1.0f);
    EXPECT_NEAR (marked, layoutFor ("Open Fern *").triangle[2].x, 1.0f);
    // The marked text is wider, so the centred group moves the triangle more than 3 pixels right.
    EXPECT_GT (marked, plain + 3.0f);

    // Only the preset bar and the gain knob changed.
    const auto bar = juce::Rectangle<int> (314, 92, 472, 50);
    const auto knob = EditorAccess::gainKnob (*editor).getBounds();
    EXPECT_FALSE (samePixels (before, after, bar));
    EXPECT_EQ (differencesOutside (before, after, bar.getUnion (knob)), 0);

    setParameter ("gain", 5.0f);
    pumpMessages (50);
    // Returning gain to 5 restores every pixel of the editor.
    EXPECT_TRUE (samePixels (snapshot(), before, before.getBounds()));
}
