#!/usr/bin/python3
"""Compose the assets the way the editor does, to eyeball alignment.

    /usr/bin/python3 tools/artwork/preview.py assets /tmp/preview.png

Three half-size panels: knobs at 0, 5 and 10; the right two with both
switches on and the lamp off, so every overlay is exercised.
"""
import sys
from PIL import Image

KNOBS = (("knob_gain.png", (345, 308), (73.0, 72.5)),
         ("knob_volume.png", (620, 392), (72.5, 72.5)))
OVERLAYS = (("toggle_boom_down.png", (319, 957)),
            ("toggle_bright_down.png", (712, 957)),
            ("led_off.png", (526, 254)))


def frame(d, value, engaged):
    im = Image.open(f"{d}/background.png").convert("RGBA")
    if engaged:
        for name, pos in OVERLAYS:
            im.alpha_composite(Image.open(f"{d}/{name}").convert("RGBA"), pos)
    deg = value / 10 * 300 - 150
    for name, pos, pivot in KNOBS:
        k = Image.open(f"{d}/{name}").convert("RGBA")
        # PIL turns counter-clockwise; the editor turns clockwise
        k = k.rotate(-deg, resample=Image.BICUBIC, center=pivot)
        im.alpha_composite(k, pos)
    return im.resize((553, 693), Image.LANCZOS)


def main():
    d, out = sys.argv[1], sys.argv[2]
    frames = [frame(d, 0, False), frame(d, 5, True), frame(d, 10, True)]
    sheet = Image.new("RGB", (553 * 3 + 20, 693), (40, 40, 40))
    for i, f in enumerate(frames):
        sheet.paste(f.convert("RGB"), (i * 563, 0))
    sheet.save(out)


if __name__ == "__main__":
    main()
