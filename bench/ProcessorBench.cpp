// Cost of FernWardenProcessor::processBlock against the floor set by its own
// oversampler: the same juce::dsp::Oversampling run up and down on the same
// buffers with nothing in between. The ratio engine / floor is what the
// saturation cores and the block's bookkeeping add on top of the resampling.
//
// Run: build/FernWardenBench [--benchmark_repetitions=N] [--benchmark_filter=...]
// Each configuration prints ns_per_frame (CPU nanoseconds per host-rate frame,
// all channels together) and realtime_factor (seconds of audio processed per
// CPU second); a table of engine / floor ratios follows the runs.

#include "engine/FernWardenProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double signalSeconds = 4.0;     // length of the looped test signal
constexpr double pluckSpacingSeconds = 1.0;
constexpr double pluckDecaySeconds = 0.6; // time constant of the string's decay
constexpr float pluckPeak = 0.5f;         // about -6 dBFS
constexpr float noiseLevel = 0.001f;      // -60 dBFS of hiss under the notes
constexpr float benchGain = 6.0f;         // "gain" knob: a moderate crunch

constexpr int oversamplingFactorExponent = 2; // as the processor: 4x

// A plucked string: a few harmonics with a decay that is faster the higher the
// harmonic, a new note every second, and a little noise. The two channels get
// different notes and noise so that they do not run in lockstep.
juce::AudioBuffer<float> makePluckedSignal (double sampleRate, int channels)
{
    const int length = static_cast<int> (signalSeconds * sampleRate);
    const int spacing = static_cast<int> (pluckSpacingSeconds * sampleRate);
    const double notesHz[] = { 82.41, 110.0, 146.83, 196.0, 246.94 };

    juce::AudioBuffer<float> signal (channels, length);
    std::mt19937 random (1234u);
    std::uniform_real_distribution<float> noise (-noiseLevel, noiseLevel);

    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = signal.getWritePointer (ch);

        for (int i = 0; i < length; ++i)
        {
            const int note = i / spacing + ch;
            const double t = static_cast<double> (i % spacing) / sampleRate;
            const double f = notesHz[static_cast<size_t> (note) % std::size (notesHz)];
            double v = 0.0;

            for (int h = 1; h <= 6; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * f * h * t)
                     * std::exp (-t * h / pluckDecaySeconds) / h;

            out[i] = pluckPeak * static_cast<float> (v) * 0.6f + noise (random);
        }
    }

    return signal;
}

// Copies the next block of the looped signal into the processing buffer.
struct SignalCursor
{
    juce::AudioBuffer<float> signal;
    int position = 0;

    void fill (juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();

        if (position + n > signal.getNumSamples())
            position = 0;

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, signal, ch, position, n);

        position += n;
    }
};

void setCounters (benchmark::State& state, double sampleRate, int blockSize)
{
    const double frames = static_cast<double> (state.iterations()) * blockSize;

    // A rate counter divides by the CPU time; inverting frames * 1e-9 per
    // second gives nanoseconds per frame.
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

void engineBenchmark (benchmark::State& state)
{
    const double sampleRate = static_cast<double> (state.range (0));
    const int channels = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));

    auto processor = std::make_unique<FernWardenProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor->setBusesLayout (layout))
    {
        state.SkipWithError ("bus layout refused");
        return;
    }

    auto* gain = processor->apvts.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (benchGain));

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    SignalCursor cursor { makePluckedSignal (sampleRate, channels) };
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    // Let the volume fade-in and the first transients pass.
    for (int i = 0; i < static_cast<int> (sampleRate) / blockSize; ++i)
    {
        cursor.fill (block);
        processor->processBlock (block, midi);
    }

    for (auto _ : state)
    {
        cursor.fill (block);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setCounters (state, sampleRate, blockSize);
}

void floorBenchmark (benchmark::State& state)
{
    const double sampleRate = static_cast<double> (state.range (0));
    const int channels = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));

    juce::dsp::Oversampling<float> oversampler (static_cast<size_t> (channels),
                                                static_cast<size_t> (oversamplingFactorExponent),
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                true,
                                                false);
    oversampler.initProcessing (static_cast<size_t> (blockSize));

    SignalCursor cursor { makePluckedSignal (sampleRate, channels) };
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        cursor.fill (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setCounters (state, sampleRate, blockSize);
}

void configurations (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "channels", "block" });

    for (const long rate : { 44100L, 48000L, 96000L })
        for (const long channels : { 2L, 1L })
            for (const long block : { 64L, 512L })
                b->Args ({ rate, channels, block });
}

BENCHMARK (engineBenchmark)->Name ("Engine")->Apply (configurations);
BENCHMARK (floorBenchmark)->Name ("Floor")->Apply (configurations);

// Keeps every run's ns_per_frame so that main can set engine against floor.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    using Key = std::tuple<std::string, long, long, long>; // kind, rate, channels, block

    // Plain text, so that the output can be pasted as it is.
    CollectingReporter() : ConsoleReporter (OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;

            const auto found = run.counters.find ("ns_per_frame");

            if (found != run.counters.end())
                samples[keyOf (run.run_name.function_name, run.run_name.args)].push_back (found->second.value);
        }

        // The counters arrive already divided by the time; shown as plain
        // numbers they read as ns and x real time rather than as rates.
        auto shown = runs;

        for (auto& run : shown)
            for (auto& counter : run.counters)
                counter.second.flags = benchmark::Counter::kDefaults;

        ConsoleReporter::ReportRuns (shown);
    }

    // Median over repetitions, or a negative value when nothing was measured.
    double nsPerFrame (const std::string& kind, long rate, long channels, long block) const
    {
        const auto found = samples.find ({ kind, rate, channels, block });

        if (found == samples.end() || found->second.empty())
            return -1.0;

        auto values = found->second;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    static Key keyOf (const std::string& kind, const std::string& args)
    {
        long rate = 0, channels = 0, block = 0;
        std::sscanf (args.c_str(), "rate:%ld/channels:%ld/block:%ld", &rate, &channels, &block);
        return { kind, rate, channels, block };
    }

    std::map<Key, std::vector<double>> samples;
};

void printSummary (const CollectingReporter& reporter)
{
    std::printf ("\n%-7s %-8s %-6s %14s %12s %14s %12s\n",
                 "rate", "channels", "block", "engine ns/fr", "engine RTF", "floor ns/fr", "engine/floor");

    for (const long rate : { 44100L, 48000L, 96000L })
        for (const long channels : { 2L, 1L })
            for (const long block : { 64L, 512L })
            {
                const double engine = reporter.nsPerFrame ("Engine", rate, channels, block);
                const double floorCost = reporter.nsPerFrame ("Floor", rate, channels, block);

                if (engine <= 0.0 && floorCost <= 0.0)
                    continue;

                const double realtimeFactor = engine > 0.0 ? 1.0e9 / (engine * static_cast<double> (rate)) : 0.0;
                const double ratio = engine > 0.0 && floorCost > 0.0 ? engine / floorCost : 0.0;
                std::printf ("%-7ld %-8s %-6ld %14.1f %12.0f %14.1f %12.2f\n",
                             rate, channels == 1 ? "mono" : "stereo", block, engine, realtimeFactor, floorCost, ratio);
            }
}
} // namespace

int main (int argc, char** argv)
{
    // The parameter tree runs a timer, which wants a message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printSummary (reporter);
    benchmark::Shutdown();
    return 0;
}
