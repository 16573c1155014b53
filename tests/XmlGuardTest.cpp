/*
 * One test runs XmlGuard::isStrictUtf8 over a table of byte strings, each with a description and
 * the verdict it must get. A second check shows that only the span passed in counts, by cutting
 * the same string one byte short.
 */
#include "presets/XmlGuard.h"

#include <gtest/gtest.h>

#include <string>

// The check a plug-in state's text passes before the framework decodes it:
// well-formed UTF-8 as Unicode's table of sequences gives it, to the byte.
TEST (XmlGuard, strictUtf8TakesEveryWellFormedSequenceAndNothingElse)
{
    struct Case
    {
        const char* what;
        // A std::string rather than a C string, so cases built with an explicit length keep their
        // zero bytes.
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] {
        { "nothing", "", true },
        { "ASCII", "<a b=\"c\"/>", true },
        { "the first and last of two bytes", "\xc2\x80\xdf\xbf", true },
        { "the first and last of three bytes", "\xe0\xa0\x80\xef\xbf\xbf", true },
        { "either side of the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "the first and last of four bytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        { "a zero byte", std::string ("a\0b", 3), false },
        { "a zero byte as a continuation", std::string ("\xc3\0", 2), false },
        { "a stray continuation byte", "a\x80", false },
        { "the last stray continuation byte", "a\xbf", false },
        { "C0 and C1, overlong always", "\xc1\xbf", false },
        { "the last overlong form of three bytes", "\xe0\x9f\xbf", false },
        { "the first surrogate", "\xed\xa0\x80", false },
        { "the last surrogate", "\xed\xbf\xbf", false },
        { "the last overlong form of four bytes", "\xf0\x8f\xbf\xbf", false },
        { "the first character above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "F5 to FF, never lead bytes", "\xf5\x80\x80\x80", false },
        { "FF", "\xff", false },
        { "two bytes cut short", "\xc3", false },
        { "three bytes cut short after two", "\xe2\x82", false },
        { "four bytes cut short after three", "\xf0\x9f\x8c", false },
        { "a second continuation that is not one", "\xe2\x82\x41", false },
        { "a third continuation that is not one", "\xf0\x9f\x8c\x41", false },
        { "a lead byte where a continuation belongs", "\xe2\xc2\x82", false },
    };

    // The size is passed explicitly, so embedded zero bytes are seen rather than ending the input.
    for (const auto& c : cases)
        EXPECT_EQ (XmlGuard::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;

    // Only the bytes it is given count: a sequence the span cuts short is
    // refused whatever follows it.
    const std::string cut = "a\xc3\xa9";
    EXPECT_TRUE (XmlGuard::isStrictUtf8 (cut.data(), cut.size()));
    // Size 3 less one is 2, which drops the final byte and leaves the last sequence incomplete.
    EXPECT_FALSE (XmlGuard::isStrictUtf8 (cut.data(), cut.size() - 1));
}
