/*
 * Tests the editor's preset popup menu, which the fixture's Access hook builds from the factory
 * list, the user preset files on disk and the current preset. rowsOf flattens a built
 * juce::PopupMenu into comparable Row values, and expectedMenu produces the rows the design calls
 * for, so one EXPECT_EQ checks order, text, ticks, enabling and colours together. choose runs an
 * item's stored action directly, as the framework would after the menu closes. A built menu keeps
 * its actions, so some tests run them after the file or the editor behind them is gone. Other
 * tests check where the drop-down opens, its scale, and the folder opener.
 */
#include "PresetEditorFixture.h"

#include <cstdlib>
#include <functional>

namespace
{
    // A default-constructed Colour, the value an item carries when the menu gives it none; header
    // and separator rows also use it so their Rows compare equal.
    const juce::Colour noColour {};
    const juce::Colour muted { 0x9ee6e0d2 }; // cream at 0.62 opacity

    // One menu entry reduced to what the tests compare; the defaulted operator== checks every
    // field, so any difference in kind, text, state or colour fails the vector comparison.
    struct Row
    {
        juce::String kind; // "header", "separator" or "item"
        juce::String text;
        bool enabled = false;
        bool ticked = false;
        juce::Colour colour;

        bool operator== (const Row&) const = default;
    };

    // Lets GoogleTest print each Row of a failed vector comparison readably, with the colour shown
    // including its alpha.
    std::ostream& operator<< (std::ostream& out, const Row& row)
    {
        return out << row.kind << " \"" << row.text << "\" enabled " << row.enabled << " ticked " << row.ticked
                   << " colour " << row.colour.toDisplayString (true);
    }

    // Walks the menu's top-level items in order, since the iterator is not asked to recurse.
    // Separators and headers keep only kind and text, so their enabled, ticked and colour values
    // are left out of the comparison.
    std::vector<Row> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                rows.push_back ({ "separator", {}, false, false, {} });
            else if (item.isSectionHeader)
                rows.push_back ({ "header", item.text, false, false, {} });
            else
                rows.push_back ({ "item", item.text, item.isEnabled, item.isTicked, item.colour });
        }

        return rows;
    }

    // The menu as the design lays it out: the factory presets, the user
    // presets (or a placeholder), then the edit items.
    std::vector<Row> expectedMenu (const juce::String& tickedFactory, const juce::StringArray& userNames,
                                   const juce::String& tickedUser, bool editable)
    {
        // The layout starts with the Factory header and one enabled item per factory preset,
        // ticked only when its name equals tickedFactory, so passing an empty string ticks none.
        std::vector<Row> rows { { "header", "Factory", false, false, noColour } };

        for (const auto& preset : PresetManager::factory())
            rows.push_back ({ "item", preset.name, true, preset.name == tickedFactory, noColour });

        rows.push_back ({ "separator", {}, false, false, noColour });
        rows.push_back ({ "header", "My Presets", false, false, noColour });

        // The disabled, muted placeholder appears only when no user names are expected; otherwise
        // each name is listed in the order given, which must match the menu's order.
        if (userNames.isEmpty())
            rows.push_back ({ "item", "None saved yet", false, false, muted });

        for (const auto& name : userNames)
            rows.push_back ({ "item", name, true, name == tickedUser, noColour });

        // Save As and Show Preset Folder are always enabled; Rename and Delete follow the case's
        // editable flag, e.g. false when the current preset is a factory one.
        rows.push_back ({ "separator", {}, false, false, noColour });
        rows.push_back ({ "item", "Save As...", true, false, muted });
        rows.push_back ({ "item", "Rename...", editable, false, muted });
        rows.push_back ({ "item", "Delete", editable, false, muted });
        rows.push_back ({ "item", "Show Preset Folder", true, false, muted });
        return rows;
    }

    // Returns the first top-level item whose text matches, so a user preset named like a factory
    // preset is found as the factory entry; nullptr when none matches.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    // Runs an item's action the way the framework does once the menu closed.
    void choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Fails the test when no item has that text, or when the item carries no action to run.
        const auto* item = findItem (menu, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }

    class PresetMenuTest : public PresetEditorFixture
    {
    public:
        // Builds a fresh menu on each call, so it reflects the files and current preset as they
        // are at that moment.
        juce::PopupMenu menu() { return Access::buildPresetMenu (*editor); }
    };
} // namespace

// Each case sets up files and a current preset, then compares the whole menu with expectedMenu
// built from the names that should be listed and ticked.
TEST_F (PresetMenuTest, MenuListsTicksAndEnablesEntriesForTheCurrentPresetAndTheFilesOnDisk)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetMenuTest&)> setUp;
        juce::String tickedFactory;
        juce::StringArray userNames;
        juce::String tickedUser;
        bool editable;
    };

    const Case cases[] {
        { "a factory preset current, no user presets",
          [] (PresetMenuTest& t) { t.presets().loadFactory (2); },
          "Heart Line", {}, {}, false },
        { "a modified factory preset is still ticked",
          [] (PresetMenuTest& t)
          {
              t.presets().loadFactory (2);
              // Changing a parameter after loading still leaves the factory entry ticked.
              t.setParameter ("gain", 9.0f);
          },
          "Heart Line", {}, {}, false },
        { "a user preset current with its file",
          [] (PresetMenuTest& t)
          {
              // Files are written in one order but expected in the other, so the listing does not
              // follow creation order.
              t.writeUserPreset ("Warm");
              t.writeUserPreset ("Bright Room");
              t.presets().loadUser ("Warm");
          },
          {}, { "Bright Room", "Warm" }, "Warm", true },
        { "a user file named like the current factory preset",
          [] (PresetMenuTest& t)
          {
              // A user file shares the factory preset's name, yet only the factory entry is ticked
              // and editing stays off, because the current preset is a factory one.
              t.writeUserPreset ("Lifeline");
              t.presets().loadFactory (1);
          },
          "Lifeline", { "Lifeline" }, {}, false },
        { "a user preset named like a factory preset, current",
          [] (PresetMenuTest& t)
          {
              // The reverse: the user entry is ticked and editable, and the factory Lifeline is
              // not ticked.
              t.writeUserPreset ("Lifeline");
              t.presets().loadUser ("Lifeline");
          },
          {}, { "Lifeline" }, "Lifeline", true },
        { "a current name differing from the file's only in case",
          [] (PresetMenuTest& t)
          {
              // Marks the current preset as a user one named "warm" while only "Warm" exists on
              // disk; the expected menu ticks nothing and disables editing, so names match
              // case-sensitively.
              t.writeUserPreset ("Warm");
              auto preset = t.presets().current;
              preset.name = "warm";
              t.presets().setLoaded (preset, true);
          },
          {}, { "Warm" }, {}, false },
        { "the current user preset's file removed outside",
          [] (PresetMenuTest& t)
          {
              // Once its file is deleted outside the plug-in, the current preset disappears from
              // the list and editing is disabled.
              t.writeUserPreset ("Gone");
              t.writeUserPreset ("Kept");
              t.presets().loadUser ("Gone");
              t.userFile ("Gone").deleteFile();
          },
          {}, { "Kept" }, {}, false },
        { "a current file whose name cleaning would shorten",
          [] (PresetMenuTest& t)
          {
              // A name with a character that cleaning would drop is listed and ticked, but Rename
              // and Delete stay disabled.
              t.writeUserPreset ("Odd?Name");
              t.presets().loadUser ("Odd?Name");
          },
          {}, { "Odd?Name" }, "Odd?Name", false },
        { "a current file whose name has surrounding spaces",
          [] (PresetMenuTest& t)
          {
              // Leading and trailing spaces behave the same way: listed and ticked, but not
              // editable.
              t.writeUserPreset (" Padded ");
              t.presets().loadUser (" Padded ");
          },
          {}, { " Padded " }, " Padded ", false },
        { "a current file whose name cleans to one that exists",
          [] (PresetMenuTest& t)
          {
              // With the cleaned name OddName also present as a file, the expected menu enables
              // Rename and Delete for the ticked Odd?Name.
              t.writeUserPreset ("Odd?Name");
              t.writeUserPreset ("OddName");
              t.presets().loadUser ("Odd?Name");
          },
          {}, { "Odd?Name", "OddName" }, "Odd?Name", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Cleared before every case, so files written by an earlier case do not show up in the
        // next one's list.
        PresetManager::userFolder().deleteRecursively();
        c.setUp (*this);
        EXPECT_EQ (rowsOf (menu()), expectedMenu (c.tickedFactory, c.userNames, c.tickedUser, c.editable));
    }
}

TEST_F (PresetMenuTest, LoadItemsLoadWhatTheyListedAndEditItemsOpenTheirDialogs)
{
    // Writes Warm with a gain of 7.5, so a load of it can be told apart from a factory preset by
    // the gain value.
    writeUserPreset ("Warm", 7.5f, 2.5f);
    presets().loadUser ("Warm");

    // Choosing the factory entry must replace the current user preset; Fate Line's gain is 4.5.
    choose (menu(), "Fate Line");
    // Lets any work the action posted to the message loop run before the result is checked.
    pump();
    EXPECT_EQ (presets().current.name, "Fate Line");
    EXPECT_FALSE (presets().currentIsUser);
    EXPECT_FLOAT_EQ (parameterValue ("gain"), 4.5f);

    choose (menu(), "Warm");
    pump();
    EXPECT_EQ (presets().current.name, "Warm");
    EXPECT_TRUE (presets().currentIsUser);
    EXPECT_FLOAT_EQ (parameterValue ("gain"), 7.5f);

    // Each edit item must open a dialog titled as paired here, and Escape must close it before the
    // next item is tried.
    for (const auto& [item, title] : { std::pair { "Save As...", "Save Preset" },
                                       std::pair { "Rename...", "Rename Preset" },
                                       std::pair { "Delete", "Delete Preset?" } })
    {
        choose (menu(), item);
        pump();
        ASSERT_NE (dialog(), nullptr) << item;
        EXPECT_EQ (dialog()->getName(), title);
        pressEscape();
        EXPECT_EQ (dialog(), nullptr);
    }
}

TEST_F (PresetMenuTest, AnEntryChosenAfterTheEditorClosedReachesNothing)
{
    // The current preset is one that no entry would leave current: reached,
    // the entries would end on the user preset listed last.
    writeUserPreset ("Warm", 7.5f, 2.5f);
    // Index 3 is Fate Line, the preset the final checks expect to still be current.
    presets().loadFactory (3);
    // The menu is built while the editor exists, then outlives it, so its actions hold whatever
    // they captured from an editor that is gone.
    const auto menuOfClosedEditor = menu();
    editor.reset();

    // Runs every entry that has an action except Show Preset Folder, including Delete, which would
    // remove Warm's file if it reached anything.
    for (juce::PopupMenu::MenuItemIterator it (menuOfClosedEditor); it.next();)
        if (const auto& item = it.getItem(); item.action != nullptr && item.text != "Show Preset Folder")
            item.action();

    pump();
    EXPECT_EQ (presets().current.name, "Fate Line");
    EXPECT_FALSE (presets().currentIsUser);
    EXPECT_FLOAT_EQ (parameterValue ("gain"), 4.5f);
    // The file still existing shows that Delete did nothing, and the zero modal count shows that
    // no dialog opened.
    EXPECT_TRUE (userFile ("Warm").existsAsFile());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PresetMenuTest, AMenuOpenWhenTheEditorClosesGoesWithIt)
{
    const auto modalCount = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };

    // Opening the menu makes exactly one modal component, the menu window, found next among the
    // editor's children.
    Access::showPresetMenu (*editor);
    ASSERT_EQ (modalCount(), 1);

    // The menu window is the editor's child drawn with the editor's
    // look-and-feel. It must be taken down, and let go of that look-and-feel,
    // while the look-and-feel still exists: the framework deletes the window
    // itself only in a later turn of the message loop.
    const auto* editorLookAndFeel = &Access::lookAndFeel (*editor);
    juce::Component* window = nullptr;

    // The window is recognised as a currently modal child drawn with the editor's own
    // look-and-feel.
    for (auto* child : editor->getChildren())
        if (&child->getLookAndFeel() == editorLookAndFeel && child->isCurrentlyModal (false))
            window = child;

    ASSERT_NE (window, nullptr);

    // Records the first time the window is hidden and whether it still used the editor's
    // look-and-feel then, and whether it lost its parent while still visible.
    struct Watch : juce::ComponentListener
    {
        const juce::LookAndFeel* editorLookAndFeel = nullptr;
        bool hidden = false;
        bool hiddenWithTheEditorsLookAndFeel = false;
        bool removedWhileShowing = false;

        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible() && ! hidden)
            {
                hidden = true;
                hiddenWithTheEditorsLookAndFeel = &c.getLookAndFeel() == editorLookAndFeel;
            }
        }

        void componentParentHierarchyChanged (juce::Component& c) override
        {
            if (c.getParentComponent() == nullptr && ! hidden)
                removedWhileShowing = true;
        }
    } watch;

    watch.editorLookAndFeel = editorLookAndFeel;
    // The framework deletes the window later, so a SafePointer shows whether it still exists
    // before the listener is removed and during the wait below.
    juce::Component::SafePointer<juce::Component> safeWindow (window);
    window->addComponentListener (&watch);

    // Destroying the editor must hide the window, switch it off the editor's look-and-feel before
    // hiding, and not detach it while it is showing.
    editor.reset();
    EXPECT_TRUE (watch.hidden);
    EXPECT_FALSE (watch.hiddenWithTheEditorsLookAndFeel);
    EXPECT_FALSE (watch.removedWhileShowing) << "the menu was still up when the editor's look-and-feel went";

    if (safeWindow != nullptr)
        safeWindow->removeComponentListener (&watch);

    // Pumps messages until the modal count reaches zero and the window itself is deleted;
    // dismissAllActiveMenus then returns false only if no menu is left open.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return modalCount() == 0 && safeWindow == nullptr; }));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was still open";
}

TEST_F (PresetMenuTest, AnEntryWhoseFileWentAwayBeforeItWasChosenChangesNothing)
{
    writeUserPreset ("Warm");
    const auto built = menu();
    userFile ("Warm").deleteFile();

    choose (built, "Warm");
    pump();
    EXPECT_EQ (presets().current.name, PresetManager::factory().front().name);
    EXPECT_FALSE (presets().currentIsUser);
}

TEST_F (PresetMenuTest, MenuDropsFromTheWholeBarInsideTheEditorAtTheEditorsScale)
{
    struct Case
    {
        int width;
        float menuScale;
        juce::Rectangle<int> bar;
    };

    // The scale is the width over 553, e.g. 830 / 553 gives 1.5009042, and the bar scales with it,
    // 157 becoming 236 after rounding.
    const Case cases[] {
        { 553, 1.0f, { 157, 46, 236, 25 } },
        { 830, 1.5009042f, { 236, 69, 354, 38 } },
        { 1106, 2.0f, { 314, 92, 472, 50 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        resizeEditor (c.width);
        // The menu window is appended as the editor's last child, so its index equals the child
        // count before showing.
        const int childrenBefore = editor->getNumChildComponents();

        Access::showPresetMenu (*editor);

        EXPECT_FLOAT_EQ (Access::lookAndFeel (*editor).scale, c.menuScale);
        ASSERT_EQ (editor->getNumChildComponents(), childrenBefore + 1);
        const auto* window = editor->getChildComponent (childrenBefore);
        EXPECT_EQ (&window->getLookAndFeel(), &Access::lookAndFeel (*editor));
        EXPECT_EQ (window->getX(), c.bar.getX());
        // The window starts at the bar's bottom edge, e.g. 46 + 25 = 71 at scale 1, and is at
        // least as wide as the bar.
        EXPECT_EQ (window->getY(), c.bar.getBottom());
        EXPECT_GE (window->getWidth(), c.bar.getWidth());

        // Returns true because exactly this menu was open; the pump lets it be deleted before the
        // next width is tried.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        pump (20);
    }
}

TEST_F (PresetMenuTest, ShowPresetFolderCreatesTheFolderAndAsksTheSystemToOpenIt)
{
    // A stand-in for the desktop's opener records what it was asked to open,
    // so no file browser starts.
    const juce::File tools = juce::File::createTempFile ("fern-warden-opener");
    const auto record = tools.getChildFile ("opened.txt");
    ASSERT_TRUE (tools.createDirectory());
    const auto opener = tools.getChildFile ("xdg-open");
    // The script writes its first argument to a .tmp file and then renames it, so the record
    // appears only once its content is complete.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + ".tmp' && mv '"
                                         + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String path (std::getenv ("PATH"));
    // Putting the tools directory first in PATH makes a PATH lookup of xdg-open find the script
    // before any system opener.
    setenv ("PATH", (tools.getFullPathName() + ":" + path).toRawUTF8(), 1);

    const auto folder = PresetManager::userFolder();
    // The folder's parent must not exist yet, so the check below shows that the action creates
    // missing parents too.
    ASSERT_FALSE (folder.getParentDirectory().exists());

    choose (menu(), "Show Preset Folder");

    // The folder must exist as soon as the action returns, before any messages are pumped.
    EXPECT_TRUE (folder.isDirectory());

    // The opener runs as a separate process, so the record is polled up to 100 times with a pump
    // between tries.
    for (int i = 0; i < 100 && ! record.existsAsFile(); ++i)
        pump (50);

    EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName());

    // Restores PATH and removes the script and record, so later tests see the environment as it
    // was.
    setenv ("PATH", path.toRawUTF8(), 1);
    tools.deleteRecursively();
}
