#!/usr/bin/env python3
"""Writes the "real" typewriter set's three sounds into assets/audio.

No recording can be shipped, so the three files are synthesised here, more
richly than the sets the application makes itself: a key strike with the
type bar's resonances and its release, a carriage return that ratchets
along before it lands, and a bell with inharmonic partials. The output is
44,100 Hz mono 16-bit PCM and the same on every run (fixed seeds).

Usage: tools/make_typewriter_sounds.py [out-dir]   (default: assets/audio)
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100


def resonator(signal, freq, q):
    """A two-pole band-pass at `freq` Hz with quality `q` over `signal`."""
    w = 2 * math.pi * freq / RATE
    r = math.exp(-w / (2 * q))
    a1, a2 = -2 * r * math.cos(w), r * r
    gain = 1 - r
    y1 = y2 = 0.0
    out = []
    for x in signal:
        y = gain * x - a1 * y1 - a2 * y2
        y2, y1 = y1, y
        out.append(y)
    return out


def envelope(n, attack, decay):
    return [(1 - math.exp(-i / (attack * RATE))) * math.exp(-i / (decay * RATE)) for i in range(n)]


def mix(length, *parts):
    """Adds (offset in seconds, samples, gain) parts into one buffer."""
    out = [0.0] * int(round(length * RATE))
    for offset, samples, gain in parts:
        start = int(round(offset * RATE))
        for i, s in enumerate(samples):
            if start + i < len(out):
                out[start + i] += gain * s
    return out


def strike(rng, seconds, modes, thump_freq, thump_gain, decay):
    """A hard contact: noise exciting a few resonant modes plus a body thump."""
    n = int(round(seconds * RATE))
    noise = [rng.uniform(-1, 1) for _ in range(n)]
    env = envelope(n, 0.0003, decay)
    excited = [x * e for x, e in zip(noise, env)]
    out = [0.0] * n
    for freq, q, gain in modes:
        for i, y in enumerate(resonator(excited, freq, q)):
            out[i] += gain * y
    for i in range(n):
        t = i / RATE
        out[i] += 0.25 * excited[i] + thump_gain * math.sin(2 * math.pi * thump_freq * t) * math.exp(-t / (decay * 1.6))
    return out


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def key_sound():
    rng = random.Random(305)
    hit = strike(rng, 0.035, [(2400, 9, 3.0), (4100, 12, 2.0), (900, 6, 1.5)], 140, 0.35, 0.006)
    release = strike(rng, 0.02, [(3100, 10, 2.0), (1800, 8, 1.0)], 220, 0.1, 0.003)
    return normalise(mix(0.07, (0.0, hit, 1.0), (0.038, release, 0.35)), 0.85)


def return_sound():
    rng = random.Random(1305)
    parts = []
    # The ratchet: clicks that come faster as the carriage speeds up.
    at, gap = 0.0, 0.022
    for k in range(9):
        click = strike(rng, 0.018, [(3300, 14, 2.0), (1500, 8, 1.2)], 0, 0.0, 0.0025)
        parts.append((at, click, 0.45 - 0.02 * k))
        at += gap
        gap *= 0.9
    # The carriage lands against its stop.
    land = strike(rng, 0.12, [(600, 5, 2.5), (1300, 7, 1.5), (2800, 10, 1.0)], 95, 0.6, 0.02)
    parts.append((at + 0.01, land, 1.0))
    return normalise(mix(at + 0.15, *parts), 0.9)


def bell_sound():
    n = int(round(0.9 * RATE))
    f = 2093.0
    partials = [(1.0, 1.0, 1.6), (2.76, 0.35, 3.2), (5.40, 0.16, 5.5), (8.93, 0.06, 9.0), (0.5, 0.05, 1.2)]
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(g * math.sin(2 * math.pi * f * m * t) * math.exp(-d * t) for m, g, d in partials)
        # The clapper's contact, the first few milliseconds.
        s += 0.5 * math.sin(2 * math.pi * f * 4.1 * t) * math.exp(-900 * t)
        # A slight shimmer, as two close modes beat.
        s *= 1 + 0.04 * math.sin(2 * math.pi * 5.5 * t)
        out.append(s * (1 - math.exp(-t / 0.0004)))
    return normalise(out, 0.8)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(s * 32767))))) for s in samples)
        w.writeframes(frames)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "audio")
    os.makedirs(out, exist_ok=True)
    for name, make in (("real_key.wav", key_sound), ("real_return.wav", return_sound), ("real_bell.wav", bell_sound)):
        path = os.path.join(out, name)
        write(path, make())
        print(path)


if __name__ == "__main__":
    main()
