#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <optional>

// The framework's VST3 client saves the plug-in's block followed by an
// envelope of its own: [int64 0][private data, P bytes][int64 P]
// ["JUCEPrivateData"]. The private data is a small tree the client writes to
// keep its bypass. This is the layout as the tests read it, to craft blocks
// and to tell what a damaged one asks of the client.
namespace hosting::envelope
{
constexpr const char* identifier = "JUCEPrivateData";
constexpr size_t identifierBytes = 15; // written without its terminator
constexpr size_t int64Bytes = sizeof (juce::uint64);

inline size_t lengthOffset (const juce::MemoryBlock& block)
{
    return block.getSize() - identifierBytes - int64Bytes;
}

inline juce::uint64 privateDataLength (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::swapIfBigEndian (juce::readUnaligned<juce::uint64> (block.begin() + lengthOffset (block)));
}

// Where the private data of an intact block starts.
inline size_t privateDataStart (const juce::MemoryBlock& block)
{
    return lengthOffset (block) - static_cast<size_t> (privateDataLength (block));
}

inline juce::MemoryBlock withPrivateDataLength (juce::MemoryBlock block, juce::uint64 length)
{
    length = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&length, static_cast<int> (lengthOffset (block)), int64Bytes);
    return block;
}

// An intact block with other private data in place of its own, and the
// length that goes with it.
inline juce::MemoryBlock withPrivateData (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData)
{
    juce::MemoryBlock result (block.getData(), privateDataStart (block));
    result.append (privateData.getData(), privateData.getSize());
    result.append (block.begin() + lengthOffset (block), int64Bytes + identifierBytes);
    return withPrivateDataLength (result, privateData.getSize());
}

// A tree as the framework's own writer writes it.
inline juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The tree in which the client keeps its bypass.
inline juce::ValueTree privateTree (const juce::var& bypass)
{
    return juce::ValueTree (identifier).setProperty ("Bypass", bypass, nullptr);
}

// The private data the client saves for a bypass, byte for byte.
inline juce::MemoryBlock writtenPrivateData (const juce::var& bypass) { return written (privateTree (bypass)); }

// What a block, damaged or not, asks of the client.
struct Reading
{
    enum class Kind
    {
        noEnvelope, // the whole block goes to the plug-in; the client's bypass stays
        refused,    // the length does not fit or misses the zero before it: nothing changes
        accepted,   // the plug-in gets the block before the envelope
    };

    Kind kind = Kind::noEnvelope;
    std::optional<bool> bypass; // when accepted: the bypass its private data holds, if the client wrote it

    static Reading of (const juce::MemoryBlock& block)
    {
        const auto size = block.getSize();
        if (size < identifierBytes + int64Bytes
            || std::memcmp (block.begin() + size - identifierBytes, identifier, identifierBytes) != 0)
            return {};

        const auto length = privateDataLength (block);
        const auto trailerStart = lengthOffset (block);
        if (length > trailerStart || trailerStart - length < int64Bytes
            || juce::readUnaligned<juce::uint64> (block.begin() + trailerStart - length - int64Bytes) != 0)
            return { Kind::refused, {} };

        const juce::MemoryBlock privateData (block.begin() + trailerStart - length, static_cast<size_t> (length));
        for (const bool bypass : { false, true })
            if (privateData == writtenPrivateData (bypass))
                return { Kind::accepted, bypass };

        // Kept as an int, it is the four bytes before the count of children.
        if (const auto intSize = writtenPrivateData (juce::var (0)).getSize(); privateData.getSize() == intSize)
        {
            const auto value = static_cast<int> (juce::ByteOrder::littleEndianInt (privateData.begin() + intSize - 5));
            if (privateData == writtenPrivateData (value))
                return { Kind::accepted, value != 0 };
        }

        return { Kind::accepted, {} };
    }
};
} // namespace hosting::envelope
