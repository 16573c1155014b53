/*
 * The effect's host-facing processor: the constructor builds the parameter tree and caches atomic
 * pointers to its five values, prepareToPlay sizes the oversampler, cores, smoothers and scratch
 * buffers, and processBlock then splits each host block into pieces no longer than the prepared
 * size. Each piece is saved dry, oversampled, saturated with the smoothed drive, brought back
 * down, scaled by the smoothed volume and crossfaded with the dry copy. Saved state carries the
 * current preset's name, and restoring it vets, cleans and replaces the tree before the preset
 * manager is told what was loaded.
 */
#pragma once

#include "SaturationCore.h"
#include "../presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// The effect as a host sees it: five parameters, mono or stereo, four-times
// oversampling around two saturation cores, an output volume on the processed
// signal and a 10 ms crossfade to the dry input for "bypass".
class FernWardenProcessor : public juce::AudioProcessor
{
public:
    FernWardenProcessor();
    ~FernWardenProcessor() override;

    const juce::String getName() const override;
    // Must run before audio: until it does, processBlock finds no oversampler and outputs silence.
    // It reports the oversampler's latency to the host.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // A block longer than the prepared size is handled in prepared-size pieces.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    // A user preset reports program 0, as does a factory name that is not found.
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // Example: 5 gives 0 dB, a gain of 1; 2.5 gives -30 dB, about 0.0316; 10 gives +20 dB, a gain
    // of 10; 0 or less gives 0.
    static float volumeToGain (float volume) noexcept;

    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

private:
    friend struct FernWardenProcessorTestAccess;

    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept;
    void saturate (juce::dsp::AudioBlock<float>& up) noexcept;
    void recoverFromNonFinite (juce::dsp::AudioBlock<float>& block) noexcept;
    juce::ValueTree sanitisedState (const juce::ValueTree& restored) const;
    static juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& source, const juce::Identifier& type);

    // Stays null until the first prepare.
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    fernwarden::SaturationCore coreLeft;
    fernwarden::SaturationCore coreRight;
    // Ramped per oversampled sample; volume and crossfade ramp at the host rate.
    juce::SmoothedValue<float> driveSmoothed;
    juce::SmoothedValue<float> volumeSmoothed;
    juce::SmoothedValue<float> wetSmoothed;

    std::atomic<float>* gainParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;
    std::atomic<float>* bassParam = nullptr;
    std::atomic<float>* trebleParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;

    // Its sample count is the piece length processBlock works in.
    juce::AudioBuffer<float> dryBuffer;
    std::vector<float> driveBuffer; // the smoothed drive of every oversampled sample of a piece


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FernWardenProcessor)
};
