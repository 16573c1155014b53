#pragma once

#include "OnePole.h"
#include "Stage.h"

#include <cstdint>

namespace fernwarden
{

// The sound of the effect for one audio channel, run at the oversampled rate:
// input gain, input high-pass keying a noise gate, three saturating stages with
// a sag compressor on the last, a high shelf, an output low-pass and the gate.
struct SaturationCore
{
    float sampleRate = 44100.0f;

    Stage stage1;
    Stage stage2;
    Stage stage3;

    OnePole inputHighPass;
    OnePole outputLowPass;

    // high shelf, transposed direct form II
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;

    float gateEnv = 0.0f;
    float gateAttackCoeff = 0.0f;
    float gateReleaseCoeff = 0.0f;
    float gateThreshold = 0.0f;
    float gateGain = 1.0f;
    float gateOpenCoeff = 0.0f;
    float gateCloseCoeff = 0.0f;
    std::int32_t holdSamples = 0;
    std::int32_t holdCounter = 0;

    float stageGain1 = 1.0f;
    float stageGain2 = 1.0f;
    float stageGain3 = 1.0f;
    float lastDrive = -1.0f; // -1: no drive has been seen since the last prepare

    float sagEnv = 0.0f;
    float sagAttackCoeff = 0.0f;
    float sagReleaseCoeff = 0.0f;

    bool punch = false; // bass "Punch": input high-pass at 200 Hz instead of 100 Hz
    bool dark = false;  // treble "Dark": shelf -4 dB instead of +3.5 dB

    void prepare (float newSampleRate) noexcept;
    void setVoicing (bool newPunch, bool newDark) noexcept;
    float process (float x, float drive) noexcept;

    // Clears every filter and envelope state as prepare does, keeping the
    // coefficients. Used to recover after a non-finite sample poisoned the state.
    void reset() noexcept;

private:
    void updateInputHighPass() noexcept;
    void updateShelf() noexcept;
    void updateDrive (float drive) noexcept;
};

} // namespace fernwarden
