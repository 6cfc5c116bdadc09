#!/usr/bin/env python3
"""Makes the ADPCM and Nellymoser decoder fixtures in this folder, using ffmpeg as the oracle.

Run it from anywhere: python3 make_fixtures.py. It needs ffmpeg on the PATH and writes:

  adpcm_random.txt   one line per random ADPCM stream: code bits, channels, byte length, seed,
                     ffmpeg's sample count and the CRC-32 of ffmpeg's s16le decode. The tests
                     rebuild each stream from its seed with the same xorshift32 generator.
  adpcm_tone.bin     a 440 Hz tone encoded by ffmpeg (one packet of raw ADPCM data, as a
  adpcm_tone.s16     sound definition carries it) and ffmpeg's own decode, s16le.
  nelly_exact.bin    Nellymoser blocks whose gains need no noise, random coefficient bits, and
  nelly_exact.f32    ffmpeg's decode, f32le.
  nelly_flat.bin     Nellymoser blocks with random, nearly flat gains (most need no noise,
  nelly_flat.f32     some end in a trimmed allocation) and ffmpeg's decode of each block on
                     its own (256 samples per block), f32le.
  nelly_tone.bin     a 440 Hz tone encoded by ffmpeg, and ffmpeg's own decode, f32le.
  nelly_tone.f32
"""
import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def xorshift_bytes(seed, count):
    """The low byte of the state after each xorshift32 step."""
    x = seed & 0xFFFFFFFF
    out = bytearray()
    for _ in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out.append(x & 0xFF)
    return out


def adpcm_stream(code_bits, length, seed):
    data = xorshift_bytes(seed, length)
    data[0] = (data[0] & 0x3F) | ((code_bits - 2) << 6)
    return bytes(data)


def flv(audio_tags):
    """An audio-only FLV file; audio_tags is a list of (timestamp ms, tag body)."""
    out = bytearray(b"FLV\x01\x04" + (9).to_bytes(4, "big") + (0).to_bytes(4, "big"))
    for ts, body in audio_tags:
        out += bytes([8]) + len(body).to_bytes(3, "big")
        out += (ts & 0xFFFFFF).to_bytes(3, "big") + bytes([(ts >> 24) & 0xFF]) + b"\0\0\0"
        out += body + (11 + len(body)).to_bytes(4, "big")
    return bytes(out)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def decode(tmp, flv_bytes, fmt):
    src = os.path.join(tmp, "in.flv")
    dst = os.path.join(tmp, "out.raw")
    with open(src, "wb") as f:
        f.write(flv_bytes)
    codec = {"s16le": "pcm_s16le", "f32le": "pcm_f32le"}[fmt]
    ffmpeg("-i", src, "-f", fmt, "-c:a", codec, dst)
    with open(dst, "rb") as f:
        return f.read()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def encode_tone(tmp, codec, seconds):
    """ffmpeg encodes a 440 Hz tone at 22.05 kHz; returns (FLV bytes, raw sound data)."""
    flv_path = os.path.join(tmp, "tone.flv")
    raw_path = os.path.join(tmp, "tone.raw")
    ffmpeg("-f", "lavfi", "-i", f"sine=f=440:r=22050:d={seconds}", "-c:a", codec, "-f", "flv",
           flv_path)
    ffmpeg("-i", flv_path, "-map", "0:a", "-c", "copy", "-f", "data", raw_path)
    with open(flv_path, "rb") as f, open(raw_path, "rb") as g:
        return f.read(), g.read()


def main():
    with tempfile.TemporaryDirectory() as tmp:
        lines = ["# code_bits channels bytes seed ffmpeg_samples ffmpeg_s16le_crc32"]
        for code_bits in (2, 3, 4, 5):
            for channels in (1, 2):
                for length in (2051, 9000, 20011):
                    seed = length * 16 + code_bits * 2 + channels
                    data = adpcm_stream(code_bits, length, seed)
                    header = 0x1A if channels == 1 else 0x1B  # ADPCM, 22 kHz, 16-bit
                    ref = decode(tmp, flv([(0, bytes([header]) + data)]), "s16le")
                    lines.append(f"{code_bits} {channels} {length} {seed} {len(ref) // 2} "
                                 f"{zlib.crc32(ref):08x}")
        write("adpcm_random.txt", ("\n".join(lines) + "\n").encode())

        tone_flv, tone_raw = encode_tone(tmp, "adpcm_swf", 0.18)
        write("adpcm_tone.bin", tone_raw)
        write("adpcm_tone.s16", decode(tmp, tone_flv, "s16le"))

        # Initial gain index 11 and every delta index 17 give an allocation of 197 bits without
        # a zero-bit coefficient, so no noise is involved.
        header_bits = 11 | sum(17 << (6 + 5 * i) for i in range(22))
        blocks = []
        random_bits = xorshift_bytes(0x5EED, 24 * 64)
        for b in range(24):
            block = bytearray(random_bits[b * 64:(b + 1) * 64])
            value = int.from_bytes(block, "little")
            value = (value & ~((1 << 116) - 1)) | header_bits
            blocks.append(value.to_bytes(64, "little"))
        tags = [(b * 256 * 1000 // 22050, bytes([0x6A]) + blk) for b, blk in enumerate(blocks)]
        write("nelly_exact.bin", b"".join(blocks))
        write("nelly_exact.f32", decode(tmp, flv(tags), "f32le"))

        # Delta indices 16 to 18 (gain steps of -329, -1, 337) and a few 15 to 19 keep the
        # gains close together, so most allocations give every coefficient at least one bit.
        choice = xorshift_bytes(0xF1A7, 48 * 23)
        coeff_bits = xorshift_bytes(0xB175, 48 * 64)
        blocks, refs = [], []
        for b in range(48):
            pick = choice[b * 23:(b + 1) * 23]
            header_bits = pick[0] & 63
            for i in range(22):
                delta = 16 + pick[i + 1] % 3 if b < 32 else 15 + pick[i + 1] % 5
                header_bits |= delta << (6 + 5 * i)
            value = int.from_bytes(coeff_bits[b * 64:(b + 1) * 64], "little")
            block = ((value & ~((1 << 116) - 1)) | header_bits).to_bytes(64, "little")
            blocks.append(block)
            # ffmpeg does not take a file of a single Nellymoser tag; a second copy does not
            # change the first block's 256 samples.
            pair = flv([(0, bytes([0x6A]) + block), (11, bytes([0x6A]) + block)])
            refs.append(decode(tmp, pair, "f32le")[:256 * 4])
        write("nelly_flat.bin", b"".join(blocks))
        write("nelly_flat.f32", b"".join(refs))

        tone_flv, tone_raw = encode_tone(tmp, "nellymoser", 1)
        write("nelly_tone.bin", tone_raw)
        write("nelly_tone.f32", decode(tmp, tone_flv, "f32le"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
