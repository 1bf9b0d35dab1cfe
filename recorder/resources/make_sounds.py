#!/usr/bin/env python3
"""Writes Tavlo's sounds into recorder/resources/sounds/ as 16-bit PCM WAV files.

sound1.wav: the short click the window picker plays when a pick starts and when a window is
picked. AudioTest.wav and AudioTest_2.wav: the audio test's beeps, played in turn 200 ms apart
and listened for through the chosen input: 880 Hz and 1320 Hz, 180 ms at half of full scale
(-6 dB) with 10 ms fades, 44100 Hz 16-bit stereo. The files are installed beside the program (scripts/install-program.sh). Run it again
after changing a sound and commit what it writes:  python3 recorder/resources/make_sounds.py
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "sounds")
RATE = 22050


def write(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767))))
                               for s in samples))


def click():
    """35 ms: a bright tick over a softer body, both dying away fast."""
    n = int(RATE * 0.035)
    out = []
    for i in range(n):
        t = i / RATE
        tick = math.sin(2 * math.pi * 3200 * t) * math.exp(-t * 400)
        body = math.sin(2 * math.pi * 1100 * t) * math.exp(-t * 120)
        out.append(0.45 * tick + 0.35 * body)
    return out


def beep(name, hz, rate=44100, seconds=0.18, fade=0.01):
    frames, ramp = int(rate * seconds), int(rate * fade)
    data = bytearray()
    for i in range(frames):
        gain = min(1.0, i / ramp, (frames - 1 - i) / ramp)
        v = int(round(16384 * gain * math.sin(2 * math.pi * hz * i / rate)))
        data += struct.pack("<hh", v, v)
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("sound1.wav", click())
    beep("AudioTest.wav", 880)
    beep("AudioTest_2.wav", 1320)


if __name__ == "__main__":
    main()
