#include "ClosableEditor.h"
#include "EditorFixture.h"

#include <atomic>
#include <thread>
#include <vector>

// A host thread makes presets current (program changes, state restores) and
// automates "bypass" while the message thread opens and closes editors and runs
// their timers and paints, as a host's message loop does. Every open editor
// hears of the changes; a closed one is never reached, which the cleared
// storage of each closed editor would turn into a crash.
using EditorThreading = EditorFixture;

TEST_F (EditorThreading, PresetChangesFromAHostThreadNeverReachAClosedEditor)
{
    editor.reset();

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };

    std::thread host ([&] {
        auto& presets = processor->presetManager;
        const auto& table = PresetManager::factory();
        auto* bypass = processor->apvts.getParameter ("bypass");
        juce::MemoryBlock state;

        for (int i = 0; ! stop.load(); ++i)
        {
            if (i % 3 == 0)
                presets.loadFactory (i % static_cast<int> (table.size()));
            else if (i % 3 == 1)
                presets.setLoaded (table[static_cast<size_t> (i) % table.size()], i % 2 == 0);
            else
            {
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }

            bypass->setValueNotifyingHost (static_cast<float> (i % 2));
            changes.fetch_add (1);
            std::this_thread::yield();
        }
    });

    constexpr int editorsToOpen = 150;
    std::vector<std::unique_ptr<ClosableEditor>> closed;

    for (int i = 0; i < editorsToOpen; ++i)
    {
        auto opened = std::make_unique<ClosableEditor> (*processor);
        auto& open = **opened;
        bool heard = false;
        ASSERT_TRUE (static_cast<bool> (processor->presetManager.onChange));

        // The editor's timer and paint read the current preset while the host
        // thread changes it.
        const int seen = changes.load();
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            open.timerCallback();
            open.createComponentSnapshot (open.getLocalBounds());

            // Looked at after the work above, during which the host thread went
            // on: an update it asked for is pending until the loop delivers it.
            heard = heard || open.isUpdatePending();
            return changes.load() >= seen + 3 && heard;
        })) << "editor " << i << " heard of no change";

        opened->close();
        ASSERT_FALSE (static_cast<bool> (processor->presetManager.onChange));
        closed.push_back (std::move (opened));
    }

    // Changes go on after the last editor closed, and updates still queued
    // for the closed editors were cancelled with them.
    const int seen = changes.load();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.load() >= seen + 50; }));
    stop = true;
    host.join();
    pumpMessages (50);
}
