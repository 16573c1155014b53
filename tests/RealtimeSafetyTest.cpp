#include "ProcessorFixtures.h"

// Sanitizer builds bring their own allocator hooks; this file would fight them.
#if ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

// Every heap allocation and mutex lock in this process passes through here.
// While a thread is "watched", each one it makes is counted, which is how the
// tests below prove that the audio path allocates nothing and takes no lock.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool watched = false;
thread_local int allocations = 0;
thread_local int locks = 0;

void noteAllocation()
{
    if (watched)
        ++allocations;
}

struct WatchThisThread
{
    WatchThisThread() { allocations = locks = 0, watched = true; }
    ~WatchThisThread() { watched = false; }
};
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result == nullptr && size != 0 ? 12 /* ENOMEM */ : 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

        if (watched)
            ++locks;
        return next (mutex);
    }
}

using namespace testing_support;

TEST (RealtimeSafety, TheWatchSeesAllocationsAndLocks)
{
    int seenAllocations = 0, seenLocks = 0;
    {
        WatchThisThread watch;
        auto* block = new float[16];
        asm volatile ("" : : "r"(block) : "memory"); // keep the pair from being optimised away
        delete[] block;
        juce::HeapBlock<float> heap (32);
        asm volatile ("" : : "r"(heap.get()) : "memory");
        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        seenAllocations = allocations;
        seenLocks = locks;
    }
    EXPECT_EQ (seenAllocations, 2);
    EXPECT_EQ (seenLocks, 1);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksAtAnyBlockSize)
{
    constexpr int preparedSize = 512;

    for (const int channels : { 1, 2 })
    {
        auto p = makeProcessor (channels, 48000.0, preparedSize);
        auto source = pluckedTone (channels, 2 * preparedSize, 48000.0);
        juce::AudioBuffer<float> buffer (channels, 2 * preparedSize);
        juce::MidiBuffer midi;

        for (int size = 1; size <= preparedSize + 1; ++size)
        {
            // Parameter changes land between blocks, as a host's would: ramps,
            // voicing switches and the bypass crossfade all run below.
            setParameter (*p, "gain", (float) (size % 11));
            setParameter (*p, "volume", (float) (size % 7) + 2.0f);
            setParameter (*p, "bass", (float) ((size / 3) % 2));
            setParameter (*p, "treble", (float) ((size / 5) % 2));
            setParameter (*p, "bypass", (float) ((size / 50) % 2));

            const int n = size <= preparedSize ? size : 2 * preparedSize; // and one block too long
            buffer.copyFrom (0, 0, source, 0, 0, n);
            if (channels == 2)
                buffer.copyFrom (1, 0, source, 1, 0, n);
            if (size == 300)
                buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN()); // the recovery path too

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);

            {
                WatchThisThread watch;
                p->processBlock (view, midi);
            }
            ASSERT_EQ (allocations, 0) << channels << " channels, block of " << n;
            ASSERT_EQ (locks, 0) << channels << " channels, block of " << n;
        }
    }
}

#endif
