/*
 * Drives the preset editor's Save As, Rename and Delete dialogs the way a user would, then checks
 * what each dialog shows and what ends up on disk and in the preset manager. A test-local subclass
 * chains the fixture's primitives into scenarios: open a dialog through the test access class,
 * type over the name field, press Return, then read back the stored file or the preset menu. Every
 * table-driven test calls startOver before each case, so no dialog, user file or loaded user
 * preset carries over from the case before. The last two tests cover timing: answers that arrive
 * on a later message-loop turn, and dialogs torn down with the editor.
 */
#include "PresetEditorFixture.h"

#include <functional>
#include <optional>

namespace
{
    class PresetDialogsTest : public PresetEditorFixture
    {
    public:
        // The files in the user preset folder, by preset name.
        juce::StringArray userFiles() { return presets().userPresetNames(); }

        // Makes the user preset folder impossible to create or write: a plain
        // file stands where the folder must go (permissions would not stop a
        // test that runs as root).
        void blockPresetFolder()
        {
            const auto folder = PresetManager::userFolder();
            // The folder is removed first so that a plain file can take its exact path. The parent
            // must exist, or replaceWithText has nowhere to create that file.
            folder.deleteRecursively();
            ASSERT_TRUE (folder.getParentDirectory().createDirectory());
            ASSERT_TRUE (folder.replaceWithText ("not a folder"));
        }

        // Presses Escape until dialog() finds no visible dialog, then wipes the user folder and
        // loads the first factory preset. The later tests rely on this state: when nothing is
        // saved, they expect the current preset to still be factory().front().
        void startOver()
        {
            while (dialog() != nullptr)
                pressEscape();

            PresetManager::userFolder().deleteRecursively();
            presets().loadFactory (0);
        }

        // The suggested name starts fully selected, so the typed text replaces it. Because press
        // pumps the loop, the answer and any follow-up dialog have arrived by the time this
        // returns.
        void saveAs (const juce::String& typed)
        {
            Access::savePresetAs (*editor);
            type (typed);
            pressReturn();
        }

        void rename (const juce::String& typed)
        {
            Access::renamePreset (*editor);
            type (typed);
            pressReturn();
        }

        // Reads the file back from disk rather than from the manager, so the test sees what was
        // actually written. If the read fails, a default Preset comes back and the failure message
        // names the preset.
        PresetManager::Preset stored (const juce::String& name)
        {
            PresetManager::Preset preset;
            EXPECT_TRUE (PresetManager::readFile (userFile (name), preset)) << name;
            return preset;
        }

        // Builds the preset menu afresh and reports the enabled flag of the first item with
        // matching text. An item missing from the menu counts as disabled.
        bool isMenuItemEnabled (const juce::String& text)
        {
            const auto menu = Access::buildPresetMenu (*editor);

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text)
                    return it.getItem().isEnabled;

            return false;
        }
    };
} // namespace

// Each case reaches one dialog by its own route, and then the same checks run on every case:
// title, message, buttons from left to right, whether a name field exists and, if it does, its
// prefilled text with all of it selected.
TEST_F (PresetDialogsTest, EachDialogShowsItsTextsButtonsAndFieldCentredInTheEditorAndEscapeClosesIt)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetDialogsTest&)> reach;
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
        // nullopt means the dialog must have no name field; an empty String means a field that
        // starts empty.
        std::optional<juce::String> field;
    };

    const Case cases[] {
        { "Save As, factory preset current",
          [] (PresetDialogsTest& t) { Access::savePresetAs (*t.editor); },
          "Save Preset", "Name this preset:", { "Save", "Cancel" }, juce::String() },
        { "Save As, user preset current",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              t.presets().loadUser ("Warm");
              Access::savePresetAs (*t.editor);
          },
          "Save Preset", "Name this preset:", { "Save", "Cancel" }, juce::String ("Warm") },
        { "factory name",
          [] (PresetDialogsTest& t) { t.saveAs ("  lifeline "); },
          "Save Preset", "lifeline is a factory preset. Please choose another name.", { "OK" }, std::nullopt },
        { "replace",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              // Typing the name of an existing user file while a factory preset is current leads
              // to the replace question rather than a plain save.
              t.saveAs ("Warm");
          },
          "Replace Preset?", "A preset called Warm already exists. Replace it?", { "Replace", "Cancel" }, std::nullopt },
        { "save failed",
          [] (PresetDialogsTest& t)
          {
              t.blockPresetFolder();
              t.saveAs ("New");
          },
          "Save Preset", "The preset couldn't be saved. Check that your Documents folder can be written to.", { "OK" },
          std::nullopt },
        { "Rename",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              t.presets().loadUser ("Warm");
              Access::renamePreset (*t.editor);
          },
          "Rename Preset", "New name:", { "Rename", "Cancel" }, juce::String ("Warm") },
        { "name taken",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              t.writeUserPreset ("Other");
              t.presets().loadUser ("Warm");
              t.rename ("Other");
          },
          "Rename Preset", "A preset called Other already exists.", { "OK" }, std::nullopt },
        { "rename failed",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              t.presets().loadUser ("Warm");
              // The manager still names Warm as current, but there is no file left to move, so the
              // rename has to fail.
              t.userFile ("Warm").deleteFile();
              t.rename ("New");
          },
          "Rename Preset", "The preset couldn't be renamed.", { "OK" }, std::nullopt },
        { "Delete",
          [] (PresetDialogsTest& t)
          {
              t.writeUserPreset ("Warm");
              t.presets().loadUser ("Warm");
              Access::deletePreset (*t.editor);
          },
          "Delete Preset?", "Delete Warm? This can't be undone.", { "Delete", "Cancel" }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startOver();
        c.reach (*this);

        auto* window = dialog();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_EQ (dialogMessage(), c.message);
        EXPECT_EQ (dialogButtonTexts(), c.buttons);
        EXPECT_EQ (nameField() != nullptr, c.field.has_value());

        // The text is only checked when a field is both expected and present, so a missing field
        // fails once above instead of crashing here.
        if (c.field.has_value() && nameField() != nullptr)
        {
            EXPECT_EQ (nameField()->getText(), *c.field);
            EXPECT_EQ (nameField()->getHighlightedRegion(), juce::Range<int> (0, c.field->length()));
        }

        EXPECT_EQ (window->getParentComponent(), editor.get());
        EXPECT_FALSE (window->isOnDesktop());
        // The dialog is centred on the editor at its opening size; integer halves of 553 by 693
        // give (276, 346).
        EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (openingWidth / 2, openingHeight / 2));
        EXPECT_EQ (&window->getLookAndFeel(), &Access::lookAndFeel (*editor));
        // The editor's record of its current dialog is checked both while the dialog is open and
        // after Escape clears it.
        EXPECT_EQ (Access::currentDialog (*editor), window);

        pressEscape();
        EXPECT_EQ (dialog(), nullptr);
        EXPECT_EQ (Access::currentDialog (*editor), nullptr);
    }
}

TEST_F (PresetDialogsTest, SaveAsSavesTheLiveValuesUnderTheCleanedNameOrRefusesIt)
{
    struct Case
    {
        juce::String typed;
        bool blocked;
        juce::String savedAs;   // empty: nothing saved
        juce::String dialogShown; // empty: no further dialog
    };

    // Outer spaces are trimmed, characters such as the colon, angle brackets and question mark are
    // dropped, and 60 characters are cut to 48. Text that cleans to nothing saves silently without
    // a dialog. A factory name typed in another case is refused, and a blocked folder reports the
    // failure.
    const Case cases[] {
        { "  Night Drive  ", false, "Night Drive", {} },
        { "Fuzz: <Max>?", false, "Fuzz Max", {} },
        { juce::String::repeatedString ("a", 60), false, juce::String::repeatedString ("a", 48), {} },
        { "", false, {}, {} },
        { "?*<>", false, {}, {} },
        { "THIRD EYE", false, {}, "THIRD EYE is a factory preset. Please choose another name." },
        { "New", true, {}, "The preset couldn't be saved. Check that your Documents folder can be written to." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        startOver();

        if (c.blocked)
            blockPresetFolder();

        // The live values differ from the factory preset's, so the stored file shows that the
        // knobs were saved. The test expects treble at 1.0 to be stored as dark set.
        setParameter ("gain", 6.3f);
        setParameter ("treble", 1.0f);

        saveAs (c.typed);

        // dialogMessage returns an empty string when no dialog is up, so an empty dialogShown also
        // asserts that no dialog appeared.
        EXPECT_EQ (dialogMessage(), c.dialogShown);

        if (c.savedAs.isEmpty())
        {
            EXPECT_TRUE (userFiles().isEmpty());
            EXPECT_EQ (presets().current.name, PresetManager::factory().front().name);
            EXPECT_FALSE (presets().currentIsUser);
            continue;
        }

        EXPECT_EQ (userFiles(), juce::StringArray (c.savedAs));
        EXPECT_FLOAT_EQ (stored (c.savedAs).gain, 6.3f);
        EXPECT_TRUE (stored (c.savedAs).dark);
        EXPECT_EQ (presets().current.name, c.savedAs);
        EXPECT_TRUE (presets().currentIsUser);
        // The new user preset matches the live values it was saved from, so it is not shown as
        // modified.
        EXPECT_FALSE (presets().isModified());
    }
}

TEST_F (PresetDialogsTest, SavingOverAnExistingPresetAsksFirstAndOnlyReplaceOverwrites)
{
    struct Case
    {
        const char* answer;
        bool replaced;
    };

    const Case cases[] { { "Replace", true }, { "Cancel", false }, { "Escape", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        startOver();
        // Warm is stored with gain 7.0 while the live gain becomes 2.2, so the stored value shows
        // whether the replace actually wrote.
        writeUserPreset ("Warm", 7.0f);
        presets().loadUser ("Warm");
        setParameter ("gain", 2.2f);

        // The suggested name is the current one; confirming it unchanged asks.
        Access::savePresetAs (*editor);
        pressReturn();
        ASSERT_NE (dialog(), nullptr);
        ASSERT_EQ (dialog()->getName(), "Replace Preset?");

        // Escape goes through the key path; the other answers click the button with that text.
        if (juce::String (c.answer) == "Escape")
            pressEscape();
        else
            click (c.answer);

        EXPECT_EQ (dialog(), nullptr);
        EXPECT_FLOAT_EQ (stored ("Warm").gain, c.replaced ? 2.2f : 7.0f);
        EXPECT_FLOAT_EQ (presets().current.gain, c.replaced ? 2.2f : 7.0f);
        EXPECT_EQ (presets().current.name, "Warm");
        EXPECT_TRUE (presets().currentIsUser);
        // Without a replace, live gain 2.2 still differs from stored 7.0, so the preset stays
        // modified.
        EXPECT_EQ (presets().isModified(), ! c.replaced);
    }
}

TEST_F (PresetDialogsTest, RenameMovesTheStoredPresetOrRefusesANameInUse)
{
    struct Case
    {
        juce::String typed;
        juce::StringArray filesAfter;
        juce::String currentAfter;
        juce::String dialogShown;
    };

    // Typing the current name or only blanks does nothing and shows nothing. "  Cosy: " cleans to
    // Cosy, which then sorts before Other. "open fern" is refused, because a factory name counts
    // as taken whatever its case.
    const Case cases[] {
        { "Warm", { "Other", "Warm" }, "Warm", {} },
        { "   ", { "Other", "Warm" }, "Warm", {} },
        { "  Cosy: ", { "Cosy", "Other" }, "Cosy", {} },
        { "Other", { "Other", "Warm" }, "Warm", "A preset called Other already exists." },
        { "open fern", { "Other", "Warm" }, "Warm", "A preset called open fern already exists." },
        // Differs only in case: not unchanged, and on a file system that tells
        // case apart no file is in the way either.
        { "warm", { "Other", "warm" }, "warm", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        startOver();
        // Warm is stored with gain 7.5 and volume 2.5, then the live gain moves to 3.0, so after
        // any rename the current preset must still differ from the live values.
        writeUserPreset ("Warm", 7.5f, 2.5f);
        writeUserPreset ("Other", 1.0f);
        presets().loadUser ("Warm");
        setParameter ("gain", 3.0f);

        rename (c.typed);

        EXPECT_EQ (dialogMessage(), c.dialogShown);
        EXPECT_EQ (userFiles(), c.filesAfter);
        EXPECT_EQ (presets().current.name, c.currentAfter);
        EXPECT_TRUE (presets().currentIsUser);

        // The stored values move with the preset; the knob the user turned
        // stays where it is, so the preset still shows as modified.
        EXPECT_FLOAT_EQ (presets().current.gain, 7.5f);
        EXPECT_FLOAT_EQ (stored (c.currentAfter).gain, 7.5f);
        EXPECT_FLOAT_EQ (stored (c.currentAfter).volume, 2.5f);
        EXPECT_FLOAT_EQ (parameterValue ("gain"), 3.0f);
        EXPECT_TRUE (presets().isModified());
    }
}

TEST_F (PresetDialogsTest, ARenameThatCannotCompleteReportsItAndKeepsTheOldFile)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetDialogsTest&)> sabotage;
        juce::StringArray filesAfter;
    };

    // Two ways to fail: the source file is gone, or a non-empty folder occupies the target file
    // name. In the second case Warm must survive.
    const Case cases[] {
        { "old file removed behind the editor's back",
          [] (PresetDialogsTest& t) { t.userFile ("Warm").deleteFile(); },
          {} },
        { "new file cannot be written",
          // A folder in the way that holds something cannot be written over.
          [] (PresetDialogsTest& t) { ASSERT_TRUE (t.userFile ("New").getChildFile ("keep").create()); },
          { "Warm" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startOver();
        writeUserPreset ("Warm", 7.5f);
        presets().loadUser ("Warm");
        c.sabotage (*this);

        rename ("New");

        ASSERT_NE (dialog(), nullptr);
        EXPECT_EQ (dialogMessage(), "The preset couldn't be renamed.");
        EXPECT_EQ (userFiles(), c.filesAfter);
        // This holds in both cases; in the second, the target path is a folder rather than a file.
        EXPECT_FALSE (userFile ("New").existsAsFile());
        EXPECT_EQ (presets().current.name, "Warm");
        EXPECT_FLOAT_EQ (presets().current.gain, 7.5f);

        click ("OK");
        EXPECT_EQ (dialog(), nullptr);
    }
}

TEST_F (PresetDialogsTest, DeleteRemovesTheFileAndKeepsTheNameWithTheLiveValues)
{
    struct Case
    {
        const char* what;
        bool fileGoneAlready;
        bool confirm;
    };

    // The third case confirms a delete after the file has already been removed; it must behave
    // like a normal confirmed delete.
    const Case cases[] {
        { "confirmed", false, true },
        { "cancelled", false, false },
        { "file already gone", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startOver();
        writeUserPreset ("Warm", 7.5f);
        writeUserPreset ("Other");
        presets().loadUser ("Warm");
        setParameter ("gain", 3.0f);

        if (c.fileGoneAlready)
            userFile ("Warm").deleteFile();

        Access::deletePreset (*editor);

        if (c.confirm)
            pressReturn();
        else
            pressEscape();

        EXPECT_EQ (dialog(), nullptr);
        EXPECT_EQ (userFile ("Warm").existsAsFile(), ! c.confirm);
        EXPECT_TRUE (userFile ("Other").existsAsFile());
        EXPECT_EQ (presets().current.name, "Warm");
        EXPECT_TRUE (presets().currentIsUser);
        // After a confirmed delete, the current preset keeps its name but takes the live values
        // (gain 3.0), so it no longer shows as modified. The menu no longer offers Rename or
        // Delete for it.
        EXPECT_FLOAT_EQ (presets().current.gain, c.confirm ? 3.0f : 7.5f);
        EXPECT_EQ (presets().isModified(), ! c.confirm);
        EXPECT_EQ (isMenuItemEnabled ("Rename..."), ! c.confirm);
        EXPECT_EQ (isMenuItemEnabled ("Delete"), ! c.confirm);
    }
}

TEST_F (PresetDialogsTest, ClosingTheEditorWithADialogOpenDeletesItAndRunsNoAnswer)
{
    struct Case
    {
        const char* what;
        bool returnPressed;
    };

    const Case cases[] { { "dialog untouched", false }, { "Return pressed, answer not yet delivered", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // openEditor replaces whatever editor exists, including the one from SetUp, so each case
        // gets a fresh editor and dialog with an empty user folder.
        PresetManager::userFolder().deleteRecursively();
        openEditor();
        Access::savePresetAs (*editor);
        type ("Never Saved");
        // The SafePointer turns null when the window is deleted, which lets the test see that
        // destroying the editor took the dialog with it.
        const juce::Component::SafePointer<juce::AlertWindow> open (dialog());

        // Return goes straight to the peer without pumping, so the answer is queued but not yet
        // delivered when the editor is destroyed.
        if (c.returnPressed)
            editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        editor.reset();
        EXPECT_TRUE (open == nullptr);
        // Running the loop lets any queued answer fire. Nothing must be saved, the current preset
        // must not change, and no modal component may remain.
        pump();

        EXPECT_TRUE (userFiles().isEmpty());
        EXPECT_EQ (presets().current.name, PresetManager::factory().front().name);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

TEST_F (PresetDialogsTest, AnAnswerArrivesOnALaterTurnAndANewerDialogCancelsAnOpenOne)
{
    std::vector<std::pair<bool, juce::String>> answers;
    const auto record = [&answers] (bool ok, const juce::String& text) { answers.emplace_back (ok, text); };

    Access::showDialog (*editor, "First", "", "OK", true, true, "typed", record);
    // Ending the modal state directly does not call the answer handler in the same turn; only
    // pumping the loop delivers it, along with the field's text.
    dialog()->exitModalState (1);
    EXPECT_TRUE (answers.empty());
    pump();
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers.back(), std::make_pair (true, juce::String ("typed")));

    Access::showDialog (*editor, "Older", "", "OK", true, true, "left open", record);
    // Opening Newer while Older is still open cancels Older: after the pump, Older's answer has
    // arrived with ok false, and only Newer remains as the editor's dialog.
    Access::showDialog (*editor, "Newer", "", "OK", true, false, {}, record);
    pump();

    ASSERT_EQ (answers.size(), 2u);
    EXPECT_FALSE (answers.back().first);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "Newer");
    EXPECT_EQ (Access::currentDialog (*editor), dialog());

    // Escape answers with false and empty text, and clears the editor's current dialog.
    pressEscape();
    ASSERT_EQ (answers.size(), 3u);
    EXPECT_EQ (answers.back(), std::make_pair (false, juce::String()));
    EXPECT_EQ (Access::currentDialog (*editor), nullptr);
}
