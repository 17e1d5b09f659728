#!/usr/bin/env python3
"""Writes the beating-heart animation shown on the connect button while connected.

Usage: love.py OUTPUT.json

The keyframes use the older bodymovin form (each keyframe holds its start "s" and end "e"
value, the last one only its time "t"): Qt Lottie 6.4 animates only that form and leaves the
newer one frozen on its first frame. Position runs over a single segment per layer because
Qt Lottie eases a multi-segment position path as one curve.
"""
import json
import sys

FRAMES = 60  # two seconds at 30 fps, played in a loop
SIZE = 200

NAVY = [0x1B / 255, 0x2A / 255, 0x4E / 255, 1]
RED = [0xF4 / 255, 0x47 / 255, 0x5B / 255, 1]
PINK = [0xFF / 255, 0x7A / 255, 0x93 / 255, 1]
WHITE = [1, 1, 1, 1]
EASE_IN_OUT = {"i": {"x": [0.42], "y": [1]}, "o": {"x": [0.58], "y": [0]}}

# A heart 120 wide and 104 high around (0, 0): the notch at the top, the tip at the bottom.
HEART = {
    "c": True,
    "v": [[0, -26], [30, -50], [60, -16], [0, 54], [-60, -16], [-30, -50]],
    "i": [[-6, -16], [-16, 0], [0, -20], [24, -22], [0, 22], [-16, 0]],
    "o": [[6, -16], [16, 0], [0, 22], [-24, -22], [0, -20], [16, 0]],
}
CENTRE = [SIZE / 2, SIZE / 2 + 4, 0]


def static(value):
    return {"a": 0, "k": value}


def animated(steps):
    """steps: (frame, value) pairs; each value eases to the next, the last holds to the end."""
    def as_list(v):
        return v if isinstance(v, list) else [v]
    keyframes = [{"t": t, "s": as_list(v), "e": as_list(nv), **EASE_IN_OUT}
                 for (t, v), (_, nv) in zip(steps, steps[1:])]
    keyframes.append({"t": FRAMES})
    return {"a": 1, "k": keyframes}


def uniform(percent):
    return [percent, percent, 100]


def shape_transform(position=(0, 0), scale=100, rotation=0, opacity=100):
    return {"ty": "tr", "p": static(list(position)), "a": static([0, 0]),
            "s": static([scale, scale]), "r": static(rotation), "o": static(opacity),
            "sk": static(0), "sa": static(0)}


def heart_path():
    return {"ty": "sh", "nm": "heart", "ks": static(HEART)}


def fill(colour, opacity=100):
    return {"ty": "fl", "c": static(colour), "o": static(opacity), "r": 1}


def stroke(colour, width):
    return {"ty": "st", "c": static(colour), "o": static(100), "w": static(width), "lc": 2, "lj": 2}


def group(name, items):
    return {"ty": "gr", "nm": name, "it": items}


def layer(index, name, shapes, position, scale, opacity):
    return {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1, "ip": 0, "op": FRAMES,
            "st": 0, "bm": 0, "shapes": shapes,
            "ks": {"a": static([0, 0, 0]), "p": position, "s": scale, "r": static(0),
                   "o": opacity}}


def beating_heart(index):
    """A double beat (lub-dub), then rest until the loop starts again."""
    return layer(index, "heart", [
        group("shine", [{"ty": "el", "p": static([0, 0]), "s": static([16, 30])},
                        fill(WHITE, 70), shape_transform((-34, -22), rotation=-50)]),
        group("body", [heart_path(), stroke(NAVY, 6), fill(RED), shape_transform()]),
    ], static(CENTRE),
        animated([(0, uniform(100)), (7, uniform(120)), (14, uniform(94)),
                  (21, uniform(112)), (30, uniform(100)), (59, uniform(100))]),
        animated([(0, 85), (7, 100), (30, 92), (59, 85)]))


def echo(index):
    """An outline that leaves the heart on the first beat, widening and fading."""
    return layer(index, "echo", [group("ring", [heart_path(), stroke(PINK, 5), shape_transform()])],
                 static(CENTRE),
                 animated([(0, uniform(100)), (7, uniform(100)), (40, uniform(160))]),
                 animated([(0, 0), (7, 70), (40, 0)]))


def rising_heart(index, x_from, x_to, scale, start, end):
    """A small heart floating up past the big one between frames start and end."""
    return layer(index, f"rising heart {index}",
                 [group("small", [heart_path(), fill(PINK), shape_transform(scale=scale)])],
                 {"a": 1, "k": [{"t": start, "s": [x_from, 150, 0], "e": [x_to, 28, 0],
                                 "to": [0, 0, 0], "ti": [0, 0, 0], **EASE_IN_OUT},
                                {"t": end}]},
                 static(uniform(100)),
                 animated([(0, 0), (start, 0), (start + 6, 90), (end - 10, 90), (end, 0)]))


def animation():
    # Layers are listed from the top one down.
    return {"v": "5.5.2", "fr": 30, "ip": 0, "op": FRAMES, "w": SIZE, "h": SIZE, "nm": "love",
            "ddd": 0, "assets": [],
            "layers": [beating_heart(1), rising_heart(2, 40, 28, 26, 10, 46),
                       rising_heart(3, 162, 174, 20, 18, 54), echo(4)]}


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: love.py OUTPUT.json")
    with open(sys.argv[1], "w") as out:
        json.dump(animation(), out, separators=(",", ":"))
        out.write("\n")
