#!/usr/bin/env python3
"""Reads back what a Windows program shows of itself: its version information and icon.

The resources come out of the program through wrestool (icoutils).

  pe-resources.py version PROGRAM.EXE
      The version information as Explorer's Details tab reads it: the fixed part's file
      and product versions, then every string of every language, one a line:
        FixedFileVersion=0.1.0.0
        FixedProductVersion=0.1.0.0
        000004b0 ProductName=Corvane
  pe-resources.py icons FILE
      The images of the program's first icon, the one Explorer shows (or of an .ico
      file), one a line, by size: "32x32 <SHA-256 of the image>".
  pe-resources.py window-icon WINDOW PROGRAM.EXE
      Whether the X window WINDOW (a Wine window, on the current display) shows the
      program's first icon: every size the window offers (_NET_WM_ICON) must be one of
      the icon's images, pixel for pixel. Ends with status 1 when not.

Run by scripts/windows/installer-check.sh and scripts/windows/installer-running-check.sh.
"""
import hashlib
import struct
import subprocess
import sys
import tempfile

FIXED_SIGNATURE = 0xFEEF04BD
RT_GROUP_ICON = 14
RT_VERSION = 16


def fail(message):
    sys.exit(f"pe-resources: {message}")


def wrestool(*arguments, text=False):
    return subprocess.run(["wrestool", *arguments], check=True, capture_output=True,
                          text=text).stdout


def listed(program, resource_type, field):
    """The values of `field` (name, language) of the resources of a type, in file order."""
    listing = wrestool("-l", f"--type={resource_type}", program, text=True)
    values = []
    for line in listing.splitlines():
        for word in line.split():
            if word.startswith(f"--{field}="):
                values.append(word.split("=", 1)[1].strip("'"))
    return values


# --- version information ---------------------------------------------------------------

def align4(offset):
    return (offset + 3) & ~3


def read_node(data, offset):
    """One node of the version tree: (key, value bytes, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise ValueError(f"a node at {offset} runs past the resource")
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise ValueError(f"a key at {offset} has no end")
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    # Text lengths count characters, and some writers count bytes; the text ends at its
    # terminating zero either way.
    value_end = min(end, value_start + value_length * (2 if value_type == 1 else 1))
    children = []
    child = align4(value_end)
    while child < end:
        children.append(read_node(data, child))
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, data[value_start:value_end], children


def dotted(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def version(program):
    languages = listed(program, RT_VERSION, "language")
    if not languages:
        fail(f"{program} has no version information")
    # One resource for each language it is written in (an NSIS installer has one for
    # each of its languages); their fixed parts are printed once where they agree.
    fixed_lines = []
    string_lines = []
    for language in languages:
        data = wrestool("-x", "--raw", f"--type={RT_VERSION}", f"--language={language}", program)
        key, fixed, children = read_node(data, 0)
        if key != "VS_VERSION_INFO" or len(fixed) < 24:
            fail(f"{program}: not a version resource ({key!r})")
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
        if signature != FIXED_SIGNATURE:
            fail(f"{program}: the fixed part has a wrong signature")
        for line in (f"FixedFileVersion={dotted(file_ms, file_ls)}",
                     f"FixedProductVersion={dotted(product_ms, product_ls)}"):
            if line not in fixed_lines:
                fixed_lines.append(line)
        for key, _, tables in children:
            if key != "StringFileInfo":
                continue
            for table, _, strings in tables:
                for name, value, _ in strings:
                    text = value.decode("utf-16-le", errors="replace").split("\0", 1)[0]
                    string_lines.append(f"{table.lower()} {name}={text}")
    print("\n".join(fixed_lines + string_lines))


# --- icons -----------------------------------------------------------------------------

def icon_images(path):
    """The images of an .ico file, or of a program's first icon: {(width, height): data}."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:2] == b"MZ":
        names = listed(path, RT_GROUP_ICON, "name")
        if not names:
            fail(f"{path} has no icon")
        with tempfile.NamedTemporaryFile(suffix=".ico") as icon:
            wrestool("-x", f"--type={RT_GROUP_ICON}", f"--name={names[0]}", "-o", icon.name, path)
            return icon_images(icon.name)
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        fail(f"{path} is not an icon")
    images = {}
    for index in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        images[(width or 256, height or 256)] = data[offset:offset + size]
    return images


def icons(path):
    for (width, height), image in sorted(icon_images(path).items()):
        print(f"{width}x{height} {hashlib.sha256(image).hexdigest()}")


def argb_pixels(image, width, height):
    """A 32-bit bitmap image of an icon as ARGB words, top row first."""
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        fail(f"the {width}x{height} image is a PNG, which this reader does not decode")
    header_size, bitmap_width, bitmap_height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    if (bitmap_width, bitmap_height, bits) != (width, 2 * height, 32):
        fail(f"the {width}x{height} image is not a 32-bit bitmap")
    rows = []
    for row in range(height):
        start = header_size + row * width * 4
        blue_green_red_alpha = struct.unpack_from(f"<{width}I", image, start)
        rows.append(list(blue_green_red_alpha))  # little-endian BGRA is an ARGB word
    return [pixel for row in reversed(rows) for pixel in row]


def window_icon(window, program):
    offered = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                             check=True, capture_output=True, text=True).stdout
    if "=" not in offered:
        fail(f"the window {window} offers no icon")
    numbers = [int(word) for word in offered.split("=", 1)[1].replace(",", " ").split()]
    images = icon_images(program)
    sizes = []
    while numbers:
        width, height = numbers[0], numbers[1]
        shown = numbers[2:2 + width * height]
        numbers = numbers[2 + width * height:]
        if (width, height) not in images:
            fail(f"the window shows a {width}x{height} icon, a size {program} has none of")
        expected = argb_pixels(images[(width, height)], width, height)
        # Wholly transparent pixels carry no colour worth comparing.
        differing = sum(1 for a, b in zip(shown, expected)
                        if a != b and (a >> 24 or b >> 24))
        if differing:
            fail(f"the window's {width}x{height} icon differs from the program's "
                 f"in {differing} pixels")
        sizes.append(f"{width}x{height}")
    if not sizes:
        fail(f"the window {window} offers no icon")
    print(f"the window shows the program's icon ({', '.join(sizes)})")


def main():
    commands = {"version": (version, 1), "icons": (icons, 1), "window-icon": (window_icon, 2)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or \
            len(sys.argv) != 2 + commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    command, _ = commands[sys.argv[1]]
    command(*sys.argv[2:])


if __name__ == "__main__":
    main()
