#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
#include <vector>

// Damages valid blocks and documents deterministically, for the tests that
// throw thousands of them at the state and preset readers.
namespace mutation
{
constexpr std::uint32_t seed = 0x46574d54; // fixed, so a failure can be replayed

inline const std::vector<juce::String>& hostileTexts()
{
    static const std::vector<juce::String> texts {
        "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-1e999", "1e-400", "3.4e38", "1e39",
        "", " ", "abc", "0x10", "1,5", "5.0.0", "+", "-", ".", "99999999999999999999999999",
        "true", "../../x", "..\\..\\x", "/etc/passwd", "~", "~root", "Open Fern", "LIFELINE",
        juce::String::repeatedString ("A", 5000), juce::String::fromUTF8 ("\xe2\x80\xae\xef\xbf\xbf"),
        "<", "&amp;", "\"", "'", "\t\n", "-0", "1e308", "4.9e-324",
    };
    return texts;
}

inline const char* const fragments[] {
    "<", ">", "\"", "'", "&", ";", "/", "/>", "</", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x>",
    "<PARAM id=\"gain\" value=\"nan\"/>", "<X id=\"volume\" value=\"inf\"/>", " presetIsUser=\"1\"",
    " presetName=\"Saved\"", "&a;", "&<b>;", "=", "\0",
};

class Mutator
{
public:
    explicit Mutator (std::uint32_t s) : random (s) {}

    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

    // Damages the bytes from offset to end; the bytes before offset (a block's
    // header) and from end on (a trailer) are left for the caller to keep or
    // break, and stay as they are whatever happens between them.
    juce::MemoryBlock damage (const juce::MemoryBlock& original, size_t offset, size_t end = SIZE_MAX)
    {
        end = std::min (end, original.getSize());
        const juce::MemoryBlock trailer (original.begin() + end, original.getSize() - end);
        juce::MemoryBlock block (original.getData(), end);
        damageFrom (block, offset);
        block.append (trailer.getData(), trailer.getSize());
        return block;
    }

    // One attribute anywhere in the document given a hostile value.
    void poison (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> elements { &root };
        for (auto* child : root.getChildIterator())
            elements.push_back (child);

        auto* element = elements[static_cast<size_t> (below (static_cast<int> (elements.size())))];
        const auto& texts = hostileTexts();
        const auto& text = texts[static_cast<size_t> (below (static_cast<int> (texts.size())))];

        if (element->getNumAttributes() == 0 || below (6) == 0)
            element->setAttribute (below (2) == 0 ? "value" : "id", text);
        else
            element->setAttribute (element->getAttributeName (below (element->getNumAttributes())), text);
    }

private:
    void damageFrom (juce::MemoryBlock& block, size_t offset)
    {
        const auto span = [&] { return static_cast<int> (block.getSize() - std::min (offset, block.getSize())); };
        const auto at = [&] { return offset + static_cast<size_t> (below (span() + 1)); };

        switch (below (6))
        {
            case 0: // flip a few bits
                for (int i = below (4) + 1; i > 0 && span() > 0; --i)
                {
                    const auto position = std::min (at(), block.getSize() - 1);
                    block[position] = static_cast<char> (block[position] ^ (1 << below (8)));
                }
                break;

            case 1: // cut short
                block.setSize (at());
                break;

            case 2: // random bytes inserted
            {
                char bytes[16];
                const int count = below (16) + 1;
                for (int i = 0; i < count; ++i)
                    bytes[i] = static_cast<char> (below (256));
                block.insert (bytes, static_cast<size_t> (count), at());
                break;
            }

            case 3: // a piece of markup inserted
            {
                const juce::String fragment = fragments[below (static_cast<int> (std::size (fragments)))];
                const auto bytes = juce::jmax<size_t> (1, fragment.getNumBytesAsUTF8());
                block.insert (fragment.isEmpty() ? "\0" : fragment.toRawUTF8(), bytes, at());
                break;
            }

            case 4: // bytes that are not UTF-8 inserted
            {
                const auto bytes = notUtf8();
                block.insert (bytes.data(), bytes.size(), at());
                break;
            }

            default: // a stretch removed or repeated
            {
                const auto start = at();
                const auto length = std::min (static_cast<size_t> (below (24) + 1), block.getSize() - start);
                if (below (2) == 0)
                    block.removeSection (start, length);
                else
                    block.insert (juce::MemoryBlock (block.begin() + start, length).getData(), length, start);
                break;
            }
        }
    }

    // A sequence that well-formed UTF-8 never holds: stray continuation
    // bytes, an overlong form, a lead byte without what follows it, a
    // surrogate, or a character above U+10FFFF.
    std::vector<char> notUtf8()
    {
        const auto byte = [] (int value) { return static_cast<char> (value); };
        // The framework's decoder reads a stray continuation byte as the
        // character of its low six bits, and C0 followed by one as that
        // character too: half of them here are characters that mean something
        // in markup.
        const auto continuation = [&]
        {
            static constexpr char markup[] = "&<>\"';#/=?!- ";
            return byte (0x80 | (below (2) == 0 ? markup[below (sizeof (markup) - 1)] : below (0x40)));
        };

        switch (below (5))
        {
            case 0:
            {
                std::vector<char> run (static_cast<size_t> (below (3) + 1));
                for (auto& b : run)
                    b = continuation();
                return run;
            }
            case 1:
                switch (below (3))
                {
                    case 0: return { byte (0xc0 + below (2)), continuation() };
                    case 1: return { byte (0xe0), byte (0x80 + below (0x20)), continuation() };
                    default: return { byte (0xf0), byte (0x80 + below (0x10)), continuation(), continuation() };
                }
            case 2: return { byte (0xc2 + below (0xf5 - 0xc2)) };
            case 3: return { byte (0xed), byte (0xa0 + below (0x20)), continuation() };
            default:
                if (below (2) == 0)
                    return { byte (0xf4), byte (0x90 + below (0x30)), continuation(), continuation() };
                return { byte (0xf5 + below (0x100 - 0xf5)) };
        }
    }

    std::mt19937 random;
};
} // namespace mutation
