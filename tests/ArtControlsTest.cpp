/*
 * Checks the picture-based controls: that a knob turns its image about the pivot through 300
 * degrees and scales and shifts it into place, that the knob and footswitch take clicks only
 * inside a circle of half their width, and that the toggle and footswitch paint only in the states
 * that call for it. The knob is tested two ways: its affine matrix from imageTransform is compared
 * with the expected rotate, move and scale product, and an image with a marker is drawn so that
 * centreOfPaint can locate where the marker landed. Paint tests draw into fresh transparent images
 * through render, so isBlank can tell when nothing was painted.
 */
#include "editor/ArtFootswitch.h"
#include "editor/ArtKnob.h"
#include "editor/ArtToggle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Multiplying by this turns degrees into radians for std::cos and std::sin.
    constexpr float degrees = 0.017453292f;

    // A transparent knob image with one opaque red square at its top centre.
    juce::Image knobImageWithMarker (juce::Point<int> marker)
    {
        // Cleared to transparent (the last argument), so only the red square carries alpha and
        // centreOfPaint finds just the marker.
        juce::Image image (juce::Image::ARGB, 147, 147, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        // A 5-by-5 square centred on marker, so its painted centre stands for that point.
        g.fillRect (juce::Rectangle<int> (5, 5).withCentre (marker));
        return image;
    }

    // The alpha-weighted centre of the non-transparent pixels.
    juce::Point<float> centreOfPaint (const juce::Image& image)
    {
        // Each pixel counts at its centre (x + 0.5, y + 0.5), weighted by its alpha, so partly
        // covered edge pixels left by resampling pull the result only by their share.
        double sx = 0.0, sy = 0.0, total = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const double a = image.getPixelAt (x, y).getFloatAlpha();
                sx += (x + 0.5) * a;
                sy += (y + 0.5) * a;
                total += a;
            }
        }

        // With nothing painted, (-1, -1) is returned; it lies outside the image, so any position
        // check fails.
        return total > 0.0 ? juce::Point<float> (static_cast<float> (sx / total), static_cast<float> (sy / total))
                           : juce::Point<float> (-1.0f, -1.0f);
    }

    // Looks only at alpha: any pixel with nonzero alpha, whatever its colour, makes the image not
    // blank.
    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    template <typename Paint>
    juce::Image render (int width, int height, Paint&& paint)
    {
        // Starts cleared, so every pixel the paint call leaves alone keeps zero alpha.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }
} // namespace

TEST (ArtKnob, TurnsThreeHundredDegreesAboutItsPivotOverTheRange)
{
    const juce::Point<float> pivot { 73.0f, 72.5f }, position { 345.0f, 308.0f };
    ArtKnob knob ({}, position, pivot);
    knob.setRange (0.0, 10.0, 0.01);
    knob.setBounds (172, 154, 74, 74);

    const struct
    {
        // The three proportions pin the sweep's ends and middle: 0 gives -150 degrees, 0.5 gives 0
        // and 1 gives +150.
        float proportion, angleDegrees;
    } cases[] { { 0.0f, -150.0f }, { 0.5f, 0.0f }, { 1.0f, 150.0f } };

    // k is the knob's scale and (x, y) its bounds origin; the expected matrix rotates about the
    // pivot, moves by position, scales by k and subtracts the origin. At proportion 0.5 the angle
    // is 0, so mat02 = 0.5 * (73 - 73 + 0 + 345) - 172 = 0.5 and mat12 = 0.5 * (72.5 - 72.5 + 308)
    // - 154 = 0.
    const float k = 0.5f, x = 172.0f, y = 154.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.proportion);
        const float cosA = std::cos (c.angleDegrees * degrees), sinA = std::sin (c.angleDegrees * degrees);
        const auto t = knob.imageTransform (c.proportion);

        EXPECT_NEAR (t.mat00, k * cosA, 1e-5f);
        EXPECT_NEAR (t.mat01, -k * sinA, 1e-5f);
        // The translation terms reach hundreds of pixels in float, hence the looser tolerance than
        // for the rotation terms.
        EXPECT_NEAR (t.mat02, k * (pivot.x - pivot.x * cosA + pivot.y * sinA + position.x) - x, 1e-3f);
        EXPECT_NEAR (t.mat10, k * sinA, 1e-5f);
        EXPECT_NEAR (t.mat11, k * cosA, 1e-5f);
        EXPECT_NEAR (t.mat12, k * (pivot.y - pivot.x * sinA - pivot.y * cosA + position.y) - y, 1e-3f);
    }
}

TEST (ArtKnob, DrawsItsImageTurnedToTheValue)
{
    // The marker sits 62.5 image pixels straight above the pivot.
    ArtKnob knob (knobImageWithMarker ({ 73, 10 }), { 345.0f, 308.0f }, { 73.0f, 72.5f });
    knob.setRange (0.0, 10.0, 0.01);
    knob.setBounds (172, 154, 74, 74);

    const struct
    {
        double value;
        float angleDegrees;
    } cases[] { { 0.0, -150.0f }, { 5.0, 0.0f }, { 10.0, 150.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto drawn = centreOfPaint (knob.createComponentSnapshot (knob.getLocalBounds()));

        const float angle = c.angleDegrees * degrees;
        // At value 0 the angle is -150 degrees: imageX = 73 - 31.25 = 41.75 and imageY is about
        // 72.5 + 54.1 = 126.6, which land near (21.4, 63.3) in the knob.
        const float imageX = 73.0f + 62.5f * std::sin (angle), imageY = 72.5f - 62.5f * std::cos (angle);
        // Half a pixel of slack leaves room for resampling.
        EXPECT_NEAR (drawn.x, (imageX + 345.0f) * 0.5f - 172.0f, 0.5f);
        EXPECT_NEAR (drawn.y, (imageY + 308.0f) * 0.5f - 154.0f, 0.5f);
    }
}

TEST (ArtKnob, LandsOnTheSameEditorPixelsWhateverItsBoundsRounding)
{
    ArtKnob knob ({}, { 345.0f, 308.0f }, { 73.0f, 72.5f });
    EXPECT_EQ (knob.scale, 0.5f); // the 553-pixel editor's, before any layout

    // Bounds at 172 or 173 are the two ways of rounding 345 * 0.5 = 172.5; translating each
    // transform by its own origin gives editor coordinates, which must agree exactly, so the
    // transform must absorb the rounding.
    knob.setBounds (172, 154, 74, 74);
    const auto roundedDown = knob.imageTransform (0.3f).translated (172.0f, 154.0f);
    knob.setBounds (173, 155, 74, 74);
    const auto roundedUp = knob.imageTransform (0.3f).translated (173.0f, 155.0f);

    EXPECT_FLOAT_EQ (roundedDown.mat02, roundedUp.mat02);
    EXPECT_FLOAT_EQ (roundedDown.mat12, roundedUp.mat12);
}

TEST (ArtControls, KnobAndFootswitchTakeClicksOnlyInsideTheCircleOfHalfTheirWidth)
{
    ArtKnob knob ({}, {}, {});
    knob.setBounds (0, 0, 74, 74);
    ArtFootswitch footswitch;
    footswitch.setBounds (0, 0, 66, 68); // taller than wide: centre (33, 34), radius 33

    const struct
    {
        juce::Component& control;
        int x, y;
        bool hits;
    } cases[] {
        { knob, 37, 37, true },
        { knob, 74, 37, true }, // exactly on the edge
        { knob, 37, 0, true },
        { knob, 0, 0, false }, // a corner of the bounds
        { knob, 64, 64, false },
        { footswitch, 33, 34, true },
        { footswitch, 33, 67, true }, // 33 below the centre
        { footswitch, 33, 0, false }, // 34 above: outside the width's circle
        { footswitch, 0, 34, true },
        { footswitch, 2, 2, false },
    };

    // On the knob, (64, 64) lies about 38.2 from the centre (37, 37), beyond the radius 37; on the
    // footswitch, (0, 34) lies exactly 33 from (33, 34) and still hits, so the edge counts as
    // inside.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (c.control.hitTest (c.x, c.y), c.hits);
    }
}

TEST (ArtToggle, DrawsItsOnImageStretchedOnlyWhileOn)
{
    // A 72-pixel opaque image drawn into 36-pixel bounds must be scaled to half to reach every
    // corner.
    juce::Image onImage (juce::Image::ARGB, 72, 72, false);
    onImage.clear (onImage.getBounds(), juce::Colours::blue);
    ArtToggle toggle (onImage);
    toggle.setBounds (0, 0, 36, 36);

    for (const bool highlighted : { false, true })
        for (const bool down : { false, true })
            EXPECT_TRUE (isBlank (render (36, 36, [&] (juce::Graphics& g) { toggle.paintButton (g, highlighted, down); })));

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = render (36, 36, [&] (juce::Graphics& g) { toggle.paintButton (g, false, false); });

    // Corner to corner (the resampling may leave the last row or column a
    // shade short of opaque).
    for (const auto corner : { juce::Point<int> (0, 0), { 35, 0 }, { 0, 35 }, { 35, 35 }, { 18, 18 } })
    {
        const auto pixel = on.getPixelAt (corner.x, corner.y);
        // Alpha is forced to 1 before comparing, so the hue must match exactly while the alpha
        // check below allows a little fade.
        EXPECT_EQ (pixel.withAlpha (1.0f), juce::Colours::blue);
        EXPECT_GE (pixel.getAlpha(), 0xf0);
    }
}

TEST (ArtFootswitch, ShadesADiscOnlyUnderTheMouse)
{
    ArtFootswitch footswitch;
    footswitch.setBounds (0, 0, 66, 68);

    const struct
    {
        bool highlighted, down;
        juce::uint32 colour;
    } cases[] {
        { false, false, 0 },
        { true, false, 0x0fffffff },
        { true, true, 0x38000000 },
        { false, true, 0x38000000 },
    };

    for (const auto& c : cases)
    {
        // Drawn at the footswitch's own size, so (33, 34) is its centre.
        const auto image = render (66, 68, [&] (juce::Graphics& g) { footswitch.paintButton (g, c.highlighted, c.down); });
        const auto centre = image.getPixelAt (33, 34);

        if (c.colour == 0)
        {
            EXPECT_TRUE (isBlank (image));
            continue;
        }

        // Only the alpha is compared at the centre; the case's colour gives the expected alpha.
        EXPECT_EQ (centre.getAlpha(), juce::Colour (c.colour).getAlpha());

        // Inset by a fifth of the width (13.2) on every side, also top and bottom.
        EXPECT_EQ (image.getPixelAt (33, 12).getAlpha(), 0);
        // The inset leaves the disc spanning 13.2 to 52.8 across and 13.2 to 54.8 down: the
        // centres of row 12 (12.5) and row 55 (55.5) fall outside it, rows 14 and 53 fall inside,
        // and columns 12 and 53 fall outside.
        EXPECT_GT (image.getPixelAt (33, 14).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (33, 55).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (33, 53).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (12, 34).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (53, 34).getAlpha(), 0);
    }
}
