#pragma once

#include "editor/FernWardenEditor.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

// An editor built in storage that the test keeps past the editor's close.
// Closing runs the editor's destructor and then clears the storage, so that
// anything still holding on to the closed editor (a parameter listener, the
// preset change callback, a pending update) calls through a null table and
// crashes the test at once, instead of reaching freed memory that may still
// look alive.
template <typename Editor = FernWardenEditor>
class ClosableEditor
{
public:
    template <typename... Args>
    explicit ClosableEditor (Args&&... args)
    {
        editor = new (storage.get()) Editor (std::forward<Args> (args)...);
    }

    ~ClosableEditor() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;

        editor->~Editor();
        editor = nullptr;
        std::memset (storage.get(), 0, sizeof (Editor));
    }

    Editor* get() const noexcept { return editor; }
    Editor* operator->() const noexcept { return editor; }
    Editor& operator*() const noexcept { return *editor; }

    ClosableEditor (const ClosableEditor&) = delete;
    ClosableEditor& operator= (const ClosableEditor&) = delete;

private:
    static_assert (alignof (Editor) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    std::unique_ptr<std::byte[]> storage { new std::byte[sizeof (Editor)] };
    Editor* editor = nullptr;
};
