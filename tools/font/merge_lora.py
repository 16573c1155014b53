#!/usr/bin/python3
"""Joins the Lora subsets of the npm package into the one typeface the editor embeds.

The package splits Lora by script (Latin, Latin Extended, Cyrillic, Cyrillic
Extended, Vietnamese) and sets of signs (math, symbols) so that web pages can
load only what they show. A preset name can hold any of
them, and the framework draws an embedded typeface without falling back to
another font, so the editor needs them all in one file. The subsets are
variable fonts, which the font merger cannot join; each is first fixed at the
default weight (400), the instance the editor draws with.

Usage: merge_lora.py OUTPUT.ttf SUBSET.ttf [SUBSET.ttf ...]
"""

import sys

from fontTools import merge
from fontTools.varLib import instancer
from fontTools.ttLib import TTFont

DEFAULT_WEIGHT = 400


def main(output, subsets):
    statics = []
    for path in subsets:
        static = instancer.instantiateVariableFont(TTFont(path), {"wght": DEFAULT_WEIGHT})
        static_path = path[: -len(".ttf")] + "-static.ttf"
        static.save(static_path)
        statics.append(static_path)

    font = merge.Merger().merge(statics)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
