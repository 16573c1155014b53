#include "FernWardenProcessor.h"

#include "SaturationBlock.h"
#include "SmoothedTarget.h"
#include "../editor/FernWardenEditor.h"
#include "../presets/XmlGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr int oversamplingFactorExponent = 2; // two 2x stages: 4x
    constexpr double oversamplingRatio = 4.0;
    constexpr double driveRampSeconds = 0.05;
    constexpr double volumeRampSeconds = 0.05;
    constexpr double crossfadeSeconds = 0.01;
    constexpr float switchThreshold = 0.5f;

    // copyXmlToBinary's block: a 4-byte magic number and a 4-byte text length
    // in front of the text.
    constexpr int binaryHeaderBytes = 8;

    // The parameter tree's state type; named here so that a host thread never
    // has to read it off the tree while the message thread uses it.
    const juce::Identifier stateType { "FernWarden" };

    float wetFor (float bypass) noexcept { return bypass > switchThreshold ? 0.0f : 1.0f; }

    // True when any sample of the block is infinite or not a number. Done on the
    // bit pattern so that it stays exact and vectorises without fast-math.
    bool holdsNonFinite (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        constexpr std::uint32_t exponentMask = 0x7f800000u;
        std::uint32_t highest = 0;

        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const float* samples = block.getChannelPointer (ch);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, samples + i, sizeof bits);
                highest = std::max (highest, bits & exponentMask);
            }
        }

        return highest == exponentMask;
    }
} // namespace

FernWardenProcessor::FernWardenProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createParameterLayout()),
      presetManager (apvts)
{
    gainParam = apvts.getRawParameterValue ("gain");
    volumeParam = apvts.getRawParameterValue ("volume");
    bassParam = apvts.getRawParameterValue ("bass");
    trebleParam = apvts.getRawParameterValue ("treble");
    bypassParam = apvts.getRawParameterValue ("bypass");
}

FernWardenProcessor::~FernWardenProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FernWardenProcessor::createParameterLayout()
{
    const juce::NormalisableRange<float> knobRange (0.0f, 10.0f, 0.01f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", knobRange, 5.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "volume", 1 }, "Volume", knobRange, 5.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "bass", 1 }, "Bass",
                                                              juce::StringArray { "Boom", "Punch" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "treble", 1 }, "Treble",
                                                              juce::StringArray { "Bright", "Dark" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    return layout;
}

const juce::String FernWardenProcessor::getName() const { return "Fern Warden"; }

void FernWardenProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = std::max (1, getTotalNumOutputChannels());

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        static_cast<size_t> (channels), static_cast<size_t> (oversamplingFactorExponent),
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing (static_cast<size_t> (samplesPerBlock));

    setLatencySamples (static_cast<int> (std::lround (oversampler->getLatencyInSamples())));

    const double oversampledRate = oversamplingRatio * sampleRate;
    const float coreRate = static_cast<float> (oversampledRate);
    coreLeft.prepare (coreRate);
    coreRight.prepare (coreRate);

    driveSmoothed.reset (oversampledRate, driveRampSeconds);
    driveSmoothed.setCurrentAndTargetValue (gainParam->load() / 10.0f);

    volumeSmoothed.reset (sampleRate, volumeRampSeconds);

    wetSmoothed.reset (sampleRate, crossfadeSeconds);
    wetSmoothed.setCurrentAndTargetValue (wetFor (bypassParam->load()));

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != samplesPerBlock)
        dryBuffer.setSize (channels, samplesPerBlock);

    driveBuffer.resize (static_cast<size_t> (oversamplingRatio) * static_cast<size_t> (std::max (0, samplesPerBlock)));
}

void FernWardenProcessor::releaseResources() {}

float FernWardenProcessor::volumeToGain (float volume) noexcept
{
    if (volume <= 0.0f)
        return 0.0f;

    // Lower half of the knob: -60 dB to 0 dB; upper half: 0 dB to +20 dB.
    const float s = volume / 10.0f;
    const float dB = s < 0.5f ? (s * 60.0f) * 2.0f - 60.0f : ((s - 0.5f) * 20.0f) * 2.0f;

    return dB > -60.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

void FernWardenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();

    for (int ch = ins; ch < outs; ++ch)
        buffer.clear (ch, 0, n);

    if (ins == 1 && outs == 2 && n > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    const bool punch = bassParam->load() > switchThreshold;
    const bool dark = trebleParam->load() > switchThreshold;
    coreLeft.setVoicing (punch, dark);
    coreRight.setVoicing (punch, dark);

    fernwarden::setTargetValue (driveSmoothed, gainParam->load() / 10.0f);
    fernwarden::setTargetValue (volumeSmoothed, volumeToGain (volumeParam->load()));
    fernwarden::setTargetValue (wetSmoothed, wetFor (bypassParam->load()));

    // Before the first prepare there is nothing to process with: stay silent.
    if (oversampler == nullptr)
    {
        buffer.clear();
        return;
    }

    // Channels beyond what the last prepare sized for are left silent, and a
    // block longer than prepared is processed in prepared-size pieces, which
    // gives the same result as one long block would.
    const int channels = std::min ({ outs, buffer.getNumChannels(), dryBuffer.getNumChannels() });

    for (int ch = channels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    const int chunk = dryBuffer.getNumSamples();

    if (chunk <= 0)
    {
        buffer.clear();
        return;
    }

    for (int start = 0; start < n; start += chunk)
        processChunk (buffer, start, std::min (chunk, n - start), channels);
}

void FernWardenProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, start, numSamples);

    auto block = juce::dsp::AudioBlock<float> (buffer)
                     .getSubsetChannelBlock (0, static_cast<size_t> (numChannels))
                     .getSubBlock (static_cast<size_t> (start), static_cast<size_t> (numSamples));

    auto up = oversampler->processSamplesUp (block);

    saturate (up);

    oversampler->processSamplesDown (block);

    if (holdsNonFinite (block))
        recoverFromNonFinite (block);

    for (int i = 0; i < numSamples; ++i)
    {
        const float vol = volumeSmoothed.getNextValue();
        const float wet = wetSmoothed.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* out = buffer.getWritePointer (ch, start);
            const float dry = dryBuffer.getSample (ch, i);
            out[i] = wet * (vol * out[i]) + (1.0f - wet) * dry;
        }
    }
}

// Every oversampled sample of channel 0 goes through coreLeft and of every
// other channel through coreRight, with one smoothed drive value per sample
// index. Mono and stereo take the block path, which gives the per-sample
// cores' result much faster; more channels, which the bus layouts never
// allow, would share coreRight sample by sample, and with no channel only the
// drive moves on.
void FernWardenProcessor::saturate (juce::dsp::AudioBlock<float>& up) noexcept
{
    constexpr size_t blockPathChannels = 2;
    const size_t upChannels = up.getNumChannels();
    const int upSamples = static_cast<int> (up.getNumSamples());

    if (upChannels >= 1 && upChannels <= blockPathChannels && ! driveBuffer.empty())
    {
        fernwarden::SaturationCore* cores[blockPathChannels] = { &coreLeft, &coreRight };
        float* channels[blockPathChannels] = {};

        for (size_t ch = 0; ch < upChannels; ++ch)
            channels[ch] = up.getChannelPointer (ch);

        // One call for the whole piece (the drive buffer holds a prepared
        // block's worth), so that the block path's pipeline runs full.
        const int capacity = static_cast<int> (driveBuffer.size());
        float* drive = driveBuffer.data();

        for (int start = 0; start < upSamples; start += capacity)
        {
            const int count = std::min (capacity, upSamples - start);

            for (int i = 0; i < count; ++i)
                drive[i] = driveSmoothed.getNextValue();

            float* piece[blockPathChannels] = { channels[0] + start, channels[1] != nullptr ? channels[1] + start : nullptr };
            fernwarden::processSaturationBlock (cores, piece, static_cast<int> (upChannels), drive, count);
        }

        return;
    }

    for (int i = 0; i < upSamples; ++i)
    {
        const float drive = driveSmoothed.getNextValue();

        for (size_t ch = 0; ch < upChannels; ++ch)
        {
            float* samples = up.getChannelPointer (ch);
            samples[i] = (ch == 0 ? coreLeft : coreRight).process (samples[i], drive);
        }
    }
}

// A NaN or infinity, from the input or grown inside a filter, would otherwise
// stay in the recursive states for good. Clear every state the way prepare
// does and let this piece of processed signal fall silent.
void FernWardenProcessor::recoverFromNonFinite (juce::dsp::AudioBlock<float>& block) noexcept
{
    block.clear();
    oversampler->reset();
    coreLeft.reset();
    coreRight.reset();
}

double FernWardenProcessor::getTailLengthSeconds() const { return 0.0; }
bool FernWardenProcessor::acceptsMidi() const { return false; }
bool FernWardenProcessor::producesMidi() const { return false; }
bool FernWardenProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* FernWardenProcessor::createEditor()
{
    return new FernWardenEditor (*this);
}

bool FernWardenProcessor::hasEditor() const { return true; }

//==============================================================================
int FernWardenProcessor::getNumPrograms()
{
    return static_cast<int> (PresetManager::factory().size());
}

int FernWardenProcessor::getCurrentProgram()
{
    const auto now = presetManager.currentPreset();

    if (now.isUser)
        return 0;

    return std::max (0, PresetManager::factoryIndexOf (now.preset.name));
}

void FernWardenProcessor::setCurrentProgram (int index)
{
    presetManager.loadFactory (index);
}

const juce::String FernWardenProcessor::getProgramName (int index)
{
    const auto& table = PresetManager::factory();

    if (static_cast<unsigned> (index) < table.size())
        return table[static_cast<size_t> (index)].name;

    return {};
}

void FernWardenProcessor::changeProgramName (int, const juce::String&) {}

// Hosts save from threads of their own, while the tree belongs to the message
// thread and its own lock: the tree is read only through its locked copy, and
// the current preset goes into that copy.
void FernWardenProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    presetManager.writeToState (state);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void FernWardenProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block of this size or less holds no XML; the host's pointer may then
    // not even be valid.
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return;

    // The text the framework's reader parses: what follows the header, up to
    // the block's end or the length the header gives, whichever comes first.
    const auto declaredBytes = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto textBytes = std::min (sizeInBytes - binaryHeaderBytes, declaredBytes);

    if (textBytes <= 0)
        return;

    // Exactly those bytes are vetted. They are the characters the parser reads
    // only when they are well-formed UTF-8, so anything else is refused whole.
    const auto* text = static_cast<const char*> (data) + binaryHeaderBytes;

    if (! XmlGuard::isStrictUtf8 (text, static_cast<size_t> (textBytes))
        || ! XmlGuard::isSafe (text, static_cast<size_t> (textBytes)))
        return;

    // Given a block that ends where the vetted text ends, the reader can read
    // no other span.
    const auto xml = getXmlFromBinary (data, binaryHeaderBytes + textBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // The preset is read from the tree being restored and kept out of the live
    // tree, which is replaced only through its own locked call.
    auto restored = sanitisedState (juce::ValueTree::fromXml (*xml));
    const auto name = restored.getProperty ("presetName").toString();
    const bool isUser = restored.getProperty ("presetIsUser");
    restored.removeProperty ("presetName", nullptr);
    restored.removeProperty ("presetIsUser", nullptr);
    apvts.replaceState (restored);

    if (name.isEmpty())
    {
        presetManager.setLoaded (presetManager.capture (PresetManager::factory().front().name), false);
        return;
    }

    if (isUser)
    {
        PresetManager::Preset preset;

        if (PresetManager::readFile (presetManager.fileFor (name), preset))
        {
            presetManager.setLoaded (preset, true);
            return;
        }
    }
    else if (const int index = PresetManager::factoryIndexOf (name); index >= 0)
    {
        presetManager.setLoaded (PresetManager::factory()[static_cast<size_t> (index)], false);
        return;
    }

    presetManager.setLoaded (presetManager.capture (name), isUser);
}

// The parameter tree takes a parameter's value from every direct child whose
// "id" names it, whatever the child's tag, and passes a value that is not a
// number straight to the parameter; an enormous one overflows on its way to a
// float; and a text it reads only in part stays in the tree as it came, to be
// saved again and read differently next time. So every such value is settled
// here into the number the parameter will hold: not a number becomes the
// parameter's default, anything else is limited to the parameter's range, as
// the tree would limit it. The root keeps the state type's own spelling, so
// that a block accepted under another letter case is saved under the right one.
juce::ValueTree FernWardenProcessor::sanitisedState (const juce::ValueTree& restored) const
{
    auto state = withoutRepeatedProperties (restored, stateType);

    for (auto child : state)
    {
        auto* parameter = apvts.getParameter (child.getProperty ("id").toString());

        if (parameter == nullptr || ! child.hasProperty ("value"))
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto value = static_cast<double> (child.getProperty ("value"));
        const auto settled = std::isnan (value) ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                           : value < static_cast<double> (range.start) ? range.start
                           : value > static_cast<double> (range.end)   ? range.end
                                                                        : static_cast<float> (value);

        child.setProperty ("value", settled, nullptr);
    }

    return state;
}

// A text can name an attribute twice. Everything reads the first of two
// equally named properties, but writing the tree out again keeps the last, so
// a restored state would save other values than it holds. Only the first is
// kept. The nesting depth was limited before the text was parsed.
juce::ValueTree FernWardenProcessor::withoutRepeatedProperties (const juce::ValueTree& source, const juce::Identifier& type)
{
    juce::ValueTree copy (type);

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);

        if (! copy.hasProperty (name))
            copy.setProperty (name, source.getProperty (name), nullptr);
    }

    for (const auto& child : source)
        copy.appendChild (withoutRepeatedProperties (child, child.getType()), nullptr);

    return copy;
}

bool FernWardenProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FernWardenProcessor();
}
