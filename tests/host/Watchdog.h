#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

// Watches calls that must end soon and stay small. While a call runs, a
// thread of its own samples the process's resident size; a call that outlasts
// its deadline or grows the process past its limit ends the process at once,
// naming the call. A reader that loops for minutes or allocates gigabytes then
// fails the run instead of stalling it or taking the machine down with it.
class Watchdog
{
public:
    struct Measure
    {
        double seconds = 0.0;
        long long peakGrowthBytes = 0;     // the most the resident size grew while the call ran
        long long residentGrowthBytes = 0; // resident size after the call minus before it
    };

    // What loading a project may take: a second, and a few megabytes beside
    // the copies of the project's data that the host makes itself.
    static constexpr std::chrono::milliseconds aSecond { 1000 };
    static constexpr long long fewMegabytes = 8ll << 20;

    // The limit a call's growth is held to in this build.
    long long growthLimitBytes() const { return growthLimit; }

    explicit Watchdog (std::chrono::milliseconds deadline = aSecond, long long growthLimitBytes = fewMegabytes)
        : deadline (deadline * slowdown), growthLimit (growthLimitBytes * memoryKeptAside),
          sampler ([this] { watch(); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        sampler.join();
    }

    template <typename Call>
    Measure run (std::string what, Call&& call)
    {
        const auto before = residentBytes();
        {
            const std::lock_guard lock (mutex);
            current = std::move (what);
            baseline = before;
            peak = before;
            started = Clock::now();
            running = true;
            ++calls;
        }
        wake.notify_all();

        call();

        const auto after = residentBytes();
        const std::lock_guard lock (mutex);
        running = false;
        return { std::chrono::duration<double> (Clock::now() - started).count(), std::max (peak, after) - before,
                 after - before };
    }

    static long long residentBytes()
    {
        long long pages = 0, resident = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%lld %lld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (statm);
        }
        return resident * static_cast<long long> (sysconf (_SC_PAGESIZE));
    }

private:
    using Clock = std::chrono::steady_clock;

    // The sanitizers make every call several times slower, and slower still on
    // a machine that runs other tests beside these. They also keep memory of
    // their own for every page the process touches, and AddressSanitizer keeps
    // freed memory aside for a while, so the host's own copies of a project
    // weigh several times more (about 4 times under AddressSanitizer and 7
    // under ThreadSanitizer, measured on the largest project the tests load).
#if defined(__SANITIZE_THREAD__)
    static constexpr int slowdown = 10;
    static constexpr int memoryKeptAside = 10;
#elif defined(__SANITIZE_ADDRESS__)
    static constexpr int slowdown = 10;
    static constexpr int memoryKeptAside = 6;
#else
    static constexpr int slowdown = 1;
    static constexpr int memoryKeptAside = 1;
#endif

    void watch()
    {
        std::unique_lock lock (mutex);

        while (! stopping)
        {
            if (! running)
            {
                wake.wait (lock);
                continue;
            }

            // The sample counts only for the call it was taken in.
            const auto call = calls;
            lock.unlock();
            const auto resident = residentBytes();
            lock.lock();

            if (! running || calls != call)
                continue;

            peak = std::max (peak, resident);

            if (resident - baseline > growthLimit)
                fail ("grew the process by " + std::to_string ((resident - baseline) >> 20) + " MB");
            if (Clock::now() - started > deadline)
                fail ("did not end within " + std::to_string (deadline.count()) + " ms");

            wake.wait_for (lock, std::chrono::milliseconds (2));
        }
    }

    [[noreturn]] void fail (const std::string& why)
    {
        std::fprintf (stderr, "\nWatchdog: %s %s; ending the process.\n", current.c_str(), why.c_str());
        std::fflush (stderr);
        std::abort();
    }

    const std::chrono::milliseconds deadline;
    const long long growthLimit;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false, running = false;
    long long calls = 0;
    std::string current;
    long long baseline = 0, peak = 0;
    Clock::time_point started;

    std::thread sampler; // last, so that it starts once everything it reads is there
};
