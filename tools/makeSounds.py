#!/usr/bin/env python3
"""Writes the client's own sounds into a data root: short interface sounds and
a looping title theme, synthesised here as 16-bit mono WAV files (Python's
wave module), so the project ships no recorded audio.

Usage: tools/makeSounds.py DATA-ROOT
Files (below DATA-ROOT/vexa/data/sound/):
  gui/button_click.wav    a 35 ms click: a decaying 1.8 kHz burst
  gui/options_sfx.wav     a 150 ms two-note blip
  gui/options_voice.wav   a 400 ms voice-like sample: a low hum whose pitch and
                          brightness rise and fall as a spoken syllable's do
  gui/territory_captured.wav  a 450 ms rising three-note call (a world-map
                          territory taken by a new owner)
  music/theme_music.wav   16 s of a slow arpeggio over a drone, seamless when looped
  music/assembly_music.wav  8 s of a brisker major arpeggio over a drone on D, as
                          the army is set up before a battle; seamless when looped
  music/lobby_music.wav   12 s of a calm major arpeggio over a drone on F, the lobby's
  music/combat_music.wav  8 s of a driving minor arpeggio over a drone on E, the battle's
  music/victory_music.wav, defeat_music.wav, retreat_music.wav
                          the end of a battle: four rising notes of a major
                          chord, four falling of a minor one, two falling
  ambient/glade_wind.wav  8 s of soft wind (low-passed noise that swells
                          twice), seamless when looped: the mission Glade's
                          background sound
  ambient/rain_loop.wav   4 s of steady rain (high-passed noise with sparse
                          soft taps of drops), seamless when looped: the
                          precipitation's looping sound
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def tone(frequency, seconds, volume, decay):
    count = int(RATE * seconds)
    return [volume * math.exp(-decay * i / RATE) * math.sin(2 * math.pi * frequency * i / RATE)
            for i in range(count)]


def click():
    return tone(1800, 0.035, 0.6, 120)


def blip():
    return tone(880, 0.07, 0.4, 30) + tone(1320, 0.08, 0.4, 30)


def voice():
    """A syllable: harmonics of a gliding 140-190 Hz pitch under a rise-and-fall envelope."""
    count = int(RATE * 0.4)
    samples, phase = [], 0.0
    for i in range(count):
        t = i / count
        pitch = 140 + 50 * math.sin(math.pi * t)
        phase += 2 * math.pi * pitch / RATE
        envelope = math.sin(math.pi * t) ** 2
        samples.append(0.4 * envelope * sum(math.sin(k * phase) / k for k in (1, 2, 3, 4)) / 2.1)
    return samples


def call():
    """Three rising notes of 150 ms each."""
    return sum((tone(f, 0.15, 0.35, 8.0) for f in (523.25, 659.25, 783.99)), [])


def jingle(notes):
    """Notes of 600 ms each, the last held for six seconds."""
    return sum((tone(f, 0.6 if i < len(notes) - 1 else 6.0, 0.35, 0.8)
                for i, f in enumerate(notes)), [])


ENDINGS = {"victory_music": (261.63, 329.63, 392.0, 523.25),
           "defeat_music": (440.0, 349.23, 293.66, 220.0),
           "retreat_music": (392.0, 261.63)}


def theme(notes=(220.0, 261.63, 329.63, 440.0, 329.63, 261.63, 196.0, 246.94),
          drone=110.0, per_second=2, seconds=16):
    """An arpeggio, per_second notes a second, over a quiet drone; whole
    periods of the drone in the seconds, so the loop joins without a click.
    By default a minor one on A, one note every half second (the title)."""
    count = RATE * seconds
    samples = []
    for i in range(count):
        t = i / RATE
        note = notes[int(t * per_second) % len(notes)]
        into = t * per_second % 1.0
        envelope = math.exp(-3.0 * into) * min(1.0, into * 200)
        samples.append(0.3 * envelope * math.sin(2 * math.pi * note * t) +
                       0.12 * math.sin(2 * math.pi * drone * t))
    return samples


def wind(seconds=8, fade=0.5, seed=1376):
    """Noise through two one-pole low-pass filters, swelling twice over the
    loop; its last fade seconds are cross-faded into its first, so the loop
    joins without a click. Seeded: every run writes the same samples."""
    noise = random.Random(seed)
    count, overlap = int(RATE * seconds), int(RATE * fade)
    low = lower = 0.0
    raw = []
    for i in range(count + overlap):
        low += 0.05 * (noise.uniform(-1.0, 1.0) - low)
        lower += 0.05 * (low - lower)
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * 2 * i / count)
        raw.append(2.5 * lower * swell)
    return crossfade(raw, count, overlap)


def crossfade(raw, count, overlap):
    """The first count samples, the overlap after them faded into the first
    ones, so that the loop joins without a click."""
    for i in range(overlap):
        share = i / overlap
        raw[i] = raw[i] * share + raw[count + i] * (1.0 - share)
    return raw[:count]


def rain(seconds=4, fade=0.25, seed=2114):
    """White noise less its low-passed part (a hiss) with decaying taps at
    random moments, about 40 a second. Seeded: every run writes the same
    samples."""
    noise = random.Random(seed)
    count, overlap = int(RATE * seconds), int(RATE * fade)
    low = tap = 0.0
    raw = []
    for _ in range(count + overlap):
        white = noise.uniform(-1.0, 1.0)
        low += 0.2 * (white - low)
        if noise.random() < 40.0 / RATE:
            tap = noise.uniform(0.3, 0.8)
        tap *= 0.995
        raw.append(0.25 * (white - low) + tap * 0.4 * low)
    return crossfade(raw, count, overlap)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    base = os.path.join(sys.argv[1], "vexa", "data", "sound")
    write(os.path.join(base, "gui", "button_click.wav"), click())
    write(os.path.join(base, "gui", "options_sfx.wav"), blip())
    write(os.path.join(base, "gui", "options_voice.wav"), voice())
    write(os.path.join(base, "gui", "territory_captured.wav"), call())
    write(os.path.join(base, "music", "theme_music.wav"), theme())
    write(os.path.join(base, "music", "assembly_music.wav"),
          theme(notes=(293.66, 369.99, 440.0, 587.33, 440.0, 369.99), drone=73.5, per_second=3,
                seconds=8))
    write(os.path.join(base, "music", "lobby_music.wav"),
          theme(notes=(349.23, 440.0, 523.25, 698.46, 523.25, 440.0), drone=87.5, per_second=2,
                seconds=12))
    write(os.path.join(base, "music", "combat_music.wav"),
          theme(notes=(329.63, 392.0, 493.88, 659.25, 493.88, 392.0, 587.33, 493.88), drone=82.5,
                per_second=4, seconds=8))
    for name, notes in ENDINGS.items():
        write(os.path.join(base, "music", name + ".wav"), jingle(notes))
    # The battle maps' background sounds.
    write(os.path.join(base, "ambient", "glade_wind.wav"), wind())
    write(os.path.join(base, "ambient", "rain_loop.wav"), rain())


if __name__ == "__main__":
    main()
