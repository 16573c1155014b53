#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

// Signals for the tests that run audio, through the processor or the hosted bundle.
namespace testing_support
{
// A plucked-string-like tone with a little noise: decaying partials.
inline juce::AudioBuffer<float> pluckedTone (int channels, int samples, double rate, unsigned seed = 1)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const double tone = 0.4 * std::exp (-3.0 * t)
                                * (std::sin (2.0 * M_PI * 110.0 * t) + 0.5 * std::sin (2.0 * M_PI * 220.0 * t + ch));
            buffer.setSample (ch, i, static_cast<float> (tone) + noise (random));
        }

    return buffer;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace testing_support
