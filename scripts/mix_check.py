#!/usr/bin/env python3
"""Checks the demo's mix: the music sounds in its first second (RMS over a floor)
and somewhere later the effect makes a 50 ms window clearly louder than the music's
usual level. Exits 1 with a line saying what is missing.

    scripts/mix_check.py MIX.wav
"""
import math
import struct
import sys
import wave

FLOOR = 500  # RMS of 16-bit samples; silence is 0
BLOCK = 2400  # 50 ms at 48000 Hz

with wave.open(sys.argv[1], "rb") as mix:
    channels, rate = mix.getnchannels(), mix.getframerate()
    raw = mix.readframes(mix.getnframes())
samples = struct.unpack("<%dh" % (len(raw) // 2), raw)[::channels]  # the left channel
blocks = [samples[i:i + BLOCK] for i in range(0, len(samples) - BLOCK + 1, BLOCK)]
rms = [math.sqrt(sum(s * s for s in b) / BLOCK) for b in blocks]
start = next((i for i, r in enumerate(rms) if r > FLOOR), None)
if start is None:
    sys.exit("mix: no sound at all")
first = rms[start:start + rate // BLOCK]
music = sorted(first)[len(first) // 2]
if music <= FLOOR:
    sys.exit("mix: the music is not heard in its first second (RMS %d)" % music)
if max(rms) < 1.5 * music:
    sys.exit("mix: no effect above the music (loudest %d, music %d)" % (max(rms), music))
print("mix: music RMS %d from %.2f s, loudest window %d" % (music, start * BLOCK / rate, max(rms)))
