// The plug-in's own block in a project is text that the framework decodes as
// UTF-8 on its way to its XML parser. A project's copy can hold bytes that
// are not UTF-8 there, which the framework's decoder turns into other
// characters (0xA6 reads as '&', 0xBC as '<'). Such a block is refused whole,
// at once and without growing the host; well-formed text in any script still
// restores exactly.

#include "Vst3EnvelopeFixture.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <string>

using namespace hosting;

namespace
{
using Vst3PluginText = Vst3Envelope;

constexpr size_t headerBytes = 8; // "VC2!", then the text's length

// Where the length field ends the text: at the end of the whole text, or
// at the end of the edited bytes; either moved by `change` bytes.
struct Length
{
    enum class From
    {
        wholeText,
        editsEnd,
    };

    From from = From::wholeText;
    int change = 0;
};

// A component stream with the plug-in's text edited: the first `from` in it
// made `to`, its length field set as `length` says, and the zero after the
// text and the client's envelope kept.
juce::MemoryBlock withEditedText (const juce::MemoryBlock& component, const std::string& from, const std::string& to,
                                  Length length)
{
    const auto textBytes = juce::ByteOrder::littleEndianInt (component.begin() + 4);
    auto text = std::string (component.begin() + headerBytes, textBytes);
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from << " is not in " << text;
    if (at == std::string::npos)
        return component;
    text.replace (at, from.size(), to);

    const auto end = length.from == Length::From::wholeText ? text.size() : at + to.size();
    const auto declared = static_cast<juce::uint32> (static_cast<int> (end) + length.change);
    juce::MemoryBlock block (component.getData(), 4);
    block.append (&declared, 4);
    block.append (text.data(), text.size());
    const auto envelopeStart = headerBytes + textBytes; // the zero after the text, then the envelope
    block.append (component.begin() + envelopeStart, component.getSize() - envelopeStart);
    return block;
}

struct Case
{
    std::string what, from, to;
    const HostedState& after; // what the instance holds once the block has arrived
    Length length {};
};

TEST_F (Vst3PluginText, TextThatIsNotUtf8IsRefusedWholeAndWellFormedNamesRestoreExactly)
{
    // The instance holds a factory preset with a turned knob when each block
    // arrives; the blocks are made from another one.
    const auto first = sourceState ({ { "Gain", 0.72f } }, false, 2);
    const auto other = sourceState ({ { "Volume", 0.33f } }, false, 6);
    ASSERT_FALSE (first.samePluginState (other));

    // The other state under another name, as the framework's writer saves it:
    // with its non-ASCII characters written as character references.
    const auto renamed = [&] (const juce::String& presetName)
    {
        loadComponentBlock (*source, other.component);
        loadPresetState (*source, presetName, false);
        EXPECT_EQ (pluginStateXml (*source)->getStringAttribute ("presetName"), presetName);
        return settledState (*source);
    };

    // Well-formed characters of two, three and four bytes; then the first and
    // last of each length and those either side of the surrogates.
    const juce::String scripts = juce::CharPointer_UTF8 ("Ωμέγα 夜の森 🌿");
    const juce::String edges = juce::CharPointer_UTF8 (
        "\xc2\x80\xdf\xbf \xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf \xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
    const auto withScripts = renamed (scripts);
    const auto withEdges = renamed (edges);

    const auto name = source->getProgramName (6).toStdString();
    const auto inName = "presetName=\"" + name.substr (0, 4);
    const auto wholeName = "presetName=\"" + name + "\"";

    const Case cases[] {
        { "A3 A6 in a PARAM id", "id=\"gain\"", "id=\"ga\xa3\xa6in\"", first },
        { "A3 A6 in a PARAM value", "id=\"bypass\" value=\"0", "id=\"bypass\" value=\"0\xa3\xa6", first },
        { "A3 A6 in presetName", inName, inName + "\xa3\xa6", first },
        { "A6 alone, read as '&'", inName, inName + "\xa6", first },
        { "BC alone, read as '<'", inName, inName + "\xbc", first },
        { "BE alone, read as '>'", inName, inName + "\xbe", first },
        { "A2 alone, read as '\"'", inName, inName + "\xa2", first },
        { "BB alone, read as ';'", inName, inName + "\xbb", first },
        { "80 alone, read as the end of the text", inName, inName + "\x80", first },
        { "C0 A6, an overlong '&'", inName, inName + "\xc0\xa6", first },
        { "C1 BC, an overlong '|'", inName, inName + "\xc1\xbc", first },
        { "E0 80 A6, an overlong '&'", inName, inName + "\xe0\x80\xa6", first },
        { "E0 9F BF, the last overlong form of three bytes", inName, inName + "\xe0\x9f\xbf", first },
        { "F0 8F BF BF, an overlong U+FFFF", inName, inName + "\xf0\x8f\xbf\xbf", first },
        { "a lone lead byte at the end of a value", "presetIsUser=\"0\"", "presetIsUser=\"0\xc3\"", first },
        { "ED A0 80, the first surrogate", inName, inName + "\xed\xa0\x80", first },
        { "ED B0 80, a lone low surrogate", inName, inName + "\xed\xb0\x80", first },
        { "F4 90 80 80, above U+10FFFF", inName, inName + "\xf4\x90\x80\x80", first },
        { "F5, never a lead byte", inName, inName + "\xf5\x80\x80\x80", first },
        // The parser ignores what follows the document, so of these two only
        // the declared length, ending inside the character, refuses the block.
        { "a declared length that ends inside a multi-byte character", "</FernWarden>", "</FernWarden>\xc3\xa9",
          first, { Length::From::editsEnd, -1 } },
        { "the same character whole", "</FernWarden>", "</FernWarden>\xc3\xa9", other },
        { "a declared length that counts the zero after the text", "</FernWarden>", "</FernWarden>", first,
          { Length::From::wholeText, 1 } },
        // After an unclosed "&#x" the parser steps over the text's end.
        { "a declared length that ends on an unclosed character reference", "presetIsUser=\"0\">",
          "presetIsUser=\"0\">&#x", first, { Length::From::editsEnd, 0 } },
        { "Greek, CJK and an emoji in UTF-8", wholeName, "presetName=\"" + scripts.toStdString() + "\"", withScripts },
        { "the first and last characters of each length in UTF-8", wholeName,
          "presetName=\"" + edges.toStdString() + "\"", withEdges },
    };

    Watchdog watchdog;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadComponentBlock (*target, first.component);
        ASSERT_EQ (HostedState::of (*target), first);

        // Made before the load, so that only the load itself is watched.
        const auto hostBlock =
            withComponentBlock (hostStateOf (*target), withEditedText (other.component, c.from, c.to, c.length));
        const auto measure = watchdog.run (c.what, [&] { restoreHostState (*target, hostBlock); });
        EXPECT_LT (measure.residentGrowthBytes, watchdog.growthLimitBytes());

        EXPECT_EQ (HostedState::of (*target), c.after);
    }
}
} // namespace
