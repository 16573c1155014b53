#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Preset files and state blocks come from outside: a file anyone may have put
// in the preset folder, a block a host read back from a project. The
// framework's XML parser recurses once per nesting level, even on input it
// later rejects, expands document type definitions (entities that refer to
// themselves, to other entities or to other files) and parses markup that an
// unknown entity reference carries. Neither format needs any of that, so text
// that could lead the parser there is refused before it reaches it.
class XmlGuard
{
public:
    // Deeper than any document either format holds, far shallower than what the
    // parser's recursion can afford on a host thread's small stack.
    static constexpr int maxNesting = 64;

    // True when the text (UTF-8; parsing stops at a zero byte) holds no document
    // type definition, no entity reference other than a plain name or character
    // number closed by ';', no non-ASCII tag or attribute name, and nests
    // elements no deeper than maxNesting. Well-formed text of either format always passes; anything
    // it cannot vouch for is refused.
    static bool isSafe (const char* text, size_t numBytes) noexcept;

    // True when the bytes are well-formed UTF-8 throughout (every character in
    // its shortest form, none cut short, no surrogate, nothing above U+10FFFF)
    // and hold no zero byte. The framework's decoder makes other characters of
    // anything else (a stray continuation byte reads as the ASCII character of
    // its low six bits, an overlong form as the character it spells, so that
    // 0xA6 and C0 A6 are both '&') and steps back over such bytes differently
    // than it stepped forward. Only for text that passes is what isSafe vets
    // byte by byte what the parser reads character by character.
    static bool isStrictUtf8 (const char* text, size_t numBytes) noexcept;

    // The document element of the text, or nullptr when it is refused or does
    // not parse.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
