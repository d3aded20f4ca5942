#!/usr/bin/env python3
"""Checks a built skin package against the pictures the window expects of it.

usage: check_skin_package.py <skin.zip> <skin source folder> <scratch folder>

- the entries are exactly font.xml, the layouts (the installer's, the uninstaller's page and
  its reasons) and the pictures below, each
  Deflate-compressed, unencrypted; files of the source folder (outside src/) unchanged;
- each picture has its format (PNG or JPEG signature, or an SVG root with width, height and
  viewBox), its size at 100 % and at every scaled variant, and whole sprite cells;
- shipped SVGs keep to what the window's SVG rasteriser reads (no text, filters, styles,
  references; gradients in percentages);
- every sprite cell has a drawing, the cells of one sprite differ, and the button cells under
  a white caption keep a contrast of 3:1 (rendered with rsvg-convert);
- every picture a layout names is packed, and its source rectangles fit it at their scale;
- behind the texts and controls of each view the background is light and plain.
"""
import io, os, re, struct, subprocess, sys, zipfile, zlib
import xml.etree.ElementTree as ET

SCALES = (125, 150, 175, 200)

# name: (format, width, height, cells, cell width, scaled variants)
TABLE = {
    "Image/BkViewInit.png":        ("png", 600, 460, 1, 600, True),
    "Image/InstallBk0.png":        ("png", 600, 460, 1, 600, True),
    "Image/InstallBk1.png":        ("png", 600, 460, 1, 600, True),
    "Image/InstallBk2.png":        ("png", 600, 460, 1, 600, True),
    "Image/BkViewComplete.png":    ("png", 600, 460, 1, 600, True),
    "Image/BtnInstall.svg":        ("svg", 864, 36, 4, 216, False),
    "Image/BtnSelectPath.svg":     ("svg", 152, 34, 4, 38, False),
    "Image/BkPath.svg":            ("svg", 999, 32, 2, 500, False),
    "Image/CheckLicence.svg":      ("svg", 84, 14, 6, 14, False),
    "Image/BtnMin.svg":            ("svg", 24, 24, 1, 24, False),
    "Image/BtnClose.svg":          ("svg", 24, 24, 1, 24, False),
    "Image/ProgressBk.svg":        ("svg", 460, 16, 1, 460, False),
    "Image/ProgressFore.svg":      ("svg", 262, 16, 1, 262, False),
    "Image/Icon.svg":              ("svg", 16, 16, 1, 16, False),
    "Image/QuickMark.jpg":         ("jpeg", 430, 430, 1, 430, False),
    "Image/EditPathBk.svg":        ("svg", None, None, 1, None, False),
    "Image/QRCode_appdownload.bmp": ("png", None, None, 1, None, False),
    "Image/BkUninstall.png":       ("png", 560, 420, 1, 560, True),
    "Image/BtnDialog.svg":         ("svg", 480, 36, 4, 120, False),
    "Image/BtnDialogPlain.svg":    ("svg", 360, 36, 3, 120, False),
    "Image/DoneMark.svg":          ("svg", 96, 96, 1, 96, False),
}
LAYOUTS = ("Layout/Layout.xml", "Layout/Uninstall.xml", "Layout/UninstallReasons.xml")

# Areas (x, y, width, height at 100 %) where the window draws dark text or controls.
CALM_AREAS = {
    "Image/BkViewInit.png": [
        ("install button", 192, 240, 216, 38), ("licence line", 150, 295, 300, 16),
        ("path box", 50, 341, 500, 34), ("options", 52, 393, 460, 16)],
    "Image/InstallBk0.png": [
        ("progress bar", 55, 322, 490, 16), ("percentage", 245, 354, 110, 19)],
    "Image/BkViewComplete.png": [
        ("product name", 16, 10, 200, 24), ("picture caption", 215, 316, 170, 19),
        ("start button", 192, 387, 216, 38)],
    "Image/BkUninstall.png": [
        ("title", 40, 16, 200, 24), ("question and reasons", 30, 74, 500, 222),
        ("buttons", 274, 360, 256, 36)],
}
TEXT_RGB = (0x33, 0x33, 0x33)
# Sprite cells (0-based) under the window's white button captions: normal, hot, pushed.
CAPTIONED_CELLS = {"Image/BtnInstall.svg": (0, 1, 2), "Image/BtnDialog.svg": (0, 1, 2)}
SVG_ELEMENTS = {"svg", "g", "defs", "path", "rect", "circle", "ellipse", "line", "polyline",
                "polygon", "linearGradient", "radialGradient", "stop", "title", "desc"}
SVG_NS = "{http://www.w3.org/2000/svg}"

failures = []


def fail(message):
    failures.append(message)


def variant(name, scale):
    stem, ext = os.path.splitext(name)
    return f"{stem}@{scale}{ext}"


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def jpeg_size(data):
    if data[:2] != b"\xff\xd8":
        return None
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            return None
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    return None


def decode_png(data):
    """RGBA rows of an 8-bit RGB or RGBA PNG, or of a palette PNG with alpha in tRNS (what
    rsvg-convert and the build's palette step write)."""
    w, h = struct.unpack(">II", data[16:24])
    depth, colour = data[24], data[25]
    if not ((depth == 8 and colour in (2, 6)) or (colour == 3 and depth in (1, 2, 4, 8))):
        raise ValueError(f"unsupported PNG layout depth {depth} colour {colour}")
    bpp = 4 if colour == 6 else 3 if colour == 2 else 1
    raw, pos, palette, alpha = b"", 8, b"", b""
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind = data[pos + 4:pos + 8]
        if kind == b"IDAT":
            raw += data[pos + 8:pos + 8 + n]
        elif kind == b"PLTE":
            palette = data[pos + 8:pos + 8 + n]
        elif kind == b"tRNS":
            alpha = data[pos + 8:pos + 8 + n]
        pos += 12 + n
    raw = zlib.decompress(raw)
    stride = (w * depth + 7) // 8 if colour == 3 else w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if colour == 3:
            per_byte = 8 // depth
            indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                       for x in range(w)]
            rows.append([tuple(palette[3 * k:3 * k + 3]) + ((alpha[k] if k < len(alpha) else 255),)
                         for k in indices])
        else:
            rows.append([tuple(line[x:x + bpp]) + ((255,) if bpp == 3 else ()) for x in range(0, stride, bpp)])
        prev = line
    return rows


def luminance(rgb):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_svg(name, data, width, height):
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return fail(f"{name}: not XML: {e}")
    if root.tag != SVG_NS + "svg":
        return fail(f"{name}: root is {root.tag}, not svg")
    try:
        w, h = int(root.get("width")), int(root.get("height"))
        box = [float(v) for v in re.split(r"[ ,]+", root.get("viewBox", "").strip())]
    except (TypeError, ValueError):
        return fail(f"{name}: root needs whole-pixel width, height and a viewBox")
    if width is not None and (w, h) != (width, height):
        fail(f"{name}: size {w}x{h}, expected {width}x{height}")
    if box != [0, 0, w, h]:
        fail(f"{name}: viewBox {box} is not 0 0 {w} {h}")
    for el in root.iter():
        tag = el.tag.replace(SVG_NS, "")
        if tag not in SVG_ELEMENTS:
            fail(f"{name}: element <{tag}> is not drawn by the window's rasteriser")
        for attr in ("class", "style", "filter", "mask", "clip-path"):
            if el.get(attr) is not None:
                fail(f"{name}: <{tag}> uses {attr}, which the window's rasteriser ignores")
        if tag in ("linearGradient", "radialGradient") and el.get("gradientUnits") != "userSpaceOnUse":
            for attr in ("x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"):
                value = el.get(attr)
                if value is not None and not value.endswith("%"):
                    fail(f"{name}: gradient {attr}=\"{value}\" in bounding-box units needs a percentage")
    return w, h


def check_cells(name, data, cells, cell_width, scratch):
    """Every cell has a drawing, and no two cells are the same picture."""
    svg = os.path.join(scratch, os.path.basename(name))
    png = svg + ".png"
    with open(svg, "wb") as f:
        f.write(data)
    subprocess.run(["rsvg-convert", "--format=png", "-o", png, svg], check=True)
    with open(png, "rb") as f:
        rows = decode_png(f.read())
    pictures = []
    for k in range(cells):
        x0, x1 = k * cell_width, min((k + 1) * cell_width, len(rows[0]))
        cell = tuple(tuple(row[x0:x1]) for row in rows)
        if not any(px[3] for row in cell for px in row):
            fail(f"{name}: cell {k + 1} of {cells} is empty")
        pictures.append(cell)
    for a in range(cells):
        for b in range(a + 1, cells):
            if pictures[a] == pictures[b]:
                fail(f"{name}: cells {a + 1} and {b + 1} are the same picture")
    for k in CAPTIONED_CELLS.get(name, ()):
        middle = rows[len(rows) // 2][k * cell_width + cell_width // 2]
        if contrast(middle[:3], (255, 255, 255)) < 3:
            fail(f"{name}: white caption on cell {k + 1} has contrast "
                 f"{contrast(middle[:3], (255, 255, 255)):.1f} on {middle[:3]}")


def check_calm(name, data):
    rows = decode_png(data)
    corner = rows[0][0][3], rows[0][-1][3], rows[-1][0][3], rows[-1][-1][3]
    if any(corner):
        fail(f"{name}: the corners should be transparent (rounded window), alpha {corner}")
    if rows[230][300][3] != 255:
        fail(f"{name}: the middle of the window is not opaque")
    for label, x, y, w, h in CALM_AREAS.get(name, []):
        pixels = [rows[j][i] for j in range(y, y + h) for i in range(x, x + w)]
        lums = [luminance(p[:3]) for p in pixels]
        mean = sum(lums) / len(lums)
        spread = max(lums) - min(lums)
        darkest = min(pixels, key=lambda p: luminance(p[:3]))
        if contrast(darkest[:3], TEXT_RGB) < 7:
            fail(f"{name}: {label}: text colour #333333 has contrast "
                 f"{contrast(darkest[:3], TEXT_RGB):.1f} on {darkest[:3]}")
        if spread > 0.08:
            fail(f"{name}: {label}: background is busy there (luminance spread {spread:.2f}, mean {mean:.2f})")


IMAGE_ATTRIBUTES = {"bkimage", "foreimage", "normalimage", "hotimage", "pushedimage",
                    "disabledimage", "focusedimage", "selectedimage", "selectedhotimage",
                    "selectedpushedimage"}


def check_layout_images(files, sizes):
    """Every picture a layout names is packed (but the hidden logo) and its source rectangles
    lie inside the picture at their scale."""
    named = 0
    for layout in LAYOUTS:
        try:
            root = ET.fromstring(files.get(layout, b""))
        except ET.ParseError as e:
            fail(f"{layout}: not XML: {e}")
            continue
        for el in root.iter():
            for attr, value in el.attrib.items():
                if attr.lower() not in IMAGE_ATTRIBUTES:
                    continue
                keys = dict(re.findall(r"(\w+)='([^']*)'", value)) if "'" in value else {"file": value}
                file = keys.get("file", "")
                named += 1
                if file == "Image/Corvana.png":
                    continue
                if file not in files:
                    fail(f"{layout}: {el.get('name', el.tag)} {attr} names {file}, which is not packed")
                    continue
                for key, rect in keys.items():
                    m = re.fullmatch(r"source(\d*)", key)
                    if not m or file not in sizes:
                        continue
                    scale = int(m.group(1) or 100)
                    w, h = (-(-v * scale // 100) for v in sizes[file])
                    l, t, r, b = (int(v) for v in rect.split(","))
                    if not (0 <= l < r <= w and 0 <= t < b <= h):
                        fail(f"{layout}: {el.get('name', el.tag)} {attr} {key}='{rect}' lies outside "
                             f"{file} at {scale} % ({w}x{h})")
    if named < 40:
        fail(f"the layouts name only {named} image values")


def main():
    zip_path, source_dir, scratch = sys.argv[1:4]
    os.makedirs(scratch, exist_ok=True)
    with zipfile.ZipFile(zip_path) as z:
        infos = {i.filename: i for i in z.infolist() if not i.filename.endswith("/")}
        files = {n: z.read(n) for n in infos}

    expected = {"font.xml", *LAYOUTS}
    for name, (_, _, _, _, _, scaled) in TABLE.items():
        expected.add(name)
        if scaled:
            expected.update(variant(name, s) for s in SCALES)
    for name in sorted(set(files) - expected):
        fail(f"{name}: in the package but not one of its files")
    for name in sorted(expected - set(files)):
        fail(f"{name}: missing from the package")
    if "Image/Corvana.png" in files:
        fail("Image/Corvana.png must stay absent")
    for name, info in infos.items():
        if info.compress_type != zipfile.ZIP_DEFLATED or info.flag_bits & 1:
            fail(f"{name}: stored with method {info.compress_type}, flags {info.flag_bits:#x}; expected plain Deflate")

    for folder, _, names in os.walk(source_dir):
        for n in names:
            rel = os.path.relpath(os.path.join(folder, n), source_dir).replace(os.sep, "/")
            if rel.startswith("src/"):
                if rel in files:
                    fail(f"{rel}: a picture source is packed")
                continue
            with open(os.path.join(folder, n), "rb") as f:
                if files.get(rel) != f.read():
                    fail(f"{rel}: packed file differs from the skin folder's")

    for name, (fmt, width, height, cells, cell_width, scaled) in TABLE.items():
        data = files.get(name)
        if data is None:
            continue
        if fmt == "svg":
            size = check_svg(name, data, width, height)
            if size:
                w = size[0]
                cell_width = cell_width or w
                if -(-w // cell_width) != cells or w <= (cells - 1) * cell_width:
                    fail(f"{name}: width {w} does not give {cells} cells of {cell_width}")
                check_cells(name, data, cells, cell_width, scratch)
            continue
        size = png_size(data) if fmt == "png" else jpeg_size(data)
        if size is None:
            fail(f"{name}: not {fmt.upper()} data")
            continue
        if width is not None and size != (width, height):
            fail(f"{name}: {size[0]}x{size[1]}, expected {width}x{height}")
        if scaled:
            for s in SCALES:
                v = files.get(variant(name, s))
                if v is None:
                    continue
                got = png_size(v)
                want = (width * s // 100, height * s // 100)
                if got != want:
                    fail(f"{variant(name, s)}: {got}, expected {want[0]}x{want[1]} PNG")
            check_calm(name, data)

    sizes = {}
    for name, data in files.items():
        if name.endswith(".svg"):
            try:
                root = ET.fromstring(data)
                sizes[name] = (int(root.get("width")), int(root.get("height")))
            except (ET.ParseError, TypeError, ValueError):
                pass
    check_layout_images(files, sizes)

    frames = [files.get(f"Image/InstallBk{i}.png") for i in range(3)]
    if None not in frames and not (frames[0] == frames[1] == frames[2]):
        fail("Image/InstallBk0-2.png: the three frames of the shipped package differ")

    for message in failures:
        print("FAIL", message)
    print(f"{len(files)} entries checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
