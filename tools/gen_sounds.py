#!/usr/bin/env python3
"""Builds the program's two built-in sounds into resources/sounds/.

Run by hand from the repository root; the outputs are committed:

    python3 tools/gen_sounds.py

molihua.mid  the default alarm ring: the folk tune 茉莉花 (Mo Li Hua, traditional, public domain)
             in our own arrangement. Standard MIDI File, format 1, 120 ticks per quarter note,
             five tracks: tempo map, melody (flute), broken chords (koto), bass, light percussion
             (wood blocks). F major, 2/4, about 36 seconds.
chime.wav    the hourly chime: one struck bell, about 2.1 seconds. RIFF WAVE, PCM, mono,
             8 bit unsigned, 11025 samples per second.

Only the standard library is used and nothing is random, so a run reproduces the committed files
byte for byte.
"""

import argparse
import math
import pathlib
import struct

DIVISION = 120  # ticks per quarter note
EIGHTH = DIVISION // 2
BAR = 4 * EIGHTH  # 2/4 time

# Jianpu degrees in F major: "5," is an octave down, "1'" an octave up.
DEGREE = {"5,": 60, "6,": 62, "1": 65, "2": 67, "3": 69, "5": 72, "6": 74, "1'": 77, "2'": 79}

# The tune, one list per bar of (degree, length in eighth notes).
PHRASE_A = [
    [("3", 2), ("3", 1), ("5", 1)],
    [("6", 1), ("1'", 1), ("1'", 1), ("6", 1)],
    [("5", 2), ("5", 1), ("6", 1)],
    [("5", 4)],
]
MELODY = (
    PHRASE_A
    + PHRASE_A
    + [
        [("5", 2), ("5", 2)],
        [("5", 2), ("3", 1), ("5", 1)],
        [("6", 2), ("6", 2)],
        [("5", 4)],
        [("3", 2), ("2", 1), ("3", 1)],
        [("5", 2), ("3", 1), ("2", 1)],
        [("1", 2), ("1", 1), ("2", 1)],
        [("1", 4)],
        [("3", 2), ("2", 1), ("1", 1)],
        [("3", 1), ("2", 1), ("3", 1), ("5", 1)],
        [("6", 1), ("1'", 1), ("5", 2)],
        [("5", 4)],
        [("2", 2), ("3", 1), ("5", 1)],
        [("2", 1), ("3", 1), ("2", 1), ("1", 1)],
        [("6,", 2), ("1", 2)],
        [("2", 4)],
        [("6,", 3), ("1", 1)],
        [("2", 1), ("3", 1), ("1", 1), ("2", 1)],
        [("1", 1), ("6,", 1), ("5,", 2)],
        [("5,", 4)],
    ]
)

# One chord per bar, or two (one per beat). "C5" is the bare fifth the tune closes on.
CHORDS = (
    ["F", "Dm", "C", "C"]
    + ["F", "Dm", "C", "F"]
    + ["F", "F", "Bb", "C"]
    + ["Am", "C", "F", "F"]
    + ["F", "F", "Bb", "C"]
    + ["Gm", "C", "Dm", "C"]
    + ["Dm", "Bb", ("F", "C"), "C5"]
)
# Root (MIDI note in octave 3), third and fifth as semitones above it.
CHORD_NOTES = {
    "F": (53, 4, 7),
    "Gm": (55, 3, 7),
    "Am": (57, 3, 7),
    "Bb": (58, 4, 7),
    "C": (48, 4, 7),
    "C5": (48, 7, 12),
    "Dm": (50, 3, 7),
}

TEMPO_BPM = 100
CLOSING_BPM = 84  # the last two bars broaden

FLUTE, KOTO, ACOUSTIC_BASS = 73, 107, 32  # General MIDI programs, counted from 0
DRUMS = 9
HIGH_WOOD_BLOCK, LOW_WOOD_BLOCK, OPEN_TRIANGLE = 76, 77, 81


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """Events at absolute ticks, written as one MTrk chunk in time order."""

    def __init__(self, name):
        self.events = []  # (tick, order, bytes); note-offs sort before note-ons at one tick
        self.meta(0, 0x03, name.encode("ascii"))

    def meta(self, tick, kind, data):
        self.events.append((tick, 1, bytes([0xFF, kind]) + vlq(len(data)) + data))

    def control(self, tick, channel, number, value):
        self.events.append((tick, 1, bytes([0xB0 | channel, number, value])))

    def program(self, tick, channel, program):
        self.events.append((tick, 1, bytes([0xC0 | channel, program])))

    def note(self, tick, length, channel, key, velocity):
        self.events.append((tick, 2, bytes([0x90 | channel, key, velocity])))
        self.events.append((tick + length, 0, bytes([0x80 | channel, key, 0])))

    def chunk(self):
        events = sorted(self.events, key=lambda e: (e[0], e[1]))
        body = bytearray()
        now = 0
        for tick, _, data in events:
            body += vlq(tick - now) + data
            now = tick
        body += vlq(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def tempo_track(bars):
    t = Track("Mo Li Hua")
    t.meta(0, 0x01, b"Traditional Chinese folk tune, arranged for lanzhou")
    t.meta(0, 0x58, bytes([2, 2, 24, 8]))  # 2/4
    t.meta(0, 0x59, bytes([0xFF, 0]))  # F major
    t.meta(0, 0x51, struct.pack(">I", 60_000_000 // TEMPO_BPM)[1:])
    t.meta((bars - 2) * BAR, 0x51, struct.pack(">I", 60_000_000 // CLOSING_BPM)[1:])
    return t


def setup(track, channel, program, volume, pan, reverb):
    if program is not None:
        track.program(0, channel, program)
    track.control(0, channel, 7, volume)
    track.control(0, channel, 10, pan)
    track.control(0, channel, 91, reverb)


def melody_track():
    t = Track("Melody")
    setup(t, 0, FLUTE, 110, 64, 50)
    tick = 0
    notes = [n for bar in MELODY for n in bar]
    for i, (degree, eighths) in enumerate(notes):
        length = eighths * EIGHTH
        last = i == len(notes) - 1
        # Slightly detached, a breath before each held note; phrase starts a little stronger.
        sound = length if last else length - (12 if eighths >= 2 else 6)
        velocity = 100 if tick % BAR == 0 else 88
        t.note(tick, sound + (BAR if last else 0), 0, DEGREE[degree], velocity)
        tick += length
    return t, tick


def chord_track():
    t = Track("Koto")
    setup(t, 1, KOTO, 84, 40, 40)
    for bar, chord in enumerate(CHORDS):
        start = bar * BAR
        beats = chord if isinstance(chord, tuple) else (chord, chord)
        if bar == len(CHORDS) - 1:
            root, third, fifth = CHORD_NOTES[beats[0]]
            for k, key in enumerate((root, root + third, root + fifth, root + third + 12)):
                t.note(start + k * 10, 2 * BAR - k * 10, 1, key, 70)
            continue
        for beat, name in enumerate(beats):
            root, third, fifth = CHORD_NOTES[name]
            pattern = (root, root + fifth) if beat == 0 else (root + 12, root + third + 12)
            for k, key in enumerate(pattern):
                t.note(start + beat * 2 * EIGHTH + k * EIGHTH, EIGHTH * 2 - 10, 1, key, 62 - 6 * k)
    return t


def bass_track():
    t = Track("Bass")
    setup(t, 2, ACOUSTIC_BASS, 100, 70, 20)
    for bar, chord in enumerate(CHORDS):
        start = bar * BAR
        beats = chord if isinstance(chord, tuple) else (chord, None)
        root = CHORD_NOTES[beats[0]][0] - 12
        if bar == len(CHORDS) - 1:
            t.note(start, 2 * BAR, 2, root, 90)
            continue
        second = CHORD_NOTES[beats[1]][0] - 12 if beats[1] else root + 7
        t.note(start, 2 * EIGHTH - 12, 2, root, 90)
        t.note(start + 2 * EIGHTH, 2 * EIGHTH - 12, 2, second, 72)
    return t


def percussion_track():
    t = Track("Wood blocks")
    setup(t, DRUMS, None, 80, 80, 30)
    bars = len(CHORDS)
    for bar in range(bars - 1):
        start = bar * BAR
        t.note(start, EIGHTH, DRUMS, LOW_WOOD_BLOCK, 56)
        t.note(start + 2 * EIGHTH, EIGHTH, DRUMS, HIGH_WOOD_BLOCK, 40)
        t.note(start + 3 * EIGHTH, EIGHTH, DRUMS, HIGH_WOOD_BLOCK, 30)
        if bar % 8 == 0:
            t.note(start, BAR, DRUMS, OPEN_TRIANGLE, 36)
    t.note((bars - 1) * BAR, 2 * BAR, DRUMS, OPEN_TRIANGLE, 44)
    return t


def midi_file():
    bars = len(MELODY)
    assert bars == len(CHORDS)
    for i, bar in enumerate(MELODY):
        assert sum(e for _, e in bar) == 4, f"bar {i + 1} does not fill 2/4"
    melody, end = melody_track()
    assert end == bars * BAR
    tracks = [tempo_track(bars), melody, chord_track(), bass_track(), percussion_track()]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION)
    return header + b"".join(t.chunk() for t in tracks)


RATE = 11025
CHIME_SECONDS = 2.1
CHIME_BASE_HZ = 660.0
# A struck bell's partials: ratio to the strike tone, loudness, decay time in seconds. The
# higher ones die away first, which is what makes it sound like metal rather than an organ.
PARTIALS = [
    (0.5, 0.30, 1.50),  # hum
    (1.0, 1.00, 1.00),  # prime
    (1.19, 0.40, 0.80),  # minor third
    (1.5, 0.25, 0.65),  # fifth
    (2.0, 0.50, 0.55),  # nominal
    (2.52, 0.22, 0.35),
    (3.0, 0.16, 0.25),
    (4.07, 0.10, 0.15),
    (5.4, 0.12, 0.03),  # the strike itself
]


def chime_wave():
    count = int(RATE * CHIME_SECONDS)
    attack = int(0.003 * RATE)
    release = int(0.15 * RATE)
    raw = []
    for n in range(count):
        t = n / RATE
        x = sum(a * math.exp(-t / d) * math.sin(2 * math.pi * CHIME_BASE_HZ * r * t)
                for r, a, d in PARTIALS)
        if n < attack:
            x *= n / attack
        if n >= count - release:
            x *= (count - n) / release
        raw.append(x)
    peak = max(abs(x) for x in raw)
    data = bytes(max(0, min(255, round(128 + 127 * 0.9 * x / peak))) for x in raw)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)  # PCM, mono, 8 bit
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"  # chunks are padded to an even length
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default="resources/sounds", help="folder for the two files")
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for name, data in (("molihua.mid", midi_file()), ("chime.wav", chime_wave())):
        (out / name).write_bytes(data)
        print(f"{out / name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
