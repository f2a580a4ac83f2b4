#!/usr/bin/env python3
"""Writes the image target's seed corpus: small pictures of every format the program's Qt can
read, with the cases import treats apart (an Exif orientation and date, grey and CMYK, 16-bit,
palette, interlaced, a header claiming 30000 x 30000 pixels, a truncated file, a strip far taller
than wide). Needs ImageMagick's convert. Run from anywhere; writes tests/fuzz/image/corpus."""
import base64
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "image", "corpus")
CONVERT = "/usr/bin/convert"


def convert(name, *args, prefix=""):
    subprocess.run([CONVERT, *args, prefix + os.path.join(OUT, name)], check=True)


def exif_segment(orientation, taken):
    """An APP1 Exif block: IFD0 with Orientation and a pointer to an Exif IFD holding
    DateTimeOriginal, little-endian."""
    date = taken.encode() + b"\0"
    ifd0_at = 8
    ifd0 = struct.pack("<H", 2)
    exif_at = ifd0_at + 2 + 2 * 12 + 4
    ifd0 += struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0)
    ifd0 += struct.pack("<HHII", 0x8769, 4, 1, exif_at)
    ifd0 += struct.pack("<I", 0)
    date_at = exif_at + 2 + 12 + 4
    exif = struct.pack("<H", 1) + struct.pack("<HHII", 0x9003, 2, len(date), date_at) + struct.pack("<I", 0)
    tiff = b"II*\0" + struct.pack("<I", ifd0_at) + ifd0 + exif + date
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def with_exif(name, orientation, taken):
    path = os.path.join(OUT, name)
    data = open(path, "rb").read()
    assert data[:2] == b"\xff\xd8"
    open(path, "wb").write(data[:2] + exif_segment(orientation, taken) + data[2:])


def png_header_only(name, width, height):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    idat = zlib.compress(b"\0" * 64)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")
    open(os.path.join(OUT, name), "wb").write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    gradient = ["-size", "12x8", "gradient:red-blue"]
    convert("plain.jpg", *gradient, "-quality", "70")
    convert("rotated.jpg", *gradient, "-quality", "70")
    with_exif("rotated.jpg", 6, "2019:07:04 18:30:00")
    convert("progressive.jpg", *gradient, "-interlace", "JPEG", "-quality", "60")
    convert("grey.jpg", *gradient, "-colorspace", "Gray", "-quality", "60")
    convert("cmyk.jpg", *gradient, "-colorspace", "CMYK", "-quality", "60")
    convert("rgb.png", *gradient)
    convert("alpha.png", "-size", "9x7", "gradient:#ff000080-#0000ff20")
    convert("palette.png", *gradient, "-colors", "4", prefix="PNG8:")
    convert("deep.png", *gradient, "-depth", "16")
    convert("interlaced.png", *gradient, "-interlace", "PNG")
    convert("anim.gif", "-size", "6x5", "xc:red", "-size", "6x5", "xc:blue", "-loop", "0")
    convert("plain.bmp", *gradient)
    convert("plain.ppm", *gradient)
    convert("plain.pgm", *gradient, "-colorspace", "Gray")
    convert("plain.tif", *gradient, "-compress", "LZW")
    convert("plain.webp", *gradient, "-quality", "50")
    convert("plain.ico", "-size", "16x16", "gradient:green-yellow")
    convert("plain.tga", *gradient)
    convert("plain.xpm", "-size", "4x3", "gradient:red-blue", "-colors", "3")
    png_header_only("huge-header.png", 30000, 30000)
    data = open(os.path.join(OUT, "plain.jpg"), "rb").read()
    open(os.path.join(OUT, "truncated.jpg"), "wb").write(data[: len(data) // 2])
    # A GIF 1273 x 52223 pixels with an empty frame, as the fuzzer once found it: reduced to 24
    # pixels, its width comes out under one pixel.
    strip = base64.b64decode("R0lGODlh+QT/ywAAACH/C05FVFNDQVBFMi4wAwEAAAAsAAAAAAAAAAAAAJKEjyyE////AAVrOw==")
    open(os.path.join(OUT, "strip.gif"), "wb").write(strip)


if __name__ == "__main__":
    main()
