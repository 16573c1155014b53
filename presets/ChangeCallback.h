#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

// The preset manager's change callback. The editor sets and clears it on the
// message thread while a host thread (a program change, a state restore) may be
// calling it. Setting, clearing and calling are serialised, so once a clear
// returns no call can still be on its way into the editor that was cleared.
// Never used on the audio thread.
class ChangeCallback
{
public:
    ChangeCallback() = default;

    template <typename Function>
    ChangeCallback& operator= (Function&& newFunction)
    {
        std::function<void()> replacement (std::forward<Function> (newFunction));
        const std::lock_guard<std::mutex> lock (mutex);
        function.swap (replacement);
        return *this;
    }

    explicit operator bool() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return static_cast<bool> (function);
    }

    // Calls the function, if set, while holding the lock: the function must be
    // quick, must not wait on another thread and must not set this callback.
    void operator()() const
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (function)
            function();
    }

private:
    mutable std::mutex mutex;
    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (ChangeCallback)
};
