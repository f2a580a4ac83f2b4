#!/usr/bin/python3
"""Builds the fonts in resources/Fonts from the fontsource npm packages.

Run with Debian's python3 and its fontTools:

    apt-get install -y python3-fonttools python3-brotli nodejs npm
    /usr/bin/python3 scripts/make-fonts.py

What it does, and why:

* Each package is fetched at a pinned version with `npm pack` into a temporary folder (only the npm
  registry is needed) and unpacked there.
* fontsource ships every font cut into per-script subsets (latin, latin-ext, devanagari, ...), each a
  woff2 file. Picking one subset would lose characters people write in captions (a name with "ł" or
  "ő" lives in latin-ext), so the script merges *every* subset of the regular (400) face back into a
  single font with fontTools' merger. That gives the coverage of the original font: Kalam keeps its
  Devanagari, Farsan its Gujarati, Caveat its Cyrillic. The subsets are cut from the same font with
  the same metrics and hinting programs, so the merge is lossless; the script checks that by
  comparing, for every character of every subset, the merged glyph's advance and decomposed outline
  with the subset's own. Characters found in more than one subset (a few combining marks) take the
  glyph of the first subset that has them, latin first.
* The woff2 data is written out uncompressed as TrueType (`flavor=None`); Qt loads .ttf files.
* Fraunces comes only as a variable font, and Qt cannot set variation axes, so the name font is made
  here as a static instance (wght 580, opsz 72, SOFT 50, WONK 0) with fontTools' instancer. Each
  subset is instanced, then the static subsets are merged as above. Its name table is rewritten so
  that the file is one face of the family "Fraunces" with a style of its own; the style names the
  axis values it was cut at.
* Each package's licence (SIL Open Font License 1.1 with that font's copyright line) is copied as
  <Family>-OFL.txt, and README.md lists every file with its package, version and licence.

The output is deterministic for a given set of package versions, so re-running it changes nothing.
"""

import io
import json
import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from fontTools.merge import Merger, Options
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "resources" / "Fonts"

# The name font's design: a soft, display-size, semibold cut without the wonky letters.
NAME_AXES = {"wght": 580, "opsz": 72, "SOFT": 50, "WONK": 0}

# (output file, npm package, version, the package's file stem, the file name pattern of one subset)
FONTS = [
    ("Kalam-Regular.ttf", "@fontsource/kalam", "5.3.0", "kalam", "{stem}-{subset}-400-normal.woff2"),
    ("PatrickHand-Regular.ttf", "@fontsource/patrick-hand", "5.3.0", "patrick-hand",
     "{stem}-{subset}-400-normal.woff2"),
    ("Caveat-Regular.ttf", "@fontsource/caveat", "5.3.0", "caveat", "{stem}-{subset}-400-normal.woff2"),
    ("Farsan-Regular.ttf", "@fontsource/farsan", "5.3.0", "farsan", "{stem}-{subset}-400-normal.woff2"),
    ("Fraunces-Name.ttf", "@fontsource-variable/fraunces", "5.3.0", "fraunces",
     "{stem}-{subset}-full-normal.woff2"),
]

# Subsets are merged in this order; any others a package has come after, alphabetically.
SUBSET_ORDER = ["latin", "latin-ext"]


def fetch(package, version, workdir):
    """The unpacked npm package folder."""
    spec = f"{package}@{version}"
    result = subprocess.run(["npm", "pack", spec, "--silent", "--pack-destination", str(workdir)],
                            check=True, capture_output=True, text=True)
    tgz = workdir / result.stdout.strip().splitlines()[-1]
    target = workdir / tgz.stem
    with tarfile.open(tgz) as tar:
        for member in tar.getmembers():
            # npm tarballs hold plain files under package/; refuse anything that would escape.
            if member.name.startswith("/") or ".." in Path(member.name).parts:
                sys.exit(f"{tgz.name}: unsafe path {member.name}")
        tar.extractall(target)
    return target / "package"


def subsets_of(package_dir):
    names = list(json.loads((package_dir / "unicode.json").read_text()).keys())
    ordered = [s for s in SUBSET_ORDER if s in names]
    return ordered + sorted(s for s in names if s not in ordered)


def load_plain(path):
    """A woff2 file as an uncompressed TrueType font."""
    font = TTFont(path)
    font.flavor = None
    return font


def outline(font, glyph):
    pen = DecomposingRecordingPen(font.getGlyphSet())
    font.getGlyphSet()[glyph].draw(pen)
    return pen.value


def merge(parts, workdir, tag):
    """One font from same-design subsets; checks every character against the subset it came from."""
    # Merging and saving stamp the current time into the head table; keep the source's stamps
    # instead, so that a re-run gives the same bytes.
    created, modified = parts[0]["head"].created, parts[0]["head"].modified
    paths = []
    for i, part in enumerate(parts):
        path = workdir / f"{tag}-{i}.ttf"
        part.save(path)
        paths.append(path)
    merged_bytes = io.BytesIO()
    combined = Merger(Options(drop_tables=[])).merge([str(p) for p in paths])
    # Some glyphs carry a bounding box that is a unit off their points; the renderer places a glyph
    # by its left side bearing minus that stored box, so recomputing the boxes would shift them.
    combined.recalcBBoxes = False
    combined.save(merged_bytes)
    merged_bytes.seek(0)
    merged = TTFont(merged_bytes, recalcTimestamp=False, recalcBBoxes=False)
    merged["head"].created, merged["head"].modified = created, modified

    merged_cmap = merged.getBestCmap()
    seen = set()
    for path in paths:
        part = TTFont(path)
        for code, glyph in part.getBestCmap().items():
            if code in seen:
                continue
            seen.add(code)
            if code not in merged_cmap:
                sys.exit(f"{tag}: U+{code:04X} lost in the merge")
            mine = merged_cmap[code]
            if part["hmtx"][glyph][0] != merged["hmtx"][mine][0] or outline(part, glyph) != outline(merged, mine):
                sys.exit(f"{tag}: U+{code:04X} differs after the merge")
    return merged


def set_name(font, name_id, text):
    table = font["name"]
    table.removeNames(nameID=name_id)
    table.setName(text, name_id, 3, 1, 0x409)
    table.setName(text, name_id, 1, 0, 0)


def make_name_font(merged, version):
    """Names the Fraunces instance as one static face of the family "Fraunces"."""
    axes = ",".join(f"{k} {v}" for k, v in NAME_AXES.items())
    style = "72pt SemiBold Soft"
    set_name(merged, 1, "Fraunces")
    set_name(merged, 2, "Regular")
    number = version.removeprefix("Version ").split(";")[0]
    set_name(merged, 3, f"{number};Fraunces-72ptSemiBoldSoft;instance at {axes}")
    set_name(merged, 4, f"Fraunces {style}")
    set_name(merged, 6, "Fraunces-72ptSemiBoldSoft")
    set_name(merged, 16, "Fraunces")
    set_name(merged, 17, style)
    # Leftovers from the variable font: axis, instance and STAT names a static face has no use for.
    table = merged["name"]
    table.names = [n for n in table.names if n.nameID < 256 and n.nameID not in (21, 22, 25)]
    if "STAT" in merged:
        del merged["STAT"]
    # The weight is what it was cut at; make sure nothing claims bold or italic, so no renderer
    # slants or emboldens it on top.
    merged["OS/2"].usWeightClass = NAME_AXES["wght"]
    merged["OS/2"].fsSelection = (merged["OS/2"].fsSelection & ~0b1100001) | 0b1000000
    merged["head"].macStyle = 0


def version_of(font):
    for record in font["name"].names:
        if record.nameID == 5 and record.platformID == 3:
            return record.toUnicode()
    return ""


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    readme_rows = []
    with tempfile.TemporaryDirectory(prefix="strandel-fonts-") as tmp:
        workdir = Path(tmp)
        for out_name, package, version, stem, pattern in FONTS:
            package_dir = fetch(package, version, workdir)
            subsets = subsets_of(package_dir)
            parts = []
            for subset in subsets:
                part = load_plain(package_dir / "files" / pattern.format(stem=stem, subset=subset))
                if out_name.startswith("Fraunces"):
                    part = instancer.instantiateVariableFont(part, NAME_AXES)
                parts.append(part)
            merged = merge(parts, workdir, stem)
            if out_name.startswith("Fraunces"):
                make_name_font(merged, version_of(merged))
            merged.flavor = None
            merged.save(OUT / out_name)

            family = out_name.split("-")[0]
            licence = f"{family}-OFL.txt"
            shutil.copyfile(package_dir / "LICENSE", OUT / licence)
            size_kb = (OUT / out_name).stat().st_size // 1024
            coverage = len(merged.getBestCmap())
            print(f"{out_name}: {', '.join(subsets)}; {coverage} characters, {size_kb} kB")
            readme_rows.append((out_name, package, version, subsets, licence))

    write_readme(readme_rows)


def write_readme(rows):
    lines = [
        "# Fonts",
        "",
        "Made by `scripts/make-fonts.py` from the fontsource npm packages below: every subset the package",
        "ships for the regular face is merged back into one TrueType file. All are licensed under the",
        "SIL Open Font License 1.1; each font's licence, with its copyright line, is in the file named.",
        "",
        "| File | Package | Version | Subsets merged | Licence |",
        "|---|---|---|---|---|",
    ]
    for out_name, package, version, subsets, licence in rows:
        lines.append(f"| {out_name} | `{package}` | {version} | {', '.join(subsets)} | OFL-1.1 ({licence}) |")
    axes = ", ".join(f"{k} {v}" for k, v in NAME_AXES.items())
    lines += [
        "",
        "Fraunces-Name.ttf is a static instance of the variable Fraunces, named as the one face of the",
        f"family \"Fraunces\" (style \"72pt SemiBold Soft\"), cut at: {axes}.",
        "It is a modified version under the OFL; the font carries no Reserved Font Name.",
        "",
        "Two of the handwriting fonts on offer, Noteworthy and Bradley Hand, are proprietary and are not",
        "shipped. They are used only where the system already has them; otherwise a card written in",
        "either comes out in Kalam at the plain size.",
        "",
    ]
    (OUT / "README.md").write_text("\n".join(lines))


if __name__ == "__main__":
    main()
