"""Pictures of the X display for the Xvfb checks, in one process per call.

Usage: /usr/bin/python3 tests/app/xvfb_grab.py window PNG
       /usr/bin/python3 tests/app/xvfb_grab.py settle PNG
"window" writes the tellwick window as it is on screen, the mapped pop-up
windows (menus, pickers, tool tips) laid on top: Xvfb keeps a pop-up's pixels
in its own window (it is mapped with save-under), so the root shows it black.
Exits 1 when no window is named tellwick.
"settle" first waits (up to ~6 s) until two grabs of the whole screen 0.2 s
apart differ in fewer than 1200 bytes (four a pixel: a blinking caret is
less) and no thread of the window's process runs or waits for a core, then
writes the window as "window" does.
Forks of xwd, cmp, xwininfo and convert for each picture cost more CPU than
the app itself when the checks share two cores.
"""
import ctypes
import os
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL("libX11.so.6")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
IS_VIEWABLE = 2

# A window that goes while it is looked at (a tool tip) is an X error; the
# default handler would end the process, as xwd -id did, where the caller
# went on without that pop-up.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


class Picture:
    """Pixels as rows of blue, green, red and a pad byte."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data


def grab(display, window, width, height):
    """The window's pixels, or None when it cannot be read."""
    image = x11.XGetImage(display, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    fields = image.contents
    if fields.bits_per_pixel != 32:
        sys.exit("xvfb_grab: the display is not 24-bit colour in 32-bit pixels")
    width, height, stride = fields.width, fields.height, fields.bytes_per_line
    raw = ctypes.string_at(fields.data, stride * height)
    x11.XFree(fields.data)
    x11.XFree(image)
    if stride != width * 4:
        raw = b"".join(raw[row * stride:row * stride + width * 4] for row in range(height))
    return Picture(width, height, raw)


def screen(display, root):
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(attributes))
    return grab(display, root, attributes.width, attributes.height)


def bytes_differ(a, b, stride, limit):
    """How many bytes of two equally long strings differ, counted row by row
    (`stride` bytes) at C speed until `limit` is reached."""
    if a == b:
        return 0
    count = 0
    for start in range(0, len(a), stride):
        row_a, row_b = a[start:start + stride], b[start:start + stride]
        if row_a != row_b:
            xor = int.from_bytes(row_a, "little") ^ int.from_bytes(row_b, "little")
            count += len(row_a) - xor.to_bytes(len(row_a), "little").count(0)
            if count >= limit:
                break
    return count


def name_of(display, window, atoms):
    names = []
    for atom in atoms:
        kind, unit, count, rest = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(display, window, atom, 0, 1024, 0, 0, ctypes.byref(kind), ctypes.byref(unit),
                                  ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) == 0 and data:
            if unit.value == 8:
                names.append(ctypes.string_at(data, count.value).decode("utf-8", "replace"))
            x11.XFree(data)
    return names


def children_of(display, window):
    root_return, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    if not x11.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return []
    ids = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    return ids


def named(display, window, name, atoms):
    """The first window named `name` at or below `window`, depth first (as xwininfo -name finds it)."""
    if name in name_of(display, window, atoms):
        return window
    for child in children_of(display, window):
        hit = named(display, child, name, atoms)
        if hit:
            return hit
    return 0


def placed(display, root, window):
    """(x, y, w, h) of the window on screen (its outer corner and inner size), or None."""
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    ax, ay, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    border = attributes.border_width
    if not x11.XTranslateCoordinates(display, window, root, -border, -border, ctypes.byref(ax), ctypes.byref(ay),
                                     ctypes.byref(child)):
        return None
    return attributes, (ax.value, ay.value, attributes.width, attributes.height)


def popups(display, root):
    """The mapped override-redirect children of the root (menus, pickers, tool
    tips) larger than 4 x 4, as (id, x, y, w, h), bottom first."""
    found = []
    for window in children_of(display, root):
        place = placed(display, root, window)
        if place is None:
            continue
        attributes, (x, y, w, h) = place
        if attributes.override_redirect and attributes.map_state == IS_VIEWABLE and w > 4 and h > 4:
            found.append((window, x, y, w, h))
    return found


def lay(canvas, picture, left, top):
    """Copies `picture` onto `canvas` with its corner at (left, top), clipped."""
    x0, y0 = max(left, 0), max(top, 0)
    x1, y1 = min(left + picture.width, canvas.width), min(top + picture.height, canvas.height)
    if x0 >= x1 or y0 >= y1:
        return
    for row in range(y0, y1):
        source = ((row - top) * picture.width + x0 - left) * 4
        target = (row * canvas.width + x0) * 4
        canvas.data[target:target + (x1 - x0) * 4] = picture.data[source:source + (x1 - x0) * 4]


def window_picture(display, root, x, y, w, h):
    whole = screen(display, root)
    if whole is None:
        return None
    canvas = Picture(w, h, bytearray(w * h * 4))
    lay(canvas, whole, -x, -y)
    for window, px, py, pw, ph in popups(display, root):
        picture = grab(display, window, pw, ph)
        if picture is not None:
            lay(canvas, picture, px - x, py - y)
    return canvas


def write_png(path, picture):
    """An 8-bit RGB PNG, its rows unfiltered and packed fast: a flat page packs
    well as it is, and most pictures are compared once and thrown away."""
    rgb = bytearray(picture.width * picture.height * 3)
    rgb[0::3] = picture.data[2::4]
    rgb[1::3] = picture.data[1::4]
    rgb[2::3] = picture.data[0::4]
    stride = picture.width * 3
    lines = b"".join(b"\0" + rgb[row * stride:(row + 1) * stride] for row in range(picture.height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(lines, 1)))
        out.write(chunk(b"IEND", b""))


def process_of(display, window):
    """The process id the window names (_NET_WM_PID), or 0."""
    kind, unit, count, rest = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    atom = x11.XInternAtom(display, b"_NET_WM_PID", 0)
    if x11.XGetWindowProperty(display, window, atom, 0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(unit),
                              ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0 or not data:
        return 0
    pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if unit.value == 32 and count.value else 0
    x11.XFree(data)
    return pid


def runnable(pid):
    """Whether a thread of the process is running or waiting for a core."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return False
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/stat", "rb") as stat:
                if stat.read().rsplit(b")", 1)[1].split()[0] == b"R":
                    return True
        except (OSError, IndexError):
            continue
    return False


def settle(display, root, atoms):
    """Two grabs alike while the app has no thread that runs: an app starved of
    CPU paints nothing for a while either, and its screen only looks settled."""
    previous = screen(display, root)
    if previous is None:
        return
    window = named(display, root, "tellwick", atoms)
    pid = process_of(display, window) if window else 0
    for _ in range(30):
        time.sleep(0.2)
        current = screen(display, root)
        if current is None or len(current.data) != len(previous.data):
            break
        if bytes_differ(previous.data, current.data, current.width * 4, 1200) < 1200 and not (pid and runnable(pid)):
            break
        previous = current


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("window", "settle"):
        sys.exit(__doc__)
    command, path = sys.argv[1], sys.argv[2]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xvfb_grab: no X display")
    root = x11.XDefaultRootWindow(display)
    atoms = [x11.XInternAtom(display, b"WM_NAME", 0), x11.XInternAtom(display, b"_NET_WM_NAME", 0)]
    if command == "settle":
        settle(display, root, atoms)
    window = named(display, root, "tellwick", atoms)
    place = placed(display, root, window) if window else None
    if place is None:
        sys.exit(1)
    x, y, w, h = place[1]
    picture = window_picture(display, root, x, y, w, h)
    if picture is None:
        sys.exit("xvfb_grab: the screen could not be read")
    write_png(path, picture)


if __name__ == "__main__":
    main()
