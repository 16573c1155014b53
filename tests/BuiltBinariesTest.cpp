// What the built files themselves carry, read from their ELF headers: the
// shared libraries the plug-in and the standalone program need at load time,
// the framework code they leave out, and the symbols of the code compiled for
// wider instruction sets.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// A whole ELF file, with reads that fail the test instead of running off its end.
class ElfFile
{
public:
    explicit ElfFile (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary | std::ios::ate);
        const auto size = static_cast<std::streamoff> (in.tellg());
        if (size > 0)
        {
            bytes.resize (static_cast<size_t> (size));
            in.seekg (0);
            in.read (bytes.data(), size);
        }

        valid = bytes.size() >= sizeof (Elf64_Ehdr) && std::memcmp (bytes.data(), ELFMAG, SELFMAG) == 0
                && bytes[EI_CLASS] == ELFCLASS64;
        if (valid)
            header = read<Elf64_Ehdr> (0);
    }

    bool isValid() const { return valid; }

    std::vector<Elf64_Shdr> sectionsOfType (Elf64_Word type) const
    {
        std::vector<Elf64_Shdr> found;
        for (Elf64_Half i = 0; i < header.e_shnum; ++i)
        {
            const auto section = this->section (i);
            if (section.sh_type == type)
                found.push_back (section);
        }
        return found;
    }

    Elf64_Shdr section (size_t index) const { return read<Elf64_Shdr> (header.e_shoff + index * header.e_shentsize); }

    // The entries of a table section (dynamic entries, symbols).
    template <typename Entry>
    std::vector<Entry> entries (const Elf64_Shdr& table) const
    {
        std::vector<Entry> list;
        for (size_t offset = 0; offset + sizeof (Entry) <= table.sh_size; offset += sizeof (Entry))
            list.push_back (read<Entry> (table.sh_offset + offset));
        return list;
    }

    std::string string (const Elf64_Shdr& table, size_t offset) const
    {
        const size_t start = table.sh_offset + offset;
        if (offset >= table.sh_size || start >= bytes.size())
        {
            ADD_FAILURE() << "a string lies outside its table";
            return {};
        }
        return std::string (bytes.data() + start, strnlen (bytes.data() + start, bytes.size() - start));
    }

private:
    template <typename T>
    T read (size_t offset) const
    {
        T value {};
        if (offset + sizeof (T) <= bytes.size())
            std::memcpy (&value, bytes.data() + offset, sizeof (T));
        else
            ADD_FAILURE() << "a header lies outside the file";
        return value;
    }

    std::vector<char> bytes;
    Elf64_Ehdr header {};
    bool valid = false;
};

std::vector<std::string> neededLibraries (const std::string& path)
{
    const ElfFile elf (path);
    EXPECT_TRUE (elf.isValid()) << path << " is not a 64-bit ELF file";
    std::vector<std::string> needed;

    for (const auto& dynamic : elf.sectionsOfType (SHT_DYNAMIC))
    {
        const auto strings = elf.section (dynamic.sh_link);
        for (const auto& entry : elf.entries<Elf64_Dyn> (dynamic))
            if (entry.d_tag == DT_NEEDED)
                needed.push_back (elf.string (strings, entry.d_un.d_val));
    }

    return needed;
}

// The library's name without its version: "libpng16.so.16" -> "libpng16".
std::string withoutVersion (const std::string& soname) { return soname.substr (0, soname.find (".so")); }

std::string pluginBinary()
{
    const auto binaries =
        juce::File (FERN_VST3_BUNDLE).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return binaries.size() == 1 ? binaries.getFirst().getFullPathName().toStdString() : std::string();
}

std::string demangled (const std::string& symbol)
{
    int status = 0;
    char* name = abi::__cxa_demangle (symbol.c_str(), nullptr, nullptr, &status);
    const std::string result = status == 0 && name != nullptr ? name : symbol;
    std::free (name);
    return result;
}

// Every symbol a binary defines, names demangled.
std::vector<std::string> definedSymbols (const std::string& path)
{
    const ElfFile elf (path);
    EXPECT_TRUE (elf.isValid()) << path << " is not a 64-bit ELF file";
    std::vector<std::string> symbols;

    for (const Elf64_Word type : { Elf64_Word { SHT_SYMTAB }, Elf64_Word { SHT_DYNSYM } })
    {
        for (const auto& table : elf.sectionsOfType (type))
        {
            const auto names = elf.section (table.sh_link);
            for (const auto& symbol : elf.entries<Elf64_Sym> (table))
                if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0)
                    symbols.push_back (demangled (elf.string (names, symbol.st_name)));
        }
    }

    return symbols;
}
} // namespace

// Copied to another Linux machine, the plug-in must load with what every
// distribution installs: the C and C++ runtimes, and the few libraries the
// framework links for images, fonts, compression and (in the standalone
// program) ALSA audio. Any other library, a maths library for instance, would
// keep a host from loading the plug-in where it is missing.
TEST (BuiltBinaries, ThePlugInAndTheStandaloneNeedOnlyTheRuntimeAndTheFrameworksLibraries)
{
    std::set<std::string> allowed {
        // C and C++ runtime
        "libc", "libm", "libstdc++", "libgcc_s", "libpthread", "libdl", "librt",
        // the framework's image, font, compression and audio device libraries
        "libpng16", "libjpeg", "libfreetype", "libz", "libasound"
    };

    // A build for the sanitizers (tools/sanitize.sh) links their run-time
    // libraries too; such a build is never shipped.
   #if defined(__SANITIZE_THREAD__)
    allowed.insert ("libtsan");
   #endif
   #if defined(__SANITIZE_ADDRESS__)
    allowed.insert ({ "libasan", "libubsan" });
   #endif

    const auto plugin = pluginBinary();
    ASSERT_FALSE (plugin.empty()) << "no single shared library in " << FERN_VST3_BUNDLE;

    for (const auto& binary : { plugin, std::string (FERN_STANDALONE) })
    {
        const auto needed = neededLibraries (binary);
        std::set<std::string> names;

        for (const auto& soname : needed)
        {
            const auto name = withoutVersion (soname);
            names.insert (name);
            // The dynamic loader's name depends on the processor.
            EXPECT_TRUE (allowed.count (name) == 1 || name.starts_with ("ld-linux")) << binary << " needs " << soname;
        }

        // So that a reader that finds nothing cannot pass.
        EXPECT_EQ (names.count ("libc"), 1u) << binary << " needs: " << ::testing::PrintToString (needed);
    }
}

// The objects compiled for AVX2 or AVX-512 may only be run once the processor
// has been found to support them. A function they leave out of line as a weak
// symbol (an inline function or a library template's instance) can also be
// defined by a baseline object, and the linker keeps just one of the copies
// for every caller: if it keeps the wider one, a baseline processor meets
// instructions it does not have. So these objects must define no weak code.
TEST (BuiltBinaries, CodeBuiltForWiderInstructionSetsDefinesNothingTheBaselineCouldShare)
{
    auto objects = juce::StringArray::fromTokens (FERN_WIDE_SET_OBJECTS, "|", "");
    objects.removeEmptyStrings();
    ASSERT_FALSE (objects.isEmpty());

    for (const auto& objectName : objects)
    {
        const auto object = objectName.toStdString();
        const ElfFile elf (object);
        ASSERT_TRUE (elf.isValid()) << object;
        const auto symbolTables = elf.sectionsOfType (SHT_SYMTAB);
        ASSERT_EQ (symbolTables.size(), 1u) << object;

        const auto names = elf.section (symbolTables[0].sh_link);
        for (const auto& symbol : elf.entries<Elf64_Sym> (symbolTables[0]))
        {
            const auto binding = ELF64_ST_BIND (symbol.st_info);
            const bool shared = binding == STB_WEAK || binding == STB_GNU_UNIQUE;
            if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_TYPE (symbol.st_info) == STT_FUNC && shared)
                ADD_FAILURE() << object << " defines " << demangled (elf.string (names, symbol.st_name));
        }
    }
}

// The plug-in and the standalone program ship without the framework's plug-in
// hosting: only the host tests host, and they are a program of their own.
TEST (BuiltBinaries, TheShippedProgramsCarryNoVst3Hosting)
{
    struct Case
    {
        const char* what;
        std::string binary;
        const char* ownSymbol; // shows that the table was read at all
        bool hosts;
    };
    const Case cases[] {
        { "the VST3 plug-in", pluginBinary(), "FernWardenProcessor::processBlock", false },
        { "the standalone program", FERN_STANDALONE, "FernWardenProcessor::processBlock", false },
        { "the host tests, which do host", FERN_HOST_TESTS, "Vst3Host_TheBundleRegistersOneEffectUnderItsFixedIdentity_Test",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.binary.empty());

        const auto symbols = definedSymbols (c.binary);
        const auto anyContains = [&symbols] (const char* text)
        { return std::any_of (symbols.begin(), symbols.end(), [text] (const auto& s) { return s.find (text) != std::string::npos; }); };

        ASSERT_TRUE (anyContains (c.ownSymbol)) << "the symbol table of " << c.binary << " was not read";
        EXPECT_EQ (anyContains ("VST3PluginFormat"), c.hosts);
    }
}
