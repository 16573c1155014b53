#include "XmlGuard.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
    class Scanner
    {
    public:
        Scanner (const char* text, size_t numBytes) noexcept
            : p (text), end (findEnd (text, numBytes))
        {
        }

        // Mirrors how the parser walks the text, closely enough that the depth
        // counted here never falls below the depth the parser reaches.
        bool isSafe() noexcept
        {
            int depth = 0;

            while (p < end)
            {
                if (*p == '&')
                {
                    if (! skipEntity())
                        return false;

                    continue;
                }

                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                    skipPast (4, "-->");
                else if (startsWith ("<![CDATA["))
                    skipPast (9, "]]>");
                else if (startsWith ("<?"))
                    skipPast (2, "?>");
                else if (startsWith ("<!"))
                    return false; // a document type definition or the like
                else if (startsWith ("</"))
                {
                    depth = std::max (0, depth - 1);
                    skipPast (2, ">");
                }
                else
                {
                    if (++depth > XmlGuard::maxNesting)
                        return false;

                    ++p;

                    switch (skipTag())
                    {
                        case Tag::refused: return false;
                        case Tag::closed: --depth; break;
                        case Tag::open: break;
                    }
                }
            }

            return true;
        }

    private:
        enum class Tag { open, closed, refused };

        static const char* findEnd (const char* text, size_t numBytes) noexcept
        {
            if (text == nullptr)
                return nullptr;

            const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
            return zero != nullptr ? zero : text + numBytes;
        }

        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

        bool startsWith (const char* prefix) const noexcept
        {
            const auto length = std::strlen (prefix);
            return static_cast<size_t> (end - p) >= length && std::memcmp (p, prefix, length) == 0;
        }

        // Searches from where the parser starts searching: just after the opening.
        void skipPast (size_t openingLength, const char* terminator) noexcept
        {
            const auto length = std::strlen (terminator);
            const auto* from = std::min (p + openingLength, end);
            const auto* found = std::search (from, end, terminator, terminator + length);
            p = found == end ? end : found + length;
        }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        void skipName() noexcept
        {
            while (p < end && isNameChar (*p))
                ++p;
        }

        // An entity reference is a run of letters, digits and '#' closed by ';'.
        // Anything else could make the parser read past quotes and tags, or
        // parse the reference's text as markup; and one that the text ends in
        // unclosed ("&#x") makes it step over the text's terminating zero and
        // read on past the end.
        bool skipEntity() noexcept
        {
            ++p;

            while (p < end && (std::isalnum (static_cast<unsigned char> (*p)) || *p == '#'))
                ++p;

            if (p == end || *p != ';')
                return false;

            ++p;
            return true;
        }

        // From just after '<' through the tag's name and attributes.
        Tag skipTag() noexcept
        {
            skipSpace();

            if (p == end)
                return Tag::open;

            if (! isNameChar (*p))
                return Tag::refused;

            skipName();

            for (;;)
            {
                skipSpace();

                if (p == end)
                    return Tag::open;

                if (startsWith ("/>"))
                {
                    p += 2;
                    return Tag::closed;
                }

                if (*p == '>')
                {
                    ++p;
                    return Tag::open;
                }

                if (! isNameChar (*p))
                    return Tag::refused;

                skipName();
                skipSpace();

                if (p == end)
                    return Tag::open;

                if (*p != '=')
                    return Tag::refused;

                ++p;
                skipSpace();

                if (p == end)
                    return Tag::open;

                if (*p != '"' && *p != '\'')
                    return Tag::refused;

                if (! skipQuoted())
                    return Tag::refused;
            }
        }

        bool skipQuoted() noexcept
        {
            const char quote = *p++;

            while (p < end && *p != quote)
            {
                if (*p == '&')
                {
                    if (! skipEntity())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            if (p < end)
                ++p;

            return true;
        }

        const char* p;
        const char* const end;
    };
} // namespace

bool XmlGuard::isSafe (const char* text, size_t numBytes) noexcept
{
    if (text == nullptr)
        return numBytes == 0;

    return Scanner (text, numBytes).isSafe();
}

bool XmlGuard::isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    if (text == nullptr)
        return numBytes == 0;

    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        // Unicode's table of well-formed sequences: the lead byte gives the
        // number of continuation bytes, and the first of them has a narrower
        // range after E0 and F0 (no overlong forms), ED (no surrogates) and F4
        // (nothing above U+10FFFF). C0, C1 and F5 to FF never occur.
        size_t continuations = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuations = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuations = 3;
        else
            return false;

        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
        else if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;

        if (static_cast<size_t> (end - p) < continuations || *p < low || *p > high)
            return false;

        for (size_t i = 1; i < continuations; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += continuations;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> XmlGuard::parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();

    if (! isSafe (utf8, std::strlen (utf8)))
        return nullptr;

    return juce::parseXML (text);
}
