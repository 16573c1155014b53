#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (Linux); the plug-in is built
// without modal loops, so tests drive the loop through this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{
// Runs the message loop for at least the given time, dispatching whatever
// arrives: async updates, callAsync messages, timers, repaints. It returns only
// once nothing is pending, so a process that a loaded machine leaves waiting
// past the time still handles every message that was posted in it.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    for (;;)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            continue;

        if (juce::Time::getMillisecondCounter() >= end)
            return;

        juce::Thread::sleep (1);
    }
}

// Runs the message loop until the condition holds, or the deadline passes on a
// machine too loaded to get there; true when the condition held. A test waits
// for what it needs this way rather than for a fixed time that a busy machine
// may not give it.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int deadlineMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace testing_support
