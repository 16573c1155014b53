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
    // number, no non-ASCII tag or attribute name, and nests elements no deeper
    // than maxNesting. Well-formed text of either format always passes; anything
    // it cannot vouch for is refused.
    static bool isSafe (const char* text, size_t numBytes) noexcept;

    // The document element of the text, or nullptr when it is refused or does
    // not parse.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
