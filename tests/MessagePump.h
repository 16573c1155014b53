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
// Runs the message loop for about the given time, dispatching whatever arrives:
// async updates, callAsync messages, timers, repaints.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace testing_support
