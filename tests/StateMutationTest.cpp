/*
 * Two tests feed the processor damaged input made from valid input by a seeded Mutator: whole
 * state blocks through setStateInformation, and user preset files through PresetManager::readFile
 * and loadUser. Both run inside a TempHome whose preset folder fillPresetFolder stocks, and
 * compare a snapshot of that folder before and after to show that no file was written. The shared
 * helpers stateOf and restore move blocks in and out of a processor, and parametersAreSound checks
 * the host parameters, the raw knob and switch values and the preset manager's current record.
 * Each case uses ASSERT and names its index, so the first failure stops the test and can be
 * replayed from the fixed seed.
 */
#include "Mutator.h"
#include "PresetTestSupport.h"
#include "SavedState.h"
#include "TempHome.h"

#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Thousands of damaged state blocks and preset files, made deterministically
// from valid ones: whatever arrives, nothing crashes, every parameter stays
// finite and inside its range, and no saved file is touched.
namespace
{
    // Each case is a whole restore and check, so these counts set the running time.
    constexpr int stateCases = 20000;
    constexpr int fileCases = 4000;

    using mutation::Mutator;
    using mutation::seed;

    juce::MemoryBlock stateOf (FernWardenProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (FernWardenProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Gain and volume are kept in knob units from 0 to 10 inclusive; NaN and infinity fail the
    // isfinite test before the range is checked.
    bool knobValue (float v) { return std::isfinite (v) && v >= 0.0f && v <= 10.0f; }

    ::testing::AssertionResult parametersAreSound (FernWardenProcessor& p)
    {
        // Each host parameter's normalised value must lie in 0 to 1, whatever its raw range.
        for (auto* parameter : p.getParameters())
        {
            const auto value = parameter->getValue();
            if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
                return ::testing::AssertionFailure() << parameter->getName (32) << " holds " << value;
        }

        // Raw values of gain and volume are checked in knob units, not normalised ones.
        for (const auto* id : { "gain", "volume" })
            if (! knobValue (p.apvts.getRawParameterValue (id)->load()))
                return ::testing::AssertionFailure() << id << " holds " << p.apvts.getRawParameterValue (id)->load();

        // These are switches: a raw value must be exactly 0 or 1, so 0.5 fails.
        for (const auto* id : { "bass", "treble", "bypass" })
        {
            const auto v = p.apvts.getRawParameterValue (id)->load();
            if (! (v == 0.0f || v == 1.0f))
                return ::testing::AssertionFailure() << id << " holds " << v;
        }

        // The preset manager keeps its own record of the current preset, which could go out of
        // range even while the parameters stay sound.
        const auto& current = p.presetManager.current;
        if (! knobValue (current.gain) || ! knobValue (current.volume))
            return ::testing::AssertionFailure() << "current preset holds " << current.gain << ", " << current.volume;

        return ::testing::AssertionSuccess();
    }

    void fillPresetFolder()
    {
        // The two presets hold different values, so that a load from one can be told apart from
        // the other.
        PresetManager::writeFile (PresetManager::userFolder().getChildFile ("Saved.fwsp"), { "Saved", 3.3f, 7.7f, true, false });
        PresetManager::writeFile (PresetManager::userFolder().getChildFile ("Other.fwsp"), { "Other", 0.0f, 10.0f, false, true });
        // The snapshot also covers a file that is not a preset.
        PresetManager::userFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    }
} // namespace

TEST (StateMutation, damagedStateBlocksNeverLeaveAParameterOutOfRange)
{
    TempHome home;
    fillPresetFolder();
    const auto savedFiles = presettest::snapshot (home.path());

    // Valid blocks in several conditions: factory presets, user presets with
    // and without their file, turned knobs, bypass on.
    std::vector<juce::MemoryBlock> bases;
    {
        // A separate processor builds the bases, so p starts from defaults.
        FernWardenProcessor source;
        for (int program = 0; program < 8; ++program)
        {
            source.setCurrentProgram (program);
            bases.push_back (stateOf (source));
        }

        source.presetManager.loadUser ("Saved");
        bases.push_back (stateOf (source));
        source.apvts.getParameter ("gain")->setValueNotifyingHost (0.123f);
        source.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
        bases.push_back (stateOf (source));
        // Marks a captured preset named Gone as a loaded user preset, though no Gone.fwsp exists.
        source.presetManager.setLoaded (source.presetManager.capture ("Gone"), true);
        bases.push_back (stateOf (source));
    }

    // p is kept across cases, so each case restores over whatever the last accepted block left;
    // mirror only checks round trips.
    FernWardenProcessor p;
    FernWardenProcessor mirror;
    int calls = 0;
    // The count of onChange calls tells an accepted block (one call) from an ignored one (none).
    p.presetManager.onChange = [&] { ++calls; };
    Mutator mutator (seed);
    int accepted = 0;

    for (int i = 0; i < stateCases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        juce::MemoryBlock block;

        // Poisoned as a tree and written back with copyXmlToBinary, the block keeps a header and
        // length that match its text, so only its content is damaged.
        if (mutator.below (3) == 0)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (base.getData(), static_cast<int> (base.getSize()));
            ASSERT_NE (xml, nullptr);
            for (int n = mutator.below (3) + 1; n > 0; --n)
                mutator.poison (*xml);
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        }
        else
        {
            // Damage only the text, or the header too; then make the length
            // field agree with the damaged text, or leave it as it was.
            block = mutator.damage (base, mutator.below (8) == 0 ? 0 : 8);
            // The length field counts the text after the 8 header bytes, without its terminating
            // zero: a 109-byte block gets 100.
            if (block.getSize() > 9 && mutator.below (2) == 0)
            {
                const auto length = static_cast<juce::uint32> (block.getSize() - 9);
                block.copyFrom (&length, 4, 4);
            }
        }

        // Saved before the restore, so an ignored block can be compared byte for byte.
        const auto before = stateOf (p);
        calls = 0;
        restore (p, block);

        ASSERT_LE (calls, 1) << "case " << i;
        if (calls == 0)
            ASSERT_EQ (stateOf (p), before) << "case " << i << ": an ignored block changed the state";
        else
            ++accepted;

        ASSERT_TRUE (parametersAreSound (p)) << "case " << i;
        // A missing attribute stays empty and compares unequal to the manager's name or flag.
        const auto savedPreset = testing_support::savedPreset (p);
        ASSERT_EQ (savedPreset.name, p.presetManager.current.name) << "case " << i;
        ASSERT_EQ (savedPreset.isUser, p.presetManager.currentIsUser) << "case " << i;

        // Whatever was accepted saves as a block that restores the same values.
        const auto saved = stateOf (p);
        // Raw values must match exactly, not merely be close.
        restore (mirror, saved);
        for (const auto* id : { "gain", "volume", "bass", "treble", "bypass" })
            ASSERT_EQ (mirror.apvts.getRawParameterValue (id)->load(), p.apvts.getRawParameterValue (id)->load()) << "case " << i << " " << id;
    }

    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT (accepted, stateCases / 10);
    // Upper bound: at least one block was ignored; the lower bound above shows that a tenth or
    // more were accepted.
    EXPECT_LT (accepted, stateCases);
    EXPECT_EQ (presettest::snapshot (home.path()), savedFiles);
    // calls is declared after p and so is destroyed first; clearing the callback keeps p from
    // reaching it later.
    p.presetManager.onChange = nullptr;
}

TEST (StateMutation, damagedPresetFilesAreRefusedOrReadWithinRange)
{
    TempHome home;
    fillPresetFolder();
    const auto savedFiles = presettest::snapshot (home.path());
    // Every damaged file is written here, and it is deleted before the final snapshot.
    const auto mutant = PresetManager::userFolder().getChildFile ("Mutant.fwsp");

    std::vector<juce::MemoryBlock> bases;
    for (const auto& preset : PresetManager::factory())
    {
        // The bases are the exact bytes writeFile produces for each factory preset.
        ASSERT_TRUE (PresetManager::writeFile (mutant, preset));
        juce::MemoryBlock content;
        mutant.loadFileAsData (content);
        bases.push_back (content);
    }

    FernWardenProcessor p;
    // A different seed from the state test, so the two tests draw different damage.
    Mutator mutator (seed + 1);
    int read = 0;

    for (int i = 0; i < fileCases; ++i)
    {
        const auto& base = bases[static_cast<size_t> (mutator.below (static_cast<int> (bases.size())))];
        juce::MemoryBlock content;

        if (mutator.below (3) == 0)
        {
            auto xml = juce::parseXML (base.toString());
            ASSERT_NE (xml, nullptr);
            for (int n = mutator.below (3) + 1; n > 0; --n)
                mutator.poison (*xml);
            const auto text = xml->toString();
            content.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        else
        {
            // An offset of 0 lets damage reach any byte, the start of the file included.
            content = mutator.damage (base, 0);
        }

        ASSERT_TRUE (mutant.replaceWithData (content.getData(), content.getSize()));

        // On refusal the record must come back untouched; the sentinel's values would show any
        // field that was partly written.
        const PresetManager::Preset sentinel { "sentinel", 1.25f, 8.75f, true, false };
        auto record = sentinel;

        if (PresetManager::readFile (mutant, record))
        {
            ++read;
            // The name must be Mutant whatever the damaged text holds.
            ASSERT_EQ (record.name, "Mutant") << "case " << i;
            ASSERT_TRUE (knobValue (record.gain)) << "case " << i << ": " << record.gain;
            ASSERT_TRUE (knobValue (record.volume)) << "case " << i << ": " << record.volume;
        }
        else
        {
            ASSERT_EQ (record.name, sentinel.name) << "case " << i;
            ASSERT_EQ (record.gain, sentinel.gain) << "case " << i;
            ASSERT_EQ (record.volume, sentinel.volume) << "case " << i;
            ASSERT_EQ (record.punch, sentinel.punch) << "case " << i;
            ASSERT_EQ (record.dark, sentinel.dark) << "case " << i;
        }

        // Loaded whether readFile took the file or not, so a refused file must also leave the
        // parameters sound.
        p.presetManager.loadUser ("Mutant");
        ASSERT_TRUE (parametersAreSound (p)) << "case " << i;
    }

    EXPECT_GT (read, fileCases / 10);
    EXPECT_LT (read, fileCases);

    // Removed first so that the snapshot holds only the files fillPresetFolder wrote.
    mutant.deleteFile();
    EXPECT_EQ (presettest::snapshot (home.path()), savedFiles);
}
