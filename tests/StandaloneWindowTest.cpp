#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    juce::String run (const juce::String& command)
    {
        juce::ChildProcess process;

        if (! process.start (juce::StringArray { "/bin/sh", "-c", command }))
            return {};

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (10000);
        return output;
    }

    juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
    {
        double r = 0.0, g = 0.0, b = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                r += pixel.getRed();
                g += pixel.getGreen();
                b += pixel.getBlue();
            }
        }

        const double n = area.getWidth() * area.getHeight();
        return juce::Colour (static_cast<juce::uint8> (r / n), static_cast<juce::uint8> (g / n),
                             static_cast<juce::uint8> (b / n));
    }

    juce::Rectangle<int> middleHalf (juce::Rectangle<int> bounds)
    {
        return bounds.reduced (bounds.getWidth() / 4, bounds.getHeight() / 4);
    }
} // namespace

// The built program, started as a user would, opens a window showing the
// editor on its background, on this test process's own X display.
TEST (Standalone, ShowsTheEditorInItsWindow)
{
    // Children that outlive a failed assertion would hold the test's output open.
    struct KilledOnExit : juce::ChildProcess
    {
        ~KilledOnExit() { kill(); }
    };

    const juce::String display (std::getenv ("DISPLAY"));
    ASSERT_TRUE (display.isNotEmpty()) << "needs an X display";
    const auto onDisplay = "DISPLAY=" + display + " ";

    const auto home = juce::File::createTempFile ("fern-warden-standalone-home");
    home.createDirectory();
    const auto screenshot = home.getChildFile ("window.png");

    KilledOnExit program;
    ASSERT_TRUE (program.start (juce::StringArray { "/usr/bin/env", "HOME=" + home.getFullPathName(), "DISPLAY=" + display,
                                                    FERN_STANDALONE },
                                0));

    juce::String window;

    for (int attempt = 0; attempt < 100 && window.isEmpty(); ++attempt)
    {
        juce::Thread::sleep (200);
        window = run (onDisplay + "xdotool search --onlyvisible --name '^Fern Warden$' 2>/dev/null").trim().upToFirstOccurrenceOf ("\n", false, false);
    }

    // The editor fills the bottom of the window: once painted, its middle looks
    // like the background's middle. A slow machine paints late, so the window
    // is looked at again until it does, or the deadline passes.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    const auto expected = meanColour (background, middleHalf (background.getBounds()));
    constexpr int channelTolerance = 20; // the window's edges and the scaling move the mean a little
    const auto looksPainted = [&expected] (juce::Colour colour)
    {
        return std::abs (colour.getRed() - expected.getRed()) <= channelTolerance
               && std::abs (colour.getGreen() - expected.getGreen()) <= channelTolerance
               && std::abs (colour.getBlue() - expected.getBlue()) <= channelTolerance;
    };

    juce::Image image;
    juce::Colour shown;

    for (int attempt = 0; attempt < 100 && window.isNotEmpty(); ++attempt)
    {
        juce::Thread::sleep (300);
        run (onDisplay + "import -window " + window + " '" + screenshot.getFullPathName() + "'");
        image = juce::ImageFileFormat::loadFrom (screenshot);

        if (image.getHeight() >= 693)
        {
            shown = meanColour (image, middleHalf ({ 0, image.getHeight() - 693, image.getWidth(), 693 }));

            if (looksPainted (shown))
                break;
        }
    }

    program.kill();
    program.waitForProcessToFinish (5000);
    home.deleteRecursively();

    ASSERT_TRUE (window.isNotEmpty()) << "no window named Fern Warden appeared";
    ASSERT_TRUE (image.isValid());

    // The editor opens 553 x 693; the program adds its own bar and frame.
    EXPECT_GE (image.getWidth(), 553);
    EXPECT_LE (image.getWidth(), 620);
    EXPECT_GE (image.getHeight(), 693);
    EXPECT_LE (image.getHeight(), 820);

    EXPECT_NEAR (shown.getRed(), expected.getRed(), channelTolerance);
    EXPECT_NEAR (shown.getGreen(), expected.getGreen(), channelTolerance);
    EXPECT_NEAR (shown.getBlue(), expected.getBlue(), channelTolerance);
}
