#pragma once

#include "editor/FernWardenEditor.h"
#include "engine/FernWardenProcessor.h"

#include <cstddef>
#include <cstring>
#include <memory>

// An editor built in storage that the test keeps past the editor's close.
// Closing runs the editor's destructor and then clears the storage, so that
// anything still holding on to the closed editor (a parameter listener, the
// preset change callback, a pending update) calls through a null table and
// crashes the test at once, instead of reaching freed memory that may still
// look alive.
class ClosableEditor
{
public:
    explicit ClosableEditor (FernWardenProcessor& processor)
    {
        editor = new (storage.get()) FernWardenEditor (processor);
    }

    ~ClosableEditor() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;

        editor->~FernWardenEditor();
        editor = nullptr;
        std::memset (storage.get(), 0, sizeof (FernWardenEditor));
    }

    FernWardenEditor* get() const noexcept { return editor; }
    FernWardenEditor* operator->() const noexcept { return editor; }
    FernWardenEditor& operator*() const noexcept { return *editor; }

    ClosableEditor (const ClosableEditor&) = delete;
    ClosableEditor& operator= (const ClosableEditor&) = delete;

private:
    static_assert (alignof (FernWardenEditor) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    std::unique_ptr<std::byte[]> storage { new std::byte[sizeof (FernWardenEditor)] };
    FernWardenEditor* editor = nullptr;
};
