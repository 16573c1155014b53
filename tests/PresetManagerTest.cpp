/*
 * Tests the PresetManager owned by FernWardenProcessor: its shared factory table, loading a
 * factory preset, recording a loaded preset, capturing and applying parameter values, and the
 * modified check. A HostLog listener records which parameter changes and gestures reach the host.
 * The helpers read and write parameters in their own units through the processor's parameter tree,
 * and they read the current preset back out of the saved state. Several tests assert the order
 * loadFactory keeps: the parameters are set first, then the current record and the saved state,
 * and only then is onChange called.
 */
#include "SavedState.h"
#include "engine/FernWardenProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // Records what the host would hear from the processor.
    struct HostLog : juce::AudioProcessorListener
    {
        // Each change notification appends the parameter index, so the vector preserves the order
        // in which the host heard the changes.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }

        std::vector<int> changed;
        int gesturesBegun = 0;
        int gesturesEnded = 0;
    };

    float raw (FernWardenProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

    void setRaw (FernWardenProcessor& p, const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        // The value is converted to the normalised 0–1 range first, so listeners are notified just
        // as they would be for a host change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The current preset as it is saved with the project.
    juce::String stateName (FernWardenProcessor& p) { return testing_support::savedPreset (p).name.value_or ("<missing>"); }
    // Calls `value()` on the optional, which throws `std::bad_optional_access` if the flag is
    // absent.
    bool stateIsUser (FernWardenProcessor& p) { return testing_support::savedPreset (p).isUser.value(); }

    // Floats are compared exactly, because the factory values are expected to be stored verbatim.
    void expectPreset (const PresetManager::Preset& p, const char* name, float gain, float volume, bool punch, bool dark)
    {
        EXPECT_EQ (p.name, name);
        EXPECT_EQ (p.gain, gain) << name;
        EXPECT_EQ (p.volume, volume) << name;
        EXPECT_EQ (p.punch, punch) << name;
        EXPECT_EQ (p.dark, dark) << name;
    }
} // namespace

TEST (PresetManager, aNewProcessorStartsOnOpenFernAndCarriesItInItsState)
{
    FernWardenProcessor p;

    expectPreset (p.presetManager.current, "Open Fern", 5.0f, 5.0f, false, false);
    EXPECT_FALSE (p.presetManager.currentIsUser);
    EXPECT_FALSE (static_cast<bool> (p.presetManager.onChange));
    EXPECT_EQ (stateName (p), "Open Fern");
    // The default state stores the user flag explicitly as false, rather than leaving it out.
    EXPECT_TRUE (testing_support::savedPreset (p).isUser.has_value());
    EXPECT_FALSE (stateIsUser (p));
}

TEST (PresetManager, theFactoryTableHoldsTheEightPresetsInProgramOrderAndIsShared)
{
    const auto& table = PresetManager::factory();
    ASSERT_EQ (table.size(), 8u);

    expectPreset (table[0], "Open Fern", 5.0f, 5.0f, false, false);
    expectPreset (table[1], "Lifeline", 0.8f, 6.8f, false, false);
    expectPreset (table[2], "Heart Line", 3.0f, 5.6f, false, true);
    expectPreset (table[3], "Fate Line", 4.5f, 5.2f, true, false);
    expectPreset (table[4], "Tea Leaves", 6.0f, 4.8f, false, true);
    expectPreset (table[5], "Crystal Ball", 7.0f, 4.6f, true, false);
    expectPreset (table[6], "Fortune Teller", 8.5f, 4.3f, false, false);
    expectPreset (table[7], "Third Eye", 10.0f, 4.0f, true, true);

    // Loading a preset on processor `a` leaves `b`'s current preset, parameters and state
    // untouched. The table itself is shared.
    FernWardenProcessor a, b;
    EXPECT_EQ (&PresetManager::factory(), &table);

    a.presetManager.loadFactory (4);
    EXPECT_EQ (b.presetManager.current.name, "Open Fern");
    EXPECT_EQ (raw (b, "gain"), 5.0f);
    EXPECT_EQ (stateName (b), "Open Fern");
}

TEST (PresetManager, loadFactorySetsTheFourParametersThenTheStateThenCallsBackOnce)
{
    FernWardenProcessor p;
    // Bypass is switched on beforehand to show that loading a factory preset leaves it alone.
    setRaw (p, "bypass", 1.0f);

    int calls = 0;
    p.presetManager.onChange = [&]
    {
        ++calls;
        // Everything the editor reads must already be in place when it is told.
        EXPECT_EQ (p.presetManager.current.name, "Third Eye");
        EXPECT_FALSE (p.presetManager.currentIsUser);
        EXPECT_EQ (stateName (p), "Third Eye");
        EXPECT_FALSE (stateIsUser (p));
        EXPECT_EQ (raw (p, "gain"), 10.0f);
        EXPECT_EQ (raw (p, "treble"), 1.0f);
    };

    // Index 7 is "Third Eye", which has both punch and dark set. That explains the switch texts
    // "Punch" and "Dark" checked afterwards.
    p.presetManager.loadFactory (7);

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (raw (p, "gain"), 10.0f);
    EXPECT_EQ (raw (p, "volume"), 4.0f);
    EXPECT_EQ (p.apvts.getParameter ("bass")->getCurrentValueAsText(), "Punch");
    EXPECT_EQ (p.apvts.getParameter ("treble")->getCurrentValueAsText(), "Dark");
    EXPECT_EQ (raw (p, "bypass"), 1.0f);
    expectPreset (p.presetManager.current, "Third Eye", 10.0f, 4.0f, true, true);
    p.presetManager.onChange = nullptr;
}

TEST (PresetManager, loadFactoryAnnouncesEveryParameterInItsOwnGestureEvenWhenNothingChanges)
{
    FernWardenProcessor p;
    p.presetManager.loadFactory (3);

    HostLog host;
    p.addListener (&host);
    int calls = 0;
    p.presetManager.onChange = [&] { ++calls; };

    // Preset 3 is already loaded, so no value actually changes here. All four parameters are still
    // announced.
    p.presetManager.loadFactory (3);

    // Each of the four parameters gets its own begin/end gesture pair, giving counts of 4 and 4.
    EXPECT_EQ (host.changed, (std::vector<int> { 0, 1, 2, 3 })); // gain, volume, bass, treble; never bypass
    EXPECT_EQ (host.gesturesBegun, 4);
    EXPECT_EQ (host.gesturesEnded, 4);
    EXPECT_EQ (calls, 1);

    p.presetManager.onChange = nullptr;
    p.presetManager.loadFactory (5); // an empty callback is skipped
    EXPECT_EQ (p.presetManager.current.name, "Crystal Ball");
    p.removeListener (&host);
}

TEST (PresetManager, loadFactoryIgnoresIndicesOutsideTheTable)
{
    FernWardenProcessor p;
    p.presetManager.loadFactory (2);

    HostLog host;
    p.addListener (&host);
    int calls = 0;
    p.presetManager.onChange = [&] { ++calls; };

    // The extreme integer values are included alongside -1 and 8, which sit just outside both ends
    // of the 8-entry table.
    for (const int index : { -1, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        p.presetManager.loadFactory (index);

    EXPECT_TRUE (host.changed.empty());
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (p.presetManager.current.name, "Heart Line");
    EXPECT_EQ (stateName (p), "Heart Line");
    p.presetManager.onChange = nullptr;
    p.removeListener (&host);
}

TEST (PresetManager, setLoadedMakesTheRecordCurrentWithItsFlagAndLeavesTheParameters)
{
    FernWardenProcessor p;
    HostLog host;
    p.addListener (&host);
    int calls = 0;
    p.presetManager.onChange = [&]
    {
        ++calls;
        EXPECT_EQ (stateName (p), p.presetManager.current.name);
        EXPECT_EQ (stateIsUser (p), p.presetManager.currentIsUser);
    };

    const PresetManager::Preset mine { "Mine", 9.5f, 1.25f, true, true };
    // A user record is made current without touching any parameter, so no host change is logged
    // and gain stays at its default of 5.
    p.presetManager.setLoaded (mine, true);

    expectPreset (p.presetManager.current, "Mine", 9.5f, 1.25f, true, true);
    EXPECT_TRUE (p.presetManager.currentIsUser);
    EXPECT_TRUE (stateIsUser (p));
    EXPECT_TRUE (host.changed.empty());
    EXPECT_EQ (raw (p, "gain"), 5.0f);

    // The same record with the flag false changes only the user flag. That brings the callback
    // count to two.
    p.presetManager.setLoaded (mine, false);
    EXPECT_FALSE (p.presetManager.currentIsUser);
    EXPECT_FALSE (stateIsUser (p));
    EXPECT_EQ (calls, 2);
    p.presetManager.onChange = nullptr;
    p.removeListener (&host);
}

TEST (PresetManager, captureReadsTheParametersInTheirOwnUnits)
{
    FernWardenProcessor p;
    setRaw (p, "gain", 7.25f);
    setRaw (p, "volume", 0.5f);
    setRaw (p, "bass", 1.0f);
    setRaw (p, "treble", 0.0f);

    // A raw bass value of 1 reads back as punch, and a raw treble value of 0 reads back as no
    // dark.
    expectPreset (p.presetManager.capture ("Any name"), "Any name", 7.25f, 0.5f, true, false);
    EXPECT_EQ (p.presetManager.current.name, "Open Fern"); // capturing makes nothing current
}

TEST (PresetManager, applyLimitsAndSnapsValuesToTheParameters)
{
    // Values are snapped to the parameter steps and clamped to the parameter ranges. For example,
    // 3.333 becomes 3.33, 12 is clamped to 10, and -4 is clamped to 0.
    struct Case { float gain, volume, gainHeld, volumeHeld; };
    const Case cases[] {
        { 3.333f, 6.789f, 3.33f, 6.79f },
        { 12.0f, -4.0f, 10.0f, 0.0f },
        { 0.8f, 6.8f, 0.8f, 6.8f },
    };

    for (const auto& c : cases)
    {
        FernWardenProcessor p;
        p.presetManager.apply ({ "x", c.gain, c.volume, true, true });
        const auto held = p.presetManager.capture ("x");

        EXPECT_NEAR (held.gain, c.gainHeld, 1.0e-5f) << c.gain;
        EXPECT_NEAR (held.volume, c.volumeHeld, 1.0e-5f) << c.volume;
        EXPECT_TRUE (held.punch);
        EXPECT_TRUE (held.dark);
        EXPECT_EQ (p.presetManager.current.name, "Open Fern") << "apply makes nothing current";
    }
}

TEST (PresetManager, isModifiedComparesTheLiveValuesWithTheCurrentPreset)
{
    FernWardenProcessor p;
    p.presetManager.loadFactory (0);
    EXPECT_FALSE (p.presetManager.isModified());

    struct Case { const char* what; const char* id; float value; bool modified; };
    const Case cases[] {
        { "gain one step up", "gain", 5.01f, true },
        { "gain back", "gain", 5.0f, false },
        { "volume one step down", "volume", 4.99f, true },
        { "volume back", "volume", 5.0f, false },
        { "bass flipped", "bass", 1.0f, true },
        { "bass back", "bass", 0.0f, false },
        { "treble flipped", "treble", 1.0f, true },
        { "treble back", "treble", 0.0f, false },
        { "bypass plays no part", "bypass", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        setRaw (p, c.id, c.value);
        EXPECT_EQ (p.presetManager.isModified(), c.modified) << c.what;
    }

    // A stored value between two parameter steps is still the same preset, and
    // a stored value that is not a number never matches.
    p.presetManager.setLoaded ({ "Between", 5.004f, 5.0f, false, false }, true);
    // A stored 5.004 against a live 5.0 differs by less than the threshold.
    EXPECT_FALSE (p.presetManager.isModified());
    // A NaN compares unequal to anything, so the preset is reported as modified.
    p.presetManager.setLoaded ({ "Broken", std::numeric_limits<float>::quiet_NaN(), 5.0f, false, false }, true);
    EXPECT_TRUE (p.presetManager.isModified());

    // The threshold is 0.006 in single precision, and a difference of exactly
    // that much already counts: the live knobs sit at 0 here.
    setRaw (p, "gain", 0.0f);
    setRaw (p, "volume", 0.0f);
    const float threshold = 0.006f;
    const struct
    {
        float storedGain, storedVolume;
        bool modified;
    } thresholdCases[] {
        { std::nextafter (threshold, 0.0f), 0.0f, false },
        { threshold, 0.0f, true },
        { 0.0f, std::nextafter (threshold, 0.0f), false },
        { 0.0f, threshold, true },
        { 0.0059f, 0.0059f, false },
        { 0.0061f, 0.0f, true },
    };

    for (const auto& c : thresholdCases)
    {
        p.presetManager.setLoaded ({ "Near", c.storedGain, c.storedVolume, false, false }, true);
        EXPECT_EQ (p.presetManager.isModified(), c.modified) << c.storedGain << " " << c.storedVolume;
    }
}

// Destroying the processor while a callback is still set must not call it.
TEST (PresetManager, destroyingTheManagerDoesNotCallTheCallback)
{
    int calls = 0;
    {
        FernWardenProcessor p;
        p.presetManager.onChange = [&] { ++calls; };
    }
    EXPECT_EQ (calls, 0);
}
