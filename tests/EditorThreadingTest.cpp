#include "EditorFixture.h"

#include <atomic>
#include <thread>

// A host thread making presets current (program changes, state restores) while
// the message thread opens and closes editors: each editor's change callback is
// exchanged under the callback's own lock, so a call is either finished before
// the editor clears it or never reaches that editor.
using EditorThreading = EditorFixture;

TEST_F (EditorThreading, PresetChangesFromAHostThreadNeverReachAClosedEditor)
{
    editor.reset();

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };

    std::thread host ([&] {
        auto& presets = processor->presetManager;
        const auto& table = PresetManager::factory();

        for (int i = 0; ! stop.load(); ++i)
        {
            if (i % 2 == 0)
                presets.loadFactory (i % static_cast<int> (table.size()));
            else
                presets.setLoaded (table[static_cast<size_t> (i) % table.size()], false);

            auto* bypass = processor->apvts.getParameter ("bypass");
            bypass->setValueNotifyingHost (static_cast<float> (i % 2));
            changes.fetch_add (1);
        }
    });

    constexpr int editorsToOpen = 150;

    for (int i = 0; i < editorsToOpen; ++i)
    {
        std::unique_ptr<FernWardenEditor> opened (static_cast<FernWardenEditor*> (processor->createEditor()));
        ASSERT_TRUE (static_cast<bool> (processor->presetManager.onChange));

        // Let a few changes land on this editor before it closes.
        for (const int seen = changes.load(); changes.load() < seen + 3;)
            std::this_thread::yield();

        opened.reset();
        ASSERT_FALSE (static_cast<bool> (processor->presetManager.onChange));
    }

    stop = true;
    host.join();

    // Updates still queued for the closed editors were cancelled with them.
    pumpMessages (100);
    EXPECT_GT (changes.load(), 3 * editorsToOpen);
}
