#!/usr/bin/env python3
"""Writes the demo's clips into FOLDER: "music.wav" (a soft 4 s chord) and
"blip.wav" (a loud 0.25 s blip), 16-bit mono at 48000 Hz.

    scripts/demo_sounds.py FOLDER
"""
import math
import struct
import sys
import wave

RATE = 48000


def write(path, seconds, tones, volume):
    frames = int(RATE * seconds)
    fade = RATE // 100  # 10 ms in and out, so the clip starts and ends without a click
    data = bytearray()
    for i in range(frames):
        edge = min(1.0, i / fade, (frames - 1 - i) / fade)
        v = sum(math.sin(2 * math.pi * f * i / RATE) for f in tones) / len(tones)
        data += struct.pack("<h", int(32767 * volume * edge * v))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(data))


folder = sys.argv[1]
write(folder + "/music.wav", 4.0, [262, 330, 392], 0.25)
write(folder + "/blip.wav", 0.25, [1320], 0.8)
