#pragma once

namespace fernwarden
{

// Design values of the saturation core that both the per-sample core and the
// block path use. Plain constants only: this header is also compiled into the
// translation units built for wider instruction sets, which must not carry
// inline library code.

constexpr float kNegativeShapeFactor = 0.6f; // the shaper's negative half clips later and softer

constexpr float kInputGain = 1.6f;
constexpr float kOutputScale = 0.55f;

constexpr float kGateFloor = 0.178f; // about -15 dB
constexpr float kSagAmount = 0.35f;

// Drive to decibels: the gate threshold runs from -68 dB at drive 0 to -46 dB
// at drive 1; the total stage gain is 42 dB times drive^1.25 plus 4 dB, shared
// out among the three stages.
constexpr float kThresholdDbPerDrive = 22.0f;
constexpr float kThresholdDbAtZero = 68.0f; // subtracted: -68 dB
constexpr float kDriveDbRange = 42.0f;
constexpr float kDriveExponent = 1.25f;
constexpr float kDriveDbOffset = 4.0f;
constexpr float kStage1Share = 0.4f;
constexpr float kStage2Share = 0.35f;
constexpr float kStage3Share = 0.25f;

constexpr float kDbToExponent = 0.05f; // 1/20: decibels to a power of ten

} // namespace fernwarden
