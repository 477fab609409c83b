#!/usr/bin/env python3
"""Writes the button pictures (NN.svg, one per picture position) and the
program icon. Run it after changing a drawing; the SVG files are committed."""
import os

INK = "#22313f"
PAPER = "#ffffff"
BLUE = "#2f6fbf"
LBLUE = "#cfe0f5"
AMBER = "#e8a317"
RED = "#c0392b"
GREEN = "#2e8b57"
GREY = "#8a96a3"
W, H = 34, 32

def svg(body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W} {H}" width="{W}" height="{H}">'
            f'<g fill="none" stroke="{INK}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">'
            f'{body}</g></svg>\n')

def page(x=7, y=3, w=18, h=25, fill=PAPER, fold=True):
    f = 6
    if fold:
        return (f'<path d="M{x} {y}h{w-f}l{f} {f}v{h-f}h-{w}z" fill="{fill}"/>'
                f'<path d="M{x+w-f} {y}v{f}h{f}"/>')
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}"/>'

def lines(x, y, w, n, step=4.5, color=GREY):
    return "".join(f'<path d="M{x} {y+i*step}h{w}" stroke="{color}"/>' for i in range(n))

def envelope(x=4, y=8, w=26, h=17, fill=PAPER):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1.5" fill="{fill}"/>'
            f'<path d="M{x} {y}l{w/2} {h*0.6}l{w/2} -{h*0.6}"/>')

def arrow(x1, y1, x2, y2, color=BLUE, head=4.5):
    import math
    a = math.atan2(y2 - y1, x2 - x1)
    hx1 = x2 - head * math.cos(a - 0.6); hy1 = y2 - head * math.sin(a - 0.6)
    hx2 = x2 - head * math.cos(a + 0.6); hy2 = y2 - head * math.sin(a + 0.6)
    return (f'<path d="M{x1} {y1}L{x2} {y2}" stroke="{color}" stroke-width="2.8"/>'
            f'<path d="M{hx1:.1f} {hy1:.1f}L{x2} {y2}L{hx2:.1f} {hy2:.1f}" stroke="{color}" stroke-width="2.8"/>')

def chevrons(direction, double, color=BLUE, y=16):
    d = 1 if direction == "right" else -1
    out = ""
    xs = [13, 21] if double else [17]
    for cx in xs:
        out += f'<path d="M{cx-4*d} {y-7}L{cx+4*d} {y}L{cx-4*d} {y+7}" stroke="{color}" stroke-width="3.2"/>'
    return out

def window(x, y, w, h, fill=PAPER, bar=LBLUE):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}"/>'
            f'<path d="M{x} {y+5}h{w}"/><rect x="{x}" y="{y}" width="{w}" height="5" fill="{bar}"/>')

def text(x, y, s, size=13, color=INK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" '
            f'font-weight="{weight}" fill="{color}" stroke="none" text-anchor="middle">{s}</text>')

def magnifier(cx=14, cy=13, r=7):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{LBLUE}"/>'
            f'<path d="M{cx+r*0.7:.1f} {cy+r*0.7:.1f}l7 7" stroke-width="3.6"/>')

def gear(cx, cy, r, fill=AMBER):
    import math
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        rr = r if i % 2 == 0 else r * 0.72
        pts.append(f"{cx + rr*math.cos(a):.1f} {cy + rr*math.sin(a):.1f}")
    return (f'<path d="M{" L".join(pts)}z" fill="{fill}"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{r*0.3:.1f}" fill="{PAPER}"/>')

def sort_badge(label):
    return (text(12, 21, label, size=12) +
            f'<path d="M27 6v18" stroke="{BLUE}" stroke-width="2.6"/>'
            f'<path d="M23 20l4 5l4 -5" stroke="{BLUE}" stroke-width="2.6"/>')

def printer(extra=""):
    return (f'<rect x="9" y="4" width="16" height="9" fill="{PAPER}"/>'
            f'<rect x="4" y="12" width="26" height="11" rx="2" fill="{LBLUE}"/>'
            f'<rect x="9" y="19" width="16" height="9" fill="{PAPER}"/>'
            + lines(12, 23, 10, 2, 3) + f'<circle cx="26" cy="16" r="1" fill="{GREEN}" stroke="none"/>' + extra)

def palette(x=6, y=6, n=3, cell=6, color=LBLUE):
    out = f'<rect x="{x-2}" y="{y-5}" width="{n*cell+4}" height="{n*cell+7}" fill="{PAPER}"/>'
    out += f'<rect x="{x-2}" y="{y-5}" width="{n*cell+4}" height="3" fill="{BLUE}" stroke="none"/>'
    for r in range(n):
        for c in range(n):
            out += f'<rect x="{x+c*cell}" y="{y+r*cell}" width="{cell-1.5}" height="{cell-1.5}" fill="{color}" stroke-width="1.2"/>'
    return out

def pencil(x, y):
    return (f'<g transform="translate({x} {y}) rotate(45)">'
            f'<rect x="-2.5" y="-11" width="5" height="15" fill="{AMBER}"/>'
            f'<path d="M-2.5 4L0 8L2.5 4" fill="{INK}"/></g>')

P = {}
P[0] = page() + f'<path d="M27 2v8M23 6h8" stroke="{AMBER}" stroke-width="2.8"/>'
P[1] = (f'<path d="M3 8h9l3 3h14v16H3z" fill="{AMBER}"/>'
        f'<path d="M3 27l5 -11h24l-5 11z" fill="#f6d27a"/>')
P[2] = window(4, 4, 26, 24) + f'<path d="M12 13l10 10M22 13l-10 10" stroke="{RED}" stroke-width="3"/>'
P[3] = page(3, 3, 18, 25) + lines(6, 14, 10, 3) + arrow(17, 18, 31, 18)
P[4] = (f'<circle cx="9" cy="24" r="4" fill="{LBLUE}"/><circle cx="25" cy="24" r="4" fill="{LBLUE}"/>'
        f'<path d="M11.5 21L24 3M22.5 21L10 3" stroke-width="2.6"/>')
P[5] = page(4, 3, 16, 20) + page(13, 9, 16, 20, fill=LBLUE)
P[6] = (f'<rect x="5" y="5" width="22" height="25" rx="2" fill="{AMBER}"/>'
        f'<rect x="11" y="2" width="10" height="6" rx="1.5" fill="{GREY}"/>'
        + page(11, 11, 17, 18) + lines(14, 20, 9, 2, 4))
P[7] = printer()
P[8] = f'<path d="M4 26h26" stroke="{GREY}" stroke-width="3"/>' + chevrons("left", True)
P[9] = envelope(11, 9, 20, 14) + arrow(12, 24, 2, 24, head=4)
P[10] = page(4, 5, 18, 24) + lines(7, 15, 10, 3) + arrow(27, 26, 27, 4)
P[11] = page(4, 3, 18, 24) + lines(7, 13, 10, 3) + arrow(27, 4, 27, 27)
P[12] = envelope(3, 9, 20, 14) + arrow(22, 24, 32, 24, head=4)
P[13] = f'<path d="M4 26h26" stroke="{GREY}" stroke-width="3"/>' + chevrons("right", True)
P[14] = envelope(8, 12, 23, 16) + f'<path d="M14 5H7a4 4 0 0 0 0 8h3" stroke="{BLUE}" stroke-width="2.6"/><path d="M11 1l-4 4l4 4" stroke="{BLUE}" stroke-width="2.6"/>'
P[15] = page(4, 3, 18, 25) + lines(7, 12, 10, 3) + pencil(25, 18)
P[16] = "".join(f'<rect x="4" y="{4+i*8}" width="6" height="5" fill="{AMBER}" stroke-width="1.6"/><path d="M14 {6.5+i*8}h16"/>' for i in range(3))
P[17] = "".join(f'<rect x="3" y="{4+i*8}" width="8" height="6" fill="{PAPER}" stroke-width="1.5"/><path d="M3 {4+i*8}l4 3l4 -3" stroke-width="1.2"/><path d="M15 {7+i*8}h15"/>' for i in range(3))
P[18] = (f'<path d="M3 22c4 -10 6 -10 6 -2s3 4 6 -4s4 0 6 4" stroke="{BLUE}" stroke-width="2.4"/>'
         f'<path d="M3 28h28" stroke="{GREY}"/>' + pencil(27, 12))
P[19] = text(13, 15, "ABC", size=10) + f'<path d="M8 21l6 6l12 -12" stroke="{GREEN}" stroke-width="3.4"/>'
P[20] = (f'<path d="M4 10l8 -6h18v16H12z" fill="{AMBER}" transform="rotate(0)"/>'
         f'<circle cx="10" cy="9" r="1.8" fill="{PAPER}"/>' + lines(16, 10, 10, 2, 5, INK))
P[21] = (f'<rect x="3" y="4" width="28" height="20" rx="2" fill="#1b1b1b"/>'
         f'<rect x="7" y="8" width="5" height="4" fill="{RED}" stroke="none"/>'
         f'<rect x="13" y="8" width="5" height="4" fill="{GREEN}" stroke="none"/>'
         f'<rect x="19" y="8" width="5" height="4" fill="{AMBER}" stroke="none"/>'
         f'<rect x="7" y="14" width="17" height="3" fill="{BLUE}" stroke="none"/>'
         f'<path d="M12 28h10M17 24v4"/>')
P[22] = (f'<path d="M4 5h11v23H4zM15 5h11v23H15z" fill="{LBLUE}"/>' + text(15, 23, "?", size=17, color=BLUE))
P[23] = (f'<rect x="3" y="6" width="18" height="23" rx="2" fill="{AMBER}"/>'
         f'<rect x="8" y="3" width="8" height="5" rx="1" fill="{GREY}"/>' + page(15, 11, 15, 19) + lines(18, 19, 8, 2, 4))
P[24] = envelope(2, 4, 22, 15, fill=LBLUE) + envelope(10, 13, 22, 15) + text(21, 27, "cc", size=7, color=RED)
P[25] = window(3, 3, 19, 15) + window(10, 11, 20, 17) + f'<path d="M20 20v6M17 23h6" stroke="{GREEN}" stroke-width="2.6"/>'
P[26] = page(3, 3, 18, 25) + lines(6, 10, 11, 3) + magnifier(22, 18, 5.5)
P[27] = (f'<path d="M4 20v8h26v-8" stroke-width="2.4"/><rect x="10" y="3" width="14" height="14" rx="1" fill="{LBLUE}"/>'
         + text(17, 14, "?", size=11, color=BLUE) + arrow(17, 17, 17, 26, color=GREEN, head=3.5))
P[28] = (f'<rect x="4" y="14" width="26" height="14" rx="2" fill="{LBLUE}"/>'
         f'<path d="M4 21h8l2 3h6l2 -3h8"/>' + arrow(17, 2, 17, 18, color=GREEN))
P[29] = "".join(f'<rect x="{4+c*14}" y="{4+r*13}" width="12" height="11" fill="{PAPER}"/><rect x="{4+c*14}" y="{4+r*13}" width="12" height="3" fill="{LBLUE}"/>' for r in range(2) for c in range(2))
P[30] = f'<rect x="7" y="6" width="20" height="20" rx="3" stroke="{GREY}" stroke-dasharray="3 3"/><circle cx="17" cy="16" r="2" fill="{GREY}" stroke="none"/>'
P[31] = window(3, 3, 18, 14) + window(8, 9, 18, 14) + window(13, 15, 18, 14)
P[32] = (f'<circle cx="17" cy="10" r="6" fill="{AMBER}"/>'
         f'<path d="M5 29c0 -8 6 -11 12 -11s12 3 12 11z" fill="{BLUE}"/>')
P[33] = envelope(2, 3, 20, 13, fill=LBLUE) + envelope(6, 9, 20, 13) + arrow(20, 26, 32, 26, color=GREEN, head=4)
P[34] = text(15, 25, "A", size=24, color=BLUE) + text(27, 27, "a", size=11)
P[35] = window(3, 6, 24, 22) + (f'<circle cx="25" cy="7" r="4" fill="{RED}"/><path d="M25 11v8" stroke-width="2.4"/>')
P[36] = sort_badge("To")
P[37] = sort_badge("Fr")
P[38] = sort_badge("Sb")
P[39] = sort_badge("#")
P[40] = (f'<path d="M5 3h13v26H5z" fill="{AMBER}"/><circle cx="15" cy="16" r="1.3" fill="{INK}"/>'
         + arrow(18, 16, 31, 16, color=RED))
P[41] = magnifier(14, 13, 9)
P[42] = f'<path d="M10 12h11a7 7 0 0 1 0 14h-9" stroke="{BLUE}" stroke-width="3"/><path d="M14 6l-6 6l6 6" stroke="{BLUE}" stroke-width="3"/>'
P[43] = (f'<path d="M7 9h20l-2 20H9z" fill="{LBLUE}"/><path d="M4 9h26M13 5h8v4"/>'
         f'<path d="M13 14v10M17 14v10M21 14v10" stroke-width="1.6"/>')
P[44] = palette(9, 10, 3, 6)
P[45] = (f'<rect x="2" y="10" width="30" height="12" rx="1.5" fill="{PAPER}"/>'
         + "".join(f'<rect x="{5+i*7}" y="13" width="5" height="6" fill="{LBLUE}" stroke-width="1.2"/>' for i in range(4)))
P[46] = window(3, 3, 28, 26, bar=LBLUE) + "".join(f'<rect x="{6+i*8}" y="21" width="6" height="5" fill="{AMBER}" stroke-width="1.3"/>' for i in range(3))
P[47] = text(8, 14, "A", size=12) + text(26, 28, "B", size=12, color=BLUE) + arrow(11, 12, 22, 22, color=GREEN, head=4)
P[48] = (f'<path d="M6 22l12 -14l9 8l-10 12H10z" fill="#f2b8c6"/><path d="M12 16l9 8"/>'
         f'<path d="M5 29h24" stroke="{GREY}"/>')
P[49] = f'<circle cx="17" cy="16" r="13" fill="{LBLUE}"/>' + text(17, 23, "i", size=19, color=BLUE)
P[50] = printer() + gear(26, 24, 7)
P[51] = (f'<path d="M4 4h22l4 4v22H4z" fill="{BLUE}"/><rect x="9" y="4" width="14" height="9" fill="{PAPER}"/>'
         f'<rect x="8" y="18" width="18" height="12" fill="{LBLUE}"/><path d="M19 6v5" stroke-width="2.4"/>')
P[52] = f'<rect x="4" y="4" width="26" height="24" stroke="{BLUE}" stroke-dasharray="3.5 2.5"/>' + lines(9, 11, 16, 3, 5, INK)
P[53] = (f'<path d="M22 4a7 7 0 0 0 -7 9L5 23a3 3 0 0 0 4 4l10 -10a7 7 0 0 0 9 -7l-4 4l-4 -1l-1 -4z" fill="{LBLUE}"/>')
P[54] = gear(17, 16, 13)
P[55] = (f'<path d="M9 23v-9a8 8 0 0 1 16 0v9l3 3H6z" fill="{AMBER}"/><path d="M14 28a3 3 0 0 0 6 0"/>')
P[56] = f'<circle cx="17" cy="16" r="12" fill="{PAPER}"/><path d="M17 9v14M10 16h14" stroke="{GREEN}" stroke-width="3.4"/>'
P[57] = f'<circle cx="17" cy="16" r="12" fill="{PAPER}"/><path d="M10 16h14" stroke="{RED}" stroke-width="3.4"/>'
P[58] = (f'<rect x="2" y="5" width="26" height="10" rx="1.5" fill="{PAPER}"/>'
         + "".join(f'<rect x="{5+i*7}" y="8" width="5" height="4" fill="{LBLUE}" stroke-width="1.2"/>' for i in range(3))
         + pencil(24, 22))
P[59] = palette(5, 8, 3, 5) + pencil(26, 20)
P[60] = (f'<circle cx="14" cy="14" r="11" fill="{PAPER}"/>' + text(14, 20, "?", size=16, color=BLUE)
         + f'<path d="M22 30v-7l4 -3l5 3v7" fill="{AMBER}"/>')
P[61] = envelope(2, 5, 24, 17) + gear(25, 23, 8)

APP_ICON = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">'
            f'<rect x="2" y="2" width="60" height="60" rx="12" fill="{BLUE}"/>'
            f'<g fill="none" stroke="{INK}" stroke-width="3" stroke-linejoin="round">'
            f'<rect x="10" y="18" width="44" height="30" rx="3" fill="{PAPER}"/>'
            f'<path d="M10 18l22 17l22 -17"/></g>'
            f'<path d="M44 8l10 0l0 10" fill="none" stroke="{AMBER}" stroke-width="5" stroke-linecap="round"/>'
            f'<path d="M54 8l-12 12" stroke="{AMBER}" stroke-width="5" stroke-linecap="round"/></svg>\n')

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    assert sorted(P) == list(range(62)), "one drawing per picture position"
    for pos, body in P.items():
        with open(os.path.join(here, f"{pos:02d}.svg"), "w") as f:
            f.write(svg(body))
    with open(os.path.join(here, "..", "tarvelo.svg"), "w") as f:
        f.write(APP_ICON)
