/*
 * Opens a whole editor through the fixture and checks its layout and mouse handling. It covers
 * where the five controls land at three widths, the size limits and fixed aspect of resizing,
 * cursors and tooltips, clicks flipping the switch parameters, alt-click or double-click resetting
 * a knob as one host gesture, and a closed editor leaving no callback or listener behind. Controls
 * are reached through EditorAccess, and parameter values are set and read on the processor's
 * state. Changes that travel through the message queue are checked only after pumpMessages or
 * pumpMessagesUntil.
 */
#include "ClosableEditor.h"
#include "EditorFixture.h"

#include <thread>

namespace
{
    // The expected bounds of each control at one editor width.
    struct LayoutCase
    {
        int width;
        juce::Rectangle<int> gain, volume, boom, bright, footswitch;
    };

    // Halves round to the even neighbour (172.5 -> 172, 66.5 -> 66, 67.5 -> 68).
    const LayoutCase layoutCases[] {
        { 553, { 172, 154, 74, 74 }, { 310, 196, 74, 74 }, { 160, 478, 36, 36 }, { 356, 478, 36, 36 }, { 242, 502, 66, 68 } },
        { 1106, { 345, 308, 147, 147 }, { 620, 392, 147, 147 }, { 319, 957, 72, 72 }, { 712, 957, 72, 72 }, { 483, 1005, 133, 135 } },
        { 387, { 121, 108, 51, 51 }, { 217, 137, 51, 51 }, { 112, 335, 25, 25 }, { 249, 335, 25, 25 }, { 169, 352, 47, 47 } },
    };

    // Builds a single click (click count 1, not dragged) at the component's centre, with the
    // mouse-down position and time equal to the event's own, so mouseDown and mouseUp see a plain
    // click with the given modifiers.
    juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys modifiers)
    {
        const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &component, &component, now, centre, now, 1, false);
    }

    // Counts the change gestures the host would see.
    struct GestureCounter : juce::AudioProcessorListener
    {
        // Only gesture begin and end are counted; the other callbacks do nothing.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
        int begun = 0, ended = 0;
    };
} // namespace

using EditorLayout = EditorFixture;

TEST_F (EditorLayout, ControlsFollowTheBackgroundAtEveryWidth)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.width);
        // The height keeps the 1106-by-1387 aspect that the constrainer test below expects.
        editor->setSize (c.width, juce::roundToInt (c.width * 1387.0 / 1106.0));

        // At 553 the scale is 0.5, so the full-size gain bounds 345, 308, 147, 147 become 172.5,
        // 154, 73.5, 73.5; rounding halves to even gives 172, 154, 74, 74.
        EXPECT_EQ (EditorAccess::gainKnob (*editor).getBounds(), c.gain);
        EXPECT_EQ (EditorAccess::volumeKnob (*editor).getBounds(), c.volume);
        EXPECT_EQ (EditorAccess::boomToggle (*editor).getBounds(), c.boom);
        EXPECT_EQ (EditorAccess::brightToggle (*editor).getBounds(), c.bright);
        EXPECT_EQ (EditorAccess::footswitch (*editor).getBounds(), c.footswitch);

        const float scale = static_cast<float> (c.width) / 1106.0f;
        // Compared exactly, so the knob's scale must equal the float width / 1106 computed here.
        EXPECT_EQ (EditorAccess::gainKnob (*editor).scale, scale);
        EXPECT_EQ (EditorAccess::volumeKnob (*editor).scale, scale);
    }
}

TEST_F (EditorLayout, OpensAtHalfSizeAndResizesOnlyWithinLimitsAtTheBackgroundsAspect)
{
    // The editor opens at 553, half of the 1106 maximum.
    EXPECT_EQ (editor->getWidth(), 553);
    EXPECT_EQ (editor->getHeight(), 693);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 387);
    EXPECT_EQ (constrainer->getMinimumHeight(), 485);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1106);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1387);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1106.0 / 1387.0);

    const struct
    {
        juce::Rectangle<int> asked, expected;
    } resizes[] {
        { { 0, 0, 3000, 3000 }, { 0, 0, 1106, 1387 } },
        { { 0, 0, 10, 10 }, { 0, 0, 387, 485 } },
    };

    for (const auto& r : resizes)
    {
        // The constrainer clamps: a 3000 square shrinks to the maximum and a 10 square grows to
        // the minimum.
        editor->setBoundsConstrained (r.asked);
        EXPECT_EQ (editor->getBounds(), r.expected);
    }

    editor->setBoundsConstrained ({ 0, 0, 800, 800 });
    // An 800-by-800 request cannot keep the ratio exactly in whole pixels, hence the 0.003
    // tolerance.
    EXPECT_NEAR (static_cast<double> (editor->getWidth()) / editor->getHeight(), 1106.0 / 1387.0, 0.003);
    EXPECT_GE (editor->getWidth(), 387);
    EXPECT_LE (editor->getWidth(), 1106);
}

TEST_F (EditorLayout, ControlsShowTheHandCursorAndTheSwitchesDescribeThemselves)
{
    juce::Component* controls[] { &EditorAccess::gainKnob (*editor), &EditorAccess::volumeKnob (*editor),
                                  &EditorAccess::boomToggle (*editor), &EditorAccess::brightToggle (*editor),
                                  &EditorAccess::footswitch (*editor) };

    for (auto* control : controls)
    {
        EXPECT_EQ (control->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_TRUE (control->isVisible());
        // Each control is a direct child of the editor, not of a nested component.
        EXPECT_EQ (control->getParentComponent(), editor.get());
    }

    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (EditorAccess::boomToggle (*editor).getTooltip(), "Boom / Punch");
    EXPECT_EQ (EditorAccess::brightToggle (*editor).getTooltip(), "Bright / Dark");
    // The gain knob has no tooltip, unlike the two switches.
    EXPECT_EQ (EditorAccess::gainKnob (*editor).getTooltip(), "");
    EXPECT_EQ (EditorAccess::footswitch (*editor).getName(), "Footswitch");
    EXPECT_EQ (EditorAccess::footswitch (*editor).getButtonText(), "Footswitch");
}

TEST_F (EditorLayout, ClicksOnTheSwitchesAndFootswitchFlipTheirParameters)
{
    const struct
    {
        juce::Button& button;
        const char* parameter;
    } cases[] {
        { EditorAccess::boomToggle (*editor), "bass" },
        { EditorAccess::brightToggle (*editor), "treble" },
        { EditorAccess::footswitch (*editor), "bypass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        // Each parameter starts from 0 in a fresh processor.
        EXPECT_EQ (rawValue (c.parameter), 0.0f);

        // triggerClick delivers the click through the message queue, so the value changes only
        // after pumping.
        c.button.triggerClick();
        pumpMessages (50);
        EXPECT_EQ (rawValue (c.parameter), 1.0f);

        c.button.triggerClick();
        pumpMessages (50);
        EXPECT_EQ (rawValue (c.parameter), 0.0f);
    }
}

TEST_F (EditorLayout, AltClickOrDoubleClickReturnsAKnobToFiveAsOneGesture)
{
    GestureCounter gestures;
    processor->addListener (&gestures);
    auto& knob = EditorAccess::gainKnob (*editor);

    // The value bubble would open a window of its own, which a display without
    // a window manager cannot answer for a test program; show it in the editor.
    knob.setPopupDisplayEnabled (true, true, editor.get());

    // Alt with the left button resets the knob; adding ctrl stops the reset.
    const struct
    {
        juce::ModifierKeys modifiers;
        bool resets;
    } clicks[] {
        { juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier), true },
        { juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::leftButtonModifier),
          false },
    };

    for (const auto& click : clicks)
    {
        // Gain is moved to 2 first so that a reset to 5 shows, and the counts are cleared
        // afterwards so only the click's gestures are counted.
        setParameter ("gain", 2.0f);
        gestures.begun = gestures.ended = 0;
        const auto event = mouseEventOn (knob, click.modifiers);
        // Called directly, without a real mouse; the up event is at the down position, so no drag
        // is seen.
        knob.mouseDown (event);
        knob.mouseUp (event.withNewPosition (event.position));
        EXPECT_EQ (rawValue ("gain"), click.resets ? 5.0f : 2.0f);

        if (click.resets)
        {
            // Exactly one begin and one end: the host sees the reset as a single gesture.
            EXPECT_EQ (gestures.begun, 1);
            EXPECT_EQ (gestures.ended, 1);
        }
    }

    setParameter ("gain", 2.0f);
    // A plain double-click, with no modifier, also resets to 5.
    knob.mouseDoubleClick (mouseEventOn (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (rawValue ("gain"), 5.0f);

    // Removed while the local counter still exists, because the processor lives on until TearDown.
    processor->removeListener (&gestures);
}

TEST_F (EditorLayout, ClosingTheEditorReleasesTheCallbackAndTheBypassListener)
{
    // The fixture's editor is dropped first, so only the closable editor can hold the callback and
    // the listener.
    editor.reset();
    ClosableEditor closing (*processor);
    EXPECT_TRUE (static_cast<bool> (processor->presetManager.onChange));

    processor->presetManager.loadFactory (2);
    // A preset load marks an update pending on the open editor.
    EXPECT_TRUE (closing->isUpdatePending());

    // The closed editor's storage is cleared: a listener or callback left
    // behind would crash the test on the changes below.
    closing.close();
    EXPECT_FALSE (static_cast<bool> (processor->presetManager.onChange));

    // Bypass changes on the message thread and on another thread, then a preset load and a pump:
    // each of these would reach a listener, callback or pending update left behind by the closed
    // editor.
    setParameter ("bypass", 1.0f);
    std::thread host ([this] { setParameter ("bypass", 0.0f); });
    host.join();
    processor->presetManager.loadFactory (3);
    pumpMessages (50);

    // A new editor takes the callback and the listener over afresh.
    editor.reset (static_cast<FernWardenEditor*> (processor->createEditor()));
    EXPECT_TRUE (static_cast<bool> (processor->presetManager.onChange));
    // Wait until the new editor's first pending update clears, so that the pending flag after the
    // next bypass change can only come from its listener.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->isUpdatePending(); }));
    setParameter ("bypass", 1.0f);
    EXPECT_TRUE (editor->isUpdatePending());
}
