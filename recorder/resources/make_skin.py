#!/usr/bin/env python3
"""Draws Tavlo's skin: the panel, its buttons, the splash, the corner markers, the window picker
and the icon.

Writes 24-bit BMPs (and tavlo.ico) into recorder/resources/skin/ with ImageMagick's `convert`.
The names and pixel sizes are the ones the program loads; positions inside BASE follow the panel's
control layout (buttons, status line, meters, volume slider). Run it again after changing the art
and commit what it writes:  python3 recorder/resources/make_skin.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "skin")

SANS = "DejaVu-Sans"
SANS_BOLD = "DejaVu-Sans-Bold"
COND_BOLD = "DejaVu-Sans-Condensed-Bold"
COND = "DejaVu-Sans-Condensed"

# Palette: graphite body, dark inset fields, one cool accent for highlighted buttons.
BODY_TOP = "#424a5a"
BODY_BOTTOM = "#262b35"
EDGE = "#101318"
INSET = "#161a21"
INSET_EDGE = "#0b0d11"
INSET_LIGHT = "#4d5668"
LCD = "#0f1d26"          # status line background: the panel paints its edit control with it
LCD_TEXT = "#9fe3ff"
TRAY = "#2b313c"         # volume tray: the panel paints the slider's background with it
TEXT = "#e9edf3"
TEXT_DIM = "#9aa4b5"
BUTTON_TOP = "#586377"
BUTTON_BOTTOM = "#394150"
ACCENT_TOP = "#3cb8ea"
ACCENT_BOTTOM = "#1d7fb4"
RED = "#e5393b"
RED_HOT = "#ff5a4f"
GREEN = "#8dc63e"


def run(args):
    subprocess.run(["convert"] + args, check=True)


def bmp(path):
    # 24-bit BMP, no alpha: what LoadBitmap and static controls show as is.
    return ["-alpha", "off", "-type", "TrueColor", "BMP3:" + path]


def image(name, w, h, layers, background=None):
    """layers: ImageMagick drawing arguments applied in order over the background."""
    path = os.path.join(OUT, name + ".bmp")
    bg = background if background is not None else ["-size", f"{w}x{h}", f"gradient:{BODY_TOP}-{BODY_BOTTOM}"]
    run(bg + layers + bmp(path))
    return path


def text(x, y, s, size, color=TEXT, font=SANS_BOLD):
    return ["-font", font, "-pointsize", str(size), "-fill", color, "-stroke", "none",
            "-annotate", f"+{x}+{y}", s]


def centered_text(w, y, s, size, color=TEXT, font=SANS_BOLD, dx=0):
    """Text centred horizontally in a canvas of width w; y is the baseline."""
    return ["-gravity", "North", "-font", font, "-pointsize", str(size), "-fill", color,
            "-stroke", "none", "-annotate", f"+{dx}+{y - size}", s, "-gravity", "NorthWest"]


def draw(primitive, fill="none", stroke="none", width=1):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width), "-draw", primitive]


def inset(x0, y0, x1, y1, fill=INSET, radius=4):
    """A recessed field: dark fill, dark rim, light lower edge."""
    return (draw(f"roundrectangle {x0},{y0+1} {x1},{y1+1} {radius},{radius}", fill=INSET_LIGHT) +
            draw(f"roundrectangle {x0},{y0} {x1},{y1} {radius},{radius}", fill=fill,
                 stroke=INSET_EDGE))


# ---------------------------------------------------------------------------------------------
# Buttons


def under(x, y, w, h):
    """The part of BASE a control covers: every control is drawn on it, so its corners blend."""
    return [os.path.join(OUT, "base.bmp"), "-crop", f"{w}x{h}+{x}+{y}", "+repage"]


def pill(name, x, y, w, h, label, icon, on):
    top, bottom = (ACCENT_TOP, ACCENT_BOTTOM) if on else (BUTTON_TOP, BUTTON_BOTTOM)
    with tempfile.TemporaryDirectory() as tmp:
        face = os.path.join(tmp, "face.png")
        run(["-size", f"{w}x{h}", f"gradient:{top}-{bottom}", face])
        layers = under(x, y, w, h) + [
                  "(", face, "(", "-size", f"{w}x{h}", "xc:black", "-fill", "white",
                  "-draw", f"roundrectangle 0,0 {w-1},{h-1} 6,6", ")",
                  "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
                  "-compose", "Over", "-composite"]
        layers += draw(f"roundrectangle 0,0 {w-1},{h-1} 6,6", stroke=EDGE)
        layers += draw(f"line 6,1 {w-7},1", stroke="#ffffff" if on else "#7c879b")
        layers += icon(4, h // 2, "white" if on else TEXT)
        layers += text(19, h // 2 + 4, label, 10, "white" if on else TEXT, COND_BOLD)
        if on:
            layers += draw(f"roundrectangle 1,1 {w-2},{h-2} 5,5", stroke="#a8e4ff")
        run(layers + bmp(os.path.join(OUT, name + ".bmp")))


def gear_icon(x, cy, color):
    cx = x + 6
    spokes = []
    for dx, dy in ((0, -6), (0, 6), (-6, 0), (6, 0), (-4, -4), (4, 4), (-4, 4), (4, -4)):
        spokes += draw(f"line {cx},{cy} {cx+dx},{cy+dy}", stroke=color, width=2.6)
    return (spokes + draw(f"circle {cx},{cy} {cx+4},{cy}", fill=color) +
            draw(f"circle {cx},{cy} {cx+1.6},{cy}", fill=BUTTON_BOTTOM))


def window_icon(x, cy, color):
    return (draw(f"rectangle {x+1},{cy-6} {x+12},{cy+5}", stroke=color, width=1.4) +
            draw(f"rectangle {x+1},{cy-6} {x+12},{cy-3}", fill=color) +
            draw(f"polygon {x+7},{cy} {x+7},{cy+8} {x+9},{cy+6} {x+11},{cy+9} {x+12},{cy+8} "
                 f"{x+10},{cy+5} {x+13},{cy+5}", fill="white", stroke="#20242c"))


def round_button(name, x, y, w, h, label, glyph, on, ring=None):
    """A round button with a glyph and a small label under it."""
    d = 32
    cx, cy = w // 2, 17
    r = d // 2
    face_top, face_bottom = ("#6a768c", "#3f4757") if not on else ("#7fd3f5", "#2389c0")
    layers = under(x, y, w, h)
    # Soft shadow, rim, face.
    layers += draw(f"circle {cx},{cy+1} {cx+r+1},{cy+1}", fill="#15181e")
    layers += draw(f"circle {cx},{cy} {cx+r},{cy}", fill=face_bottom, stroke=EDGE)
    layers += draw(f"circle {cx},{cy-1} {cx+r-3},{cy-1}", fill=face_top)
    layers += draw(f"circle {cx},{cy+1} {cx+r-4},{cy+1}", fill=face_bottom)
    if ring:
        layers += draw(f"circle {cx},{cy} {cx+r-1},{cy}", stroke=ring, width=2)
    layers += glyph(cx, cy, on)
    layers += centered_text(w, h - 2, label, 10, "white" if on else TEXT, COND_BOLD)
    run(layers + bmp(os.path.join(OUT, name + ".bmp")))


def record_glyph(cx, cy, on):
    color = RED_HOT if on else RED
    glow = draw(f"circle {cx},{cy} {cx+9},{cy}", fill="#ff8a80") if on else []
    return glow + draw(f"circle {cx},{cy} {cx+7},{cy}", fill=color, stroke="#7a1010")


def stop_glyph(cx, cy, on):
    color = RED_HOT if on else "#f2f4f7"
    return draw(f"roundrectangle {cx-6},{cy-6} {cx+6},{cy+6} 2,2", fill=color,
                stroke="#7a1010" if on else "#20242c")


def play_glyph(cx, cy, on):
    color = "white" if on else "#f2f4f7"
    return draw(f"polygon {cx-4},{cy-8} {cx-4},{cy+8} {cx+8},{cy}", fill=color, stroke="#20242c")


def pause_glyph(cx, cy, on):
    return (draw(f"rectangle {cx-6},{cy-7} {cx-2},{cy+7}", fill="#f2f4f7", stroke="#20242c") +
            draw(f"rectangle {cx+2},{cy-7} {cx+6},{cy+7}", fill="#f2f4f7", stroke="#20242c"))


def view_button(name, on):
    w, h = 35, 46
    top, bottom = (ACCENT_TOP, ACCENT_BOTTOM) if on else ("#6a768c", "#3f4757")
    layers = under(148, 111, w, h)
    layers += draw("roundrectangle 1,3 33,32 6,6", fill="#15181e")
    layers += draw("roundrectangle 1,2 33,31 6,6", fill=bottom, stroke=EDGE)
    layers += draw("roundrectangle 3,3 31,17 5,5", fill=top)
    # A film-strip folder: the recordings.
    layers += draw("polygon 8,11 14,11 16,13 26,13 26,25 8,25", fill="#f4d27a", stroke="#7a5a14")
    layers += draw("rectangle 11,16 23,22", fill="#20242c")
    layers += draw("polygon 15,17 15,21 19,19", fill="#f4d27a")
    layers += centered_text(w, h - 2, "View", 10, "white" if on else TEXT, COND_BOLD)
    run(layers + bmp(os.path.join(OUT, name + ".bmp")))


def small_square(name, x, y, size, glyph, on_color):
    face_top, face_bottom = (on_color[0], on_color[1]) if on_color else ("#5b6578", "#3a4150")
    layers = under(x, y, size, size)
    layers += draw(f"roundrectangle 0,0 {size-1},{size-1} 4,4", fill=face_bottom, stroke=EDGE)
    layers += draw(f"roundrectangle 2,1 {size-3},{size//2} 3,3", fill=face_top)
    layers += glyph
    run(layers + bmp(os.path.join(OUT, name + ".bmp")))


def help_button(name, on):
    s = 15
    layers = under(312, 142, s, s)
    fill = ACCENT_BOTTOM if on else "#4a5366"
    layers += draw("circle 7,7 7,0", fill=fill, stroke="#a8e4ff" if on else EDGE)
    layers += ["-gravity", "Center", "-font", SANS_BOLD, "-pointsize", "11", "-fill", "white",
               "-annotate", "+0+0", "?", "-gravity", "NorthWest"]
    run(layers + bmp(os.path.join(OUT, name + ".bmp")))


def label_strip(name, label, on):
    """The Show Markers / Home label: 105 x 17, sits on the region field."""
    w, h = 105, 17
    layers = under(20, 80, w, h)
    fill = "#1f6f9c" if on else "#2c3442"
    layers += draw(f"roundrectangle 0,0 {w-1},{h-1} 8,8", fill=fill,
                   stroke="#5cc6f2" if on else "#4d5668")
    # Corner brackets: the markers.
    layers += draw("polyline 6,9 6,4 11,4", stroke="#4aa3ff", width=2)
    layers += draw("polyline 13,12 18,12 18,7", stroke="#ff5a4f", width=2)
    layers += text(25, 12, label, 10, "white", COND_BOLD)
    run(layers + bmp(os.path.join(OUT, name + ".bmp")))


# ---------------------------------------------------------------------------------------------
# The panel background, 333 x 163


def base():
    w, h = 333, 163
    L = ["-size", f"{w}x{h}", f"gradient:{BODY_TOP}-{BODY_BOTTOM}"]
    # Body rim and top highlight.
    L += draw(f"rectangle 0,0 {w-1},{h-1}", stroke=EDGE)
    L += draw(f"line 1,1 {w-2},1", stroke="#68738a")
    # Title: a record dot and the name.
    L += draw("circle 15,17 21,17", fill=RED, stroke="#7a1010")
    L += draw("circle 14,15 16,15", fill="#ff9a94")
    L += text(27, 24, "Tavlo", 18, TEXT, SANS_BOLD)
    # Status display (the edit control covers 123,9 - 278,24).
    L += inset(118, 5, 281, 28, fill=LCD, radius=4)
    # Region field: the markers rest here (22,54) and (55,54); label at 20,80.
    L += inset(10, 37, 180, 105, fill=INSET, radius=6)
    L += text(16, 50, "CAPTURE REGION", 8, TEXT_DIM, COND_BOLD)
    L += draw("roundrectangle 20,52 70,70 2,2", stroke="#3a4352")
    L += text(78, 64, "Drag the markers", 9, TEXT_DIM, COND)
    L += text(78, 75, "onto the screen", 9, TEXT_DIM, COND)
    # Meter bay: the panel draws two 13 x 69 meters at (193,38) and (207,38).
    L += inset(187, 26, 226, 112, fill=INSET, radius=5)
    for x in (193, 207):
        L += draw(f"rectangle {x},38 {x+12},106", fill="white", stroke="black")
        L += draw(f"rectangle {x+2},100 {x+10},106", fill=GREEN)
        L += draw(f"line {x+2},101 {x+10},101", stroke="black")
    L += text(196, 36, "L", 8, TEXT_DIM, COND_BOLD)
    L += text(210, 36, "R", 8, TEXT_DIM, COND_BOLD)
    # Volume tray: the slider covers 232,121 - 326,130.
    L += inset(229, 107, 329, 134, fill=TRAY, radius=5)
    L += draw("polygon 235,113 238,113 242,110 242,119 238,116 235,116", fill=TEXT_DIM)
    L += draw("arc 240,110 248,119 -60,60", stroke=TEXT_DIM, width=1.2)
    L += text(251, 118, "Volume", 9, TEXT_DIM, COND_BOLD)
    # Stop area (60..80, 140..165): a small stop key between Record and Play.
    L += draw("roundrectangle 58,139 75,156 4,4", fill="#15181e")
    L += draw("roundrectangle 58,138 75,155 4,4", fill="#3f4757", stroke=EDGE)
    L += draw("rectangle 63,143 70,150", fill="#f2f4f7")
    # Footer.
    L += text(205, 152, "Screen Recorder", 9, TEXT_DIM, COND)
    return image("base", w, h, L, background=[])


def splash():
    w, h = 425, 159
    L = ["-size", f"{w}x{h}", "gradient:#485166-#1d2129"]
    L += draw(f"rectangle 0,0 {w-1},{h-1}", stroke=EDGE)
    L += draw(f"line 1,1 {w-2},1", stroke="#6d788f")
    L += draw("circle 62,68 86,68", fill="#7a1010")
    L += draw("circle 62,67 84,67", fill=RED)
    L += draw("circle 56,60 63,60", fill="#ff9a94")
    L += text(104, 88, "Tavlo", 52, TEXT, SANS_BOLD)
    L += text(107, 112, "Screen Recorder", 16, "#b9c3d3", SANS)
    L += draw(f"line 24,128 {w-24},128", stroke="#3b4352")
    L += text(24, 146, "Version 2.0", 10, TEXT_DIM, COND)
    L += text(w - 84, 146, "Starting...", 10, TEXT_DIM, COND)
    return image("splash", w, h, L, background=[])


def markers():
    s = 13
    # Upper-left marker: its lower-right corner is the region's upper-left corner.
    L = ["-size", f"{s}x{s}", "xc:#1f6fe0"]
    L += draw("rectangle 0,0 11,11", stroke="#0b2f66")
    L += draw("polygon 11,4 11,11 4,11", fill="white")
    image("marker_blue", s, s, L, background=[])
    # Lower-right marker: its upper-left corner is the region's lower-right corner.
    L = ["-size", f"{s}x{s}", "xc:#e0262b"]
    L += draw("rectangle 0,0 11,11", stroke="#66090b")
    L += draw("polygon 0,0 7,0 0,7", fill="white")
    image("marker_red", s, s, L, background=[])
    L = ["-size", f"{s}x{s}", "xc:#d7dbe2"]
    L += draw("rectangle 0,0 11,11", stroke="#7d8594")
    image("blank", s, s, L, background=[])


def picker():
    """The window picker (bitmap 245): a small cross-hair, its centre on the pointer."""
    s = 12
    L = ["-size", f"{s}x{s}", "xc:#d7dbe2"]
    L += draw("circle 5.5,5.5 5.5,1", fill="#1f6fe0", stroke="#0b2f66")
    L += draw("line 5.5,0 5.5,11", stroke="white")
    L += draw("line 0,5.5 11,5.5", stroke="white")
    image("picker", s, s, L, background=[])


def player_bar():
    """The player's control bar: black, a faint top edge; stretched by clipping to any width."""
    w, h = 1920, 60
    L = ["-size", f"{w}x{h}", "gradient:#15181e-#000000"]
    L += draw(f"line 0,0 {w-1},0", stroke="#3b4352")
    image("barblack", w, h, L, background=[])


def player_button(name, glyph):
    """The play/pause button at the bar's lower left corner (32 x 31)."""
    w, h = 32, 31
    L = ["-size", f"{w}x{h}", "xc:#000000"]
    L += draw("circle 15,15 15,2", fill="#262b35", stroke="#4d5668")
    L += glyph
    image(name, w, h, L, background=[])


def icon():
    pngs = []
    with tempfile.TemporaryDirectory() as tmp:
        for size in (16, 32, 48):
            p = os.path.join(tmp, f"i{size}.png")
            r = max(2, size // 6)
            c = size / 2 - 0.5
            dot = size * 0.3
            run(["-size", f"{size}x{size}", "xc:none",
                 "-fill", "#2f3541", "-stroke", "#101318",
                 "-draw", f"roundrectangle 0,0 {size-1},{size-1} {r},{r}",
                 "-fill", RED, "-stroke", "#7a1010",
                 "-draw", f"circle {c},{c} {c+dot},{c}", p])
            pngs.append(p)
        run(pngs + [os.path.join(OUT, "tavlo.ico")])


def main():
    os.makedirs(OUT, exist_ok=True)
    base()
    splash()
    markers()
    picker()
    icon()
    player_bar()
    player_button("playplay", draw("polygon 12,9 12,22 22,15", fill=GREEN))
    player_button("playstop", draw("rectangle 10,9 13,21", fill=TEXT) + draw("rectangle 18,9 21,21", fill=TEXT))
    label_strip("show_markers", "Show Markers", False)
    label_strip("home", "Markers Home", True)
    pill("settings", 235, 41, 82, 25, "Settings", gear_icon, False)
    pill("settings_on", 235, 41, 82, 25, "Settings", gear_icon, True)
    pill("get_window", 235, 78, 79, 25, "Get Window", window_icon, False)
    pill("get_window_on", 235, 78, 79, 25, "Get Window", window_icon, True)
    round_button("record", 8, 111, 45, 47, "Record", record_glyph, False)
    round_button("record_on", 8, 111, 45, 47, "Record", record_glyph, True)
    round_button("stop", 8, 111, 45, 47, "Stop", stop_glyph, False, ring=RED)
    round_button("stop_on", 8, 111, 45, 47, "Stop", stop_glyph, True, ring=RED_HOT)
    round_button("play1", 78, 111, 45, 48, "Play", play_glyph, False)
    round_button("play1_on", 78, 111, 45, 48, "Play", play_glyph, True)
    round_button("pause", 78, 111, 45, 48, "Pause", pause_glyph, False)
    round_button("restart", 78, 111, 45, 48, "Resume", play_glyph, False, ring=GREEN)
    view_button("view", False)
    view_button("view_on", True)
    help_button("help", False)
    help_button("help_on", True)
    minus = draw("line 5,10 14,10", stroke="white", width=2)
    cross = draw("line 6,6 13,13", stroke="white", width=2) + draw("line 13,6 6,13", stroke="white", width=2)
    small_square("minimize", 285, 7, 20, minus, None)
    small_square("minimize_on", 285, 7, 20, minus, (ACCENT_TOP, ACCENT_BOTTOM))
    small_square("exit", 307, 7, 20, cross, None)
    small_square("exit_on", 307, 7, 20, cross, ("#ff7a70", "#c62828"))


def preview(path, on=False):
    """The panel as the program puts it together, for a look before building."""
    sfx = "_on" if on else ""
    parts = [("show_markers" if not on else "home", 20, 80), ("settings" + sfx, 235, 41),
             ("get_window" + sfx, 235, 78), ("help" + sfx, 312, 142),
             ("record" + sfx, 8, 111), ("play1" + sfx, 78, 111), ("view" + sfx, 148, 111),
             ("minimize" + sfx, 285, 7), ("exit" + sfx, 307, 7),
             ("marker_blue", 22, 54), ("marker_red", 55, 54)]
    args = [os.path.join(OUT, "base.bmp")]
    for name, x, y in parts:
        args += [os.path.join(OUT, name + ".bmp"), "-geometry", f"+{x}+{y}", "-composite"]
    run(args + [path])


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview(sys.argv[2])
        preview(sys.argv[2].replace(".png", "_on.png"), on=True)
    else:
        sys.exit(main())
