/*
 * Checks which action a mouse release on the editor's preset bar triggers: step to the previous
 * preset, open the menu, step to the next preset, or nothing. actionOf resets to the first factory
 * preset, delivers the release, closes any menu it opened, and infers the action from whether a
 * menu was shown and which preset is now current. The cases at widths 553 and 1106 show that the
 * areas scale with the width and that left and top edges are inside while right and bottom edges
 * are not.
 */
#include "PresetEditorFixture.h"

namespace
{
    enum class BarAction
    {
        previous,
        next,
        menu,
        nothing
    };

    const char* describe (BarAction action)
    {
        switch (action)
        {
            case BarAction::previous: return "previous";
            case BarAction::next: return "next";
            case BarAction::menu: return "menu";
            case BarAction::nothing: return "nothing";
        }

        // Reached only for a value outside the four enumerators.
        return "?";
    }

    // Builds a synthetic release whose event and originating component are both the editor, with
    // press and release times equal; pressedAt defaults to the origin.
    juce::MouseEvent releaseAt (FernWardenEditor& editor, juce::Point<float> position,
                                juce::ModifierKeys modifiers = {}, juce::Point<float> pressedAt = {},
                                int clicks = 1, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                 now, pressedAt, now, clicks, dragged);
    }

    class PresetBarTest : public PresetEditorFixture
    {
    protected:
        // What a release did, starting from the first factory preset with no
        // user presets: stepping back wraps to the last factory preset.
        BarAction actionOf (const juce::MouseEvent& release)
        {
            // Starting from the first factory preset makes each action recognisable: previous
            // wraps to the last factory preset and next lands on the second.
            presets().loadFactory (0);
            editor->mouseUp (release);
            // Returns whether a menu was open and closes it, so the next case starts with no menu
            // showing.
            const bool menuShown = juce::PopupMenu::dismissAllActiveMenus();
            pump (20);

            const auto& name = presets().current.name;
            const auto& factory = PresetManager::factory();

            if (menuShown)
                return name == factory.front().name ? BarAction::menu : BarAction::nothing;

            if (name == factory.back().name)
                return BarAction::previous;

            if (name == factory[1].name)
                return BarAction::next;

            return BarAction::nothing;
        }
    };
} // namespace

TEST_F (PresetBarTest, ReleasePointsActOnTheAreaTheyLandInWithLeftAndTopEdgesInside)
{
    struct Case
    {
        int width;
        float x, y;
        BarAction expected;
    };

    // The 1106 rows are the 553 rows doubled: the previous arrow spans 157 to 186.5 (314 to 373),
    // the menu runs to 363.5 (727), the next arrow runs to 393 (786), and y spans 46 to 71 (92 to
    // 142).
    const Case cases[] {
        { 553, 157.0f, 60.0f, BarAction::previous },
        { 553, 186.4f, 60.0f, BarAction::previous },
        { 553, 186.5f, 60.0f, BarAction::menu },
        { 553, 363.4f, 60.0f, BarAction::menu },
        { 553, 363.5f, 60.0f, BarAction::next },
        { 553, 392.9f, 60.0f, BarAction::next },
        { 553, 393.0f, 60.0f, BarAction::nothing },
        { 553, 156.9f, 60.0f, BarAction::nothing },
        { 553, 250.0f, 46.0f, BarAction::menu },
        { 553, 250.0f, 70.9f, BarAction::menu },
        { 553, 250.0f, 45.9f, BarAction::nothing },
        { 553, 250.0f, 71.0f, BarAction::nothing },
        { 553, 276.0f, 400.0f, BarAction::nothing },
        { 1106, 314.0f, 92.0f, BarAction::previous },
        { 1106, 372.9f, 100.0f, BarAction::previous },
        { 1106, 373.0f, 100.0f, BarAction::menu },
        { 1106, 727.0f, 100.0f, BarAction::next },
        { 1106, 785.9f, 141.9f, BarAction::next },
        { 1106, 786.0f, 100.0f, BarAction::nothing },
        { 1106, 500.0f, 142.0f, BarAction::nothing },
    };

    for (const auto& c : cases)
    {
        resizeEditor (c.width);
        const auto action = actionOf (releaseAt (*editor, { c.x, c.y }));
        EXPECT_STREQ (describe (action), describe (c.expected)) << "width " << c.width << " at " << c.x << ", " << c.y;
    }
}

// Only the release position may decide the action: other buttons, held modifier keys, a double
// click, or a press that began elsewhere and was dragged all still step back.
TEST_F (PresetBarTest, OnlyTheReleasePointCountsNotButtonModifiersClicksOrWhereThePressBegan)
{
    const juce::Point<float> previousArrow { 170.0f, 60.0f };
    const juce::Point<float> bareFace { 50.0f, 300.0f };

    struct Case
    {
        const char* what;
        juce::ModifierKeys modifiers;
        juce::Point<float> pressedAt;
        int clicks;
        bool dragged;
    };

    const Case cases[] {
        { "right button", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), previousArrow, 1, false },
        { "middle button", juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), previousArrow, 1, false },
        { "shift, ctrl and alt held",
          juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier),
          previousArrow, 1, false },
        { "double click", {}, previousArrow, 2, false },
        { "pressed on the bare face and dragged over", {}, bareFace, 1, true },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (describe (actionOf (releaseAt (*editor, previousArrow, c.modifiers, c.pressedAt, c.clicks, c.dragged))),
                      describe (BarAction::previous))
            << c.what;
}

// Sends real events through the window peer rather than calling mouseUp directly: a move, a
// right-button press on the bare face, a drag to the next arrow, and a release there.
TEST_F (PresetBarTest, ARightButtonDragFromTheFaceReleasedOnTheNextArrowStepsThroughTheWindowSystem)
{
    presets().loadFactory (0);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    const juce::ModifierKeys rightHeld (juce::ModifierKeys::rightButtonModifier);
    // Incrementing the time gives each event a later timestamp than the one before.
    auto time = juce::Time::currentTimeMillis();

    peer->handleMouseEvent (mouse, { 50.0f, 300.0f }, {}, pressure, 0.0f, time++);
    peer->handleMouseEvent (mouse, { 50.0f, 300.0f }, rightHeld, pressure, 0.0f, time++);
    peer->handleMouseEvent (mouse, { 380.0f, 60.0f }, rightHeld, pressure, 0.0f, time++);
    peer->handleMouseEvent (mouse, { 380.0f, 60.0f }, {}, pressure, 0.0f, time++);
    // Lets the messages posted by the event handling run before the result is checked.
    pump (20);

    EXPECT_EQ (presets().current.name, PresetManager::factory()[1].name);
    EXPECT_FALSE (presets().currentIsUser);
}
