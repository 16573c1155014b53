# Corrections to the framework as Debian installs it. The installed files are
# never edited: each corrected file is a copy made here, in the build folder,
# from the installed one, and compiled in its place. A correction names the
# exact text it replaces; when an update of the framework changes that text,
# configuring stops instead of building the file uncorrected.

set(FERN_PATCHED_JUCE_DIR "${CMAKE_CURRENT_BINARY_DIR}/juce_patched")

# Reads an installed file with plain newlines (the framework's sources have
# CRLF line endings), so that the texts below can be written as they look.
# Configuring runs again whenever the file changes.
function(fern_read_framework_text path content_var)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(READ "${path}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

# Replaces the one place where anchor occurs in the named variable, read from
# the file source; stops configuring when it occurs nowhere or more than once.
function(fern_patch_text content_var source what anchor replacement)
    set(content "${${content_var}}")

    string(FIND "${content}" "${anchor}" first)
    string(FIND "${content}" "${anchor}" last REVERSE)
    if(first EQUAL -1)
        message(FATAL_ERROR "The text that ${what} corrects is not in ${source}: the installed framework "
                            "has changed. Check whether it still needs the correction and update "
                            "cmake/JucePatches.cmake.")
    endif()
    if(NOT first EQUAL last)
        message(FATAL_ERROR "The text that ${what} corrects occurs more than once in ${source}; "
                            "update cmake/JucePatches.cmake.")
    endif()

    string(REPLACE "${anchor}" "${replacement}" content "${content}")
    set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

# Stops configuring unless text, which a correction relies on without
# changing it, occurs exactly once in the named variable.
function(fern_require_text content_var source what required)
    fern_patch_text(${content_var} "${source}" "${what}" "${required}" "${required}")
endfunction()

# Writes the corrected copy only when its text changes, so that configuring
# again recompiles nothing.
function(fern_write_patched_copy content copy)
    file(WRITE "${copy}.new" "${content}")
    file(COPY_FILE "${copy}.new" "${copy}" ONLY_IF_DIFFERENT)
    file(REMOVE "${copy}.new")
endfunction()

# --- The VST3 client's reading of its own envelope -------------------------
#
# The VST3 client appends an envelope to the plug-in's block when the host
# saves: [zero int64][private data][its length, int64]["JUCEPrivateData"].
# On loading, it trusts the length it finds there. A damaged project that
# gives a length longer than the block makes the client's arithmetic wrap
# around and read far outside the host's block, which crashes the host. The
# copy refuses such a block whole, as it refuses a length that does not land
# on the zero int64 the envelope always starts with: neither the plug-in nor
# the client's bypass is touched, so the plug-in keeps the state it had.

set(fern_vst3_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(fern_vst3_wrapper "${fern_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(fern_vst3_wrapper_copy "${FERN_PATCHED_JUCE_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

if(NOT EXISTS "${fern_vst3_wrapper}")
    message(FATAL_ERROR "The framework's VST3 client is not at ${fern_vst3_wrapper}.")
endif()

fern_read_framework_text("${fern_vst3_wrapper}" fern_vst3_wrapper_text)

fern_patch_text(fern_vst3_wrapper_text "${fern_vst3_wrapper}" "the envelope check" [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]==] [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // Fern Warden: the length comes from the host's copy of the project, so it
                // may be anything. The private data and the zero int64 written before it
                // must fit inside the block (checked without letting the unsigned sums
                // wrap), and that zero must be where the length puts it; otherwise the
                // whole block is refused and nothing is restored.
                const auto trailerStart = size - jucePrivDataIdentifierSize - sizeof (uint64);

                if (privateDataSize > trailerStart || trailerStart - privateDataSize < sizeof (uint64))
                    return;

                size = trailerStart - privateDataSize;

                if (readUnaligned<uint64> (buffer + size - sizeof (uint64)) != 0)
                    return;

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]==])

# --- The VST3 client's reading of its private data ------------------------
#
# Behind a length that fits, the private data is the client's own small tree,
# which it writes as a type, one property "Bypass" holding a bool and no
# children. The framework's tree reader would trust every count in it: deep
# nesting recurses until the stack overflows, and a count of 2^31-1 elements,
# properties or children loops or allocates until the host is killed. The copy
# never hands the host's bytes to that reader; it recognises exactly the bytes
# the client's writer (writeJucePrivateStateInformation) produces, and an int
# for "Bypass", as older writers could store it, and leaves the bypass alone
# for anything else. The plug-in's own block, bounded exactly by the envelope,
# is restored all the same. The writer is checked as well, so a change to what
# it writes stops configuring.

fern_require_text(fern_vst3_wrapper_text "${fern_vst3_wrapper}" "the private data reader" [==[
    void writeJucePrivateStateInformation (MemoryOutputStream& out)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            ValueTree privateData (kJucePrivateDataIdentifier);

            // for now we only store the bypass value
            privateData.setProperty ("Bypass", var (isBypassed()), nullptr);
            privateData.writeToStream (out);
        }
    }
]==])

fern_patch_text(fern_vst3_wrapper_text "${fern_vst3_wrapper}" "the private data reader" [==[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
            }
        }
    }
]==] [==[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                // Fern Warden: these bytes come from the host's copy of the project.
                // They are recognised only in the shape written above; anything else
                // leaves the bypass as it is.
                if (const auto bypassed = readJucePrivateBypass (static_cast<const uint8*> (data),
                                                                 static_cast<size_t> (sizeInBytes)))
                    setBypassed (*bypassed);
            }
        }
    }

    // Fern Warden: the bypass in the private data, read without the framework's
    // tree reader, which trusts the counts it finds. The bytes must be exactly
    // the tree writeJucePrivateStateInformation writes: the identifier, a count
    // of one property, "Bypass" with a bool (or an int, which older writers
    // could store), and a count of no children, with nothing after them. Every
    // comparison is of a fixed length, so no byte of the data can make this
    // loop, allocate or recurse.
    static std::optional<bool> readJucePrivateBypass (const uint8* data, size_t size)
    {
        // Counts and sizes are written as a byte count followed by the bytes.
        static constexpr uint8 oneProperty[] { 1, 1 };
        static constexpr uint8 boolVar[] { 1, 1 };       // a var of one byte: its marker
        static constexpr uint8 intVar[] { 1, 5, 1 };     // a var of five bytes: the int marker, then 4 bytes
        static constexpr uint8 boolTrue = 2, boolFalse = 3, noChildren = 0;
        static constexpr size_t intBytes = 4;

        size_t at = 0;
        const auto take = [&] (const void* expected, size_t length)
        {
            if (size - at < length || std::memcmp (data + at, expected, length) != 0)
                return false;

            at += length;
            return true;
        };
        const auto takeText = [&] (const char* text) { return take (text, std::strlen (text) + 1); };

        if (! (takeText (kJucePrivateDataIdentifier) && take (oneProperty, sizeof (oneProperty))
               && takeText ("Bypass")))
            return {};

        if (take (boolVar, sizeof (boolVar)))
        {
            if (size - at == 2 && (data[at] == boolTrue || data[at] == boolFalse) && data[at + 1] == noChildren)
                return data[at] == boolTrue;

            return {};
        }

        if (take (intVar, sizeof (intVar)) && size - at == intBytes + 1 && data[at + intBytes] == noChildren)
            return ByteOrder::littleEndianInt (data + at) != 0;

        return {};
    }
]==])

fern_write_patched_copy("${fern_vst3_wrapper_text}" "${fern_vst3_wrapper_copy}")

# The VST3 wrapper target compiles the copy instead of the installed file
# (the module's VST3 source only includes it). The copy's own includes
# ("../utility/...") are looked up from the installed client folder.
set(fern_vst3_unit "${fern_vst3_client_dir}/juce_audio_plugin_client_VST3.cpp")
fern_read_framework_text("${fern_vst3_unit}" fern_vst3_unit_text)
string(REGEX MATCHALL "#include[^\n]*" fern_vst3_unit_includes "${fern_vst3_unit_text}")
if(NOT fern_vst3_unit_includes STREQUAL "#include \"VST3/juce_VST3_Wrapper.cpp\"")
    message(FATAL_ERROR "${fern_vst3_unit} no longer only includes the VST3 client; "
                        "update cmake/JucePatches.cmake.")
endif()

get_target_property(fern_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND fern_vst3_sources "${fern_vst3_unit}" fern_vst3_unit_index)
if(fern_vst3_unit_index EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 client target no longer compiles ${fern_vst3_unit}; "
                        "update cmake/JucePatches.cmake.")
endif()
list(REMOVE_AT fern_vst3_sources ${fern_vst3_unit_index})
list(APPEND fern_vst3_sources "${fern_vst3_wrapper_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${fern_vst3_sources}")
set_property(SOURCE "${fern_vst3_wrapper_copy}" APPEND PROPERTY INCLUDE_DIRECTORIES "${fern_vst3_client_dir}/VST3")
