// The editor's preset bar, preset menu and preset dialogs: stepping with the
// arrows, picking, saving, replacing, renaming and deleting presets.

#include "FernWardenEditor.h"

#include "Palette.h"
#include "PresetBarGeometry.h"
#include "engine/FernWardenProcessor.h"

namespace
{
    // The menu's look is measured for the editor's opening width.
    constexpr float menuDesignWidthPx = 553.0f;

    // The placeholder and the edit items sit back behind the preset names:
    // cream at 0.62 opacity.
    constexpr juce::uint8 mutedAlpha = 0x9e;

    constexpr int confirmedResult = 1;
    constexpr int cancelledResult = 0;

    const juce::String nameFieldId { "name" };
    const juce::String namePlaceholder { "{name}" };

    // Every dialog the preset actions show; {name} marks where the preset name
    // goes, as it is, without quotes.
    struct DialogText
    {
        const char* title;
        const char* message;
        const char* okText;
        bool withCancel;
        bool withTextField;
    };

    constexpr DialogText saveAsDialog { "Save Preset", "Name this preset:", "Save", true, true };
    constexpr DialogText factoryNameDialog { "Save Preset", "{name} is a factory preset. Please choose another name.", "OK", false, false };
    constexpr DialogText replaceDialog { "Replace Preset?", "A preset called {name} already exists. Replace it?", "Replace", true, false };
    constexpr DialogText saveFailedDialog { "Save Preset", "The preset couldn't be saved. Check that your Documents folder can be written to.", "OK", false, false };
    constexpr DialogText renameDialog { "Rename Preset", "New name:", "Rename", true, true };
    constexpr DialogText nameTakenDialog { "Rename Preset", "A preset called {name} already exists.", "OK", false, false };
    constexpr DialogText renameFailedDialog { "Rename Preset", "The preset couldn't be renamed.", "OK", false, false };
    constexpr DialogText deleteDialog { "Delete Preset?", "Delete {name}? This can't be undone.", "Delete", true, false };

    juce::String messageFor (const DialogText& dialog, const juce::String& presetName)
    {
        return juce::String (dialog.message).replace (namePlaceholder, presetName);
    }

    bool isFactoryName (const juce::String& name)
    {
        for (const auto& preset : PresetManager::factory())
            if (preset.name.equalsIgnoreCase (name))
                return true;

        return false;
    }

    void showPresetFolder()
    {
        const auto folder = PresetManager::userFolder();

        // A folder that cannot be made simply is not opened; the check below
        // covers that, so the result itself tells nothing more.
        [[maybe_unused]] const auto created = folder.createDirectory();

        if (folder.exists())
        {
            // Whether a file browser came up is the desktop's affair.
            [[maybe_unused]] const bool launched = juce::Process::openDocument (folder.getFullPathName(), {});
        }
    }

    // Renames a user preset file. The new file is written whole before the old
    // one is removed, so a failure at any point leaves the old preset on disk.
    bool movePreset (PresetManager& presets, const juce::String& oldName, const juce::String& target)
    {
        if (PresetManager::cleanName (target).isEmpty() || presets.fileFor (target).existsAsFile())
            return false;

        PresetManager::Preset preset;

        if (! PresetManager::readFile (presets.fileFor (oldName), preset))
            return false;

        preset.name = target;

        if (! PresetManager::writeFile (presets.fileFor (target), preset))
            return false;

        // Both files on disk is the worst a failure here leaves: nothing lost.
        presets.fileFor (oldName).deleteFile();

        if (const auto now = presets.currentPreset(); now.isUser && now.preset.name == oldName)
            presets.setLoaded (preset, true);

        return true;
    }
} // namespace

//==============================================================================
void FernWardenEditor::mouseUp (const juce::MouseEvent& event)
{
    // Only where the release lands counts: any button, any modifier, wherever
    // the press began. Rectangle::contains keeps left and top edges and leaves
    // right and bottom ones to the neighbour, and a NaN lands nowhere.
    const auto point = event.position / PresetBarGeometry::scaleFor (getWidth());
    auto& presets = processor.presetManager;

    if (leftArrowArea.contains (point))
        presets.step (-1);
    else if (rightArrowArea.contains (point))
        presets.step (+1);
    else if (nameArea.contains (point))
        showPresetMenu();
}

juce::PopupMenu FernWardenEditor::buildPresetMenu()
{
    lookAndFeel.scale = static_cast<float> (getWidth()) / menuDesignWidthPx;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    const auto muted = fwCream.withAlpha (mutedAlpha);
    const auto& presets = processor.presetManager;
    const auto now = presets.currentPreset();

    // The host may close the editor while the menu is open; the framework runs
    // an action only after the menu has closed, so each action checks first.
    const SafePointer<FernWardenEditor> safeThis (this);

    menu.addSectionHeader ("Factory");

    const auto& factory = PresetManager::factory();

    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto index = static_cast<int> (i);
        juce::PopupMenu::Item item (factory[i].name);
        item.setTicked (! now.isUser && now.preset.name == factory[i].name);
        item.setAction ([safeThis, index]
                        {
                            if (safeThis != nullptr)
                                safeThis->processor.presetManager.loadFactory (index);
                        });
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    menu.addSectionHeader ("My Presets");

    const auto userNames = presets.userPresetNames();

    if (userNames.isEmpty())
    {
        juce::PopupMenu::Item placeholder ("None saved yet");
        placeholder.setEnabled (false).setColour (muted);
        menu.addItem (std::move (placeholder));
    }

    for (const auto& name : userNames)
    {
        juce::PopupMenu::Item item (name);
        item.setTicked (now.isUser && now.preset.name == name);
        item.setAction ([safeThis, name]
                        {
                            if (safeThis != nullptr)
                                safeThis->processor.presetManager.loadUser (name);
                        });
        menu.addItem (std::move (item));
    }

    // Rename and Delete work on the file of the cleaned current name; without
    // such a file there is nothing for them to act on.
    const bool editable = now.isUser && presets.fileFor (PresetManager::cleanName (now.preset.name)).existsAsFile();

    const auto addEditItem = [&menu, muted] (const juce::String& text, bool enabled, std::function<void()> action)
    {
        juce::PopupMenu::Item item (text);
        item.setEnabled (enabled).setColour (muted).setAction (std::move (action));
        menu.addItem (std::move (item));
    };

    menu.addSeparator();
    addEditItem ("Save As...", true, [safeThis]
                 {
                     if (safeThis != nullptr)
                         safeThis->savePresetAs();
                 });
    addEditItem ("Rename...", editable, [safeThis]
                 {
                     if (safeThis != nullptr)
                         safeThis->renamePreset();
                 });
    addEditItem ("Delete", editable, [safeThis]
                 {
                     if (safeThis != nullptr)
                         safeThis->deletePreset();
                 });
    addEditItem ("Show Preset Folder", true, showPresetFolder);

    return menu;
}

void FernWardenEditor::showPresetMenu()
{
    auto menu = buildPresetMenu();

    // The menu drops from the whole bar, arrows included, and is at least as
    // wide as the bar.
    const auto bar = PresetBarGeometry::repaintArea (leftArrowArea.getUnion (rightArrowArea), PresetBarGeometry::scaleFor (getWidth()));
    const auto screenArea = localAreaToGlobal (bar);

    // Inside the editor rather than a window of its own, so the menu stays with
    // the plug-in window in every host.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea (screenArea)
                            .withParentComponent (this)
                            .withMinimumWidth (screenArea.getWidth()));
}

//==============================================================================
void FernWardenEditor::showDialog (const juce::String& title, const juce::String& message, const juce::String& okText,
                                   bool withCancel, bool withTextField, const juce::String& initialText,
                                   std::function<void (bool, const juce::String&)> onDone)
{
    // One dialog at a time: a dialog still open is replaced, and its answer
    // arrives as not confirmed.
    if (currentDialog != nullptr)
        currentDialog.deleteAndZero();

    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, nullptr);

    // Before the field and the buttons, so that they take its fonts and colours.
    dialog->setLookAndFeel (&lookAndFeel);

    if (withTextField)
        dialog->addTextEditor (nameFieldId, initialText, {}, false);

    dialog->addButton (okText, confirmedResult, juce::KeyPress (juce::KeyPress::returnKey));

    if (withCancel)
        dialog->addButton ("Cancel", cancelledResult, juce::KeyPress (juce::KeyPress::escapeKey));

    // Drawn inside the editor: a plug-in window cannot rely on the host letting
    // it raise windows of its own.
    addAndMakeVisible (*dialog);
    dialog->setCentrePosition (getWidth() / 2, getHeight() / 2);

    currentDialog = dialog.get();

    const SafePointer<FernWardenEditor> safeThis (this);
    const SafePointer<juce::AlertWindow> safeDialog (dialog.get());

    // The modal manager owns the dialog from here and deletes it once dismissed.
    auto* shown = dialog.release();
    shown->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis, safeDialog, onDone] (int result)
            {
                juce::String text;

                if (safeDialog != nullptr)
                    if (auto* field = safeDialog->getTextEditor (nameFieldId))
                        text = field->getText();

                // A dialog replaced by a newer one ends after the newer one is
                // tracked; only the dialog that ended may be forgotten here.
                if (safeThis != nullptr && safeThis->currentDialog.getComponent() == safeDialog.getComponent())
                    safeThis->currentDialog = nullptr;

                if (onDone == nullptr)
                    return;

                // The answer runs once the dismissed dialog is gone, and never
                // reaches an editor that the host has closed meanwhile.
                const bool ok = result == confirmedResult;
                juce::MessageManager::callAsync ([safeThis, onDone, ok, text]
                                                 {
                                                     if (safeThis != nullptr)
                                                         onDone (ok, text);
                                                 });
            }),
        true);

    if (auto* field = shown->getTextEditor (nameFieldId))
    {
        // Typing replaces the suggested name.
        field->selectAll();
        field->grabKeyboardFocus();
    }
}

void FernWardenEditor::savePresetAs()
{
    const auto now = processor.presetManager.currentPreset();
    const auto suggestion = now.isUser ? now.preset.name : juce::String();

    showDialog (saveAsDialog.title, saveAsDialog.message, saveAsDialog.okText, saveAsDialog.withCancel,
                saveAsDialog.withTextField, suggestion,
                [this] (bool ok, const juce::String& text)
                {
                    if (! ok)
                        return;

                    const auto clean = PresetManager::cleanName (text);

                    if (clean.isEmpty())
                        return;

                    if (isFactoryName (clean))
                    {
                        showDialog (factoryNameDialog.title, messageFor (factoryNameDialog, clean), factoryNameDialog.okText,
                                    factoryNameDialog.withCancel, factoryNameDialog.withTextField, {}, nullptr);
                        return;
                    }

                    if (processor.presetManager.fileFor (clean).existsAsFile())
                    {
                        showDialog (replaceDialog.title, messageFor (replaceDialog, clean), replaceDialog.okText,
                                    replaceDialog.withCancel, replaceDialog.withTextField, {},
                                    [this, clean] (bool replace, const juce::String&)
                                    {
                                        if (replace)
                                            savePresetNamed (clean);
                                    });
                        return;
                    }

                    savePresetNamed (clean);
                });
}

void FernWardenEditor::savePresetNamed (const juce::String& name)
{
    auto& presets = processor.presetManager;
    const auto clean = PresetManager::cleanName (name);

    if (clean.isNotEmpty())
    {
        const auto preset = presets.capture (clean);

        if (PresetManager::writeFile (presets.fileFor (clean), preset))
        {
            presets.setLoaded (preset, true);
            return;
        }
    }

    showDialog (saveFailedDialog.title, saveFailedDialog.message, saveFailedDialog.okText, saveFailedDialog.withCancel,
                saveFailedDialog.withTextField, {}, nullptr);
}

void FernWardenEditor::renamePreset()
{
    const auto oldName = processor.presetManager.currentPreset().preset.name;

    showDialog (renameDialog.title, renameDialog.message, renameDialog.okText, renameDialog.withCancel,
                renameDialog.withTextField, oldName,
                [this, oldName] (bool ok, const juce::String& text)
                {
                    if (! ok)
                        return;

                    const auto target = PresetManager::cleanName (text);

                    if (target.isEmpty() || target == oldName)
                        return;

                    auto& presets = processor.presetManager;

                    if (isFactoryName (target) || presets.fileFor (target).existsAsFile())
                    {
                        showDialog (nameTakenDialog.title, messageFor (nameTakenDialog, target), nameTakenDialog.okText,
                                    nameTakenDialog.withCancel, nameTakenDialog.withTextField, {}, nullptr);
                        return;
                    }

                    if (! movePreset (presets, oldName, target))
                        showDialog (renameFailedDialog.title, renameFailedDialog.message, renameFailedDialog.okText,
                                    renameFailedDialog.withCancel, renameFailedDialog.withTextField, {}, nullptr);
                });
}

void FernWardenEditor::deletePreset()
{
    const auto presetName = processor.presetManager.currentPreset().preset.name;

    showDialog (deleteDialog.title, messageFor (deleteDialog, presetName), deleteDialog.okText, deleteDialog.withCancel,
                deleteDialog.withTextField, {},
                [this, presetName] (bool ok, const juce::String&)
                {
                    if (! ok)
                        return;

                    auto& presets = processor.presetManager;

                    // A file already gone counts as deleted; one that stays
                    // leaves everything as it was.
                    if (! presets.fileFor (presetName).deleteFile())
                        return;

                    // The preset stays current under its name, now holding the
                    // live values, so the bar shows no change marker.
                    if (const auto now = presets.currentPreset(); now.isUser && now.preset.name == presetName)
                        presets.setLoaded (presets.capture (presetName), true);
                });
}
