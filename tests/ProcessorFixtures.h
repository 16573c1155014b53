#pragma once

#include "TestSignals.h"

#include "engine/FernWardenProcessor.h"

#include <memory>

// Looks inside a processor: its smoothers and cores are private to the audio path.
struct FernWardenProcessorTestAccess
{
    static juce::SmoothedValue<float>& drive (FernWardenProcessor& p) { return p.driveSmoothed; }
    static juce::SmoothedValue<float>& volume (FernWardenProcessor& p) { return p.volumeSmoothed; }
    static juce::SmoothedValue<float>& wet (FernWardenProcessor& p) { return p.wetSmoothed; }
    static fernwarden::SaturationCore& coreLeft (FernWardenProcessor& p) { return p.coreLeft; }
    static fernwarden::SaturationCore& coreRight (FernWardenProcessor& p) { return p.coreRight; }
    static juce::dsp::Oversampling<float>* oversampler (FernWardenProcessor& p) { return p.oversampler.get(); }
    static const juce::AudioBuffer<float>& dryBuffer (FernWardenProcessor& p) { return p.dryBuffer; }
};

namespace testing_support
{
// Sets a parameter by its identifier in its own units, as the host would.
inline void setParameter (FernWardenProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline std::unique_ptr<FernWardenProcessor> makeProcessor (int channels, double rate, int blockSize)
{
    auto p = std::make_unique<FernWardenProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);
    p->prepareToPlay (rate, blockSize);
    return p;
}

// Runs the whole buffer through the processor in blocks of blockSize.
inline void processInBlocks (FernWardenProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (view, midi);
    }
}
} // namespace testing_support
