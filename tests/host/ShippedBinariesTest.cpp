// The plug-in and the standalone program ship without the framework's plug-in
// hosting: only these tests host, and they are a program of their own.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
// The symbol table as nm prints it, names demangled.
juce::String symbolsOf (const juce::File& binary)
{
    juce::ChildProcess nm;
    if (! nm.start (juce::StringArray { "nm", "-C", binary.getFullPathName() }, juce::ChildProcess::wantStdOut))
        return {};

    auto symbols = nm.readAllProcessOutput();
    return nm.getExitCode() == 0 ? symbols : juce::String();
}
} // namespace

TEST (ShippedBinaries, CarryNoVst3Hosting)
{
    struct Case
    {
        const char* what;
        juce::File binary;
        const char* ownSymbol; // shows that the table was read at all
        bool hosts;
    };
    const Case cases[] {
        { "the VST3 plug-in", juce::File (FERN_VST3_BINARY), "FernWardenProcessor::processBlock", false },
        { "the standalone program", juce::File (FERN_STANDALONE), "FernWardenProcessor::processBlock", false },
        { "these tests, which do host", juce::File::getSpecialLocation (juce::File::currentExecutableFile),
          "ShippedBinaries_CarryNoVst3Hosting_Test", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.binary.existsAsFile()) << c.binary.getFullPathName();

        const auto symbols = symbolsOf (c.binary);
        ASSERT_TRUE (symbols.contains (c.ownSymbol)) << "nm (binutils) could not read " << c.binary.getFullPathName();
        EXPECT_EQ (symbols.contains ("VST3PluginFormat"), c.hosts);
    }
}
