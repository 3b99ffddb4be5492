"""The sixteen sticker drawings as SVG. Each is drawn in its own design box and fitted, centred,
into its fixed pixel size with a margin for the white sticker edge and a soft shadow."""

SIZES = {  # name: (width, height) in pixels, in the order the design engine lists them
    "cat-orange": (296, 560),
    "cat-white": (560, 465),
    "cat-black": (560, 424),
    "kitten-grey": (560, 382),
    "shiba": (336, 560),
    "puppy": (419, 560),
    "rabbit": (410, 560),
    "car": (640, 316),
    "van": (640, 431),
    "sneaker": (640, 424),
    "camera": (560, 471),
    "latte": (560, 475),
    "astronaut": (448, 560),
    "monstera": (460, 560),
    "hanok": (560, 403),
    "lighthouse": (331, 560),
}

MARGIN = 16  # pixels kept free around the drawing for its edge and shadow

CUT_OUT = (
    '<filter id="cut" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">'
    '<feMorphology in="SourceAlpha" operator="dilate" radius="{edge}" result="edge"/>'
    '<feGaussianBlur in="edge" stdDeviation="{blur}" result="soft"/>'
    '<feOffset in="soft" dy="{drop}" result="drop"/>'
    '<feFlood flood-color="#000000" flood-opacity=".28"/>'
    '<feComposite in2="drop" operator="in" result="shadow"/>'
    '<feFlood flood-color="#ffffff"/>'
    '<feComposite in2="edge" operator="in" result="white"/>'
    '<feMerge><feMergeNode in="shadow"/><feMergeNode in="white"/><feMergeNode in="SourceGraphic"/></feMerge>'
    "</filter>"
)


def gradient(gid, top, bottom, x2=0, y2=1):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="%s" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (gid, x2, y2, top, bottom))


def radial(gid, inner, outer, cx=0.4, cy=0.35):
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="0.75">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></radialGradient>'
            % (gid, cx, cy, inner, outer))


def eyes(lx, rx, y, iris, size=6, slit=False):
    out = ""
    for x in (lx, rx):
        pupil = ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#141414"/>' % (x, y, size * 0.28, size * 0.85)
                 if slit else '<circle cx="%s" cy="%s" r="%s" fill="#141414"/>' % (x, y, size * 0.62))
        out += ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>' % (x, y, size, size * 1.1, iris) + pupil +
                '<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity=".9"/>' % (x + size * 0.3, y - size * 0.4,
                                                                                 size * 0.25))
    return out


def whiskers(cx, cy, spread, colour):
    lines = ""
    for side in (-1, 1):
        for dy in (-3, 2):
            lines += '<path d="M%s %s q %s %s %s %s" stroke="%s" stroke-width="1.2" fill="none" opacity=".7"/>' % (
                cx + side * 8, cy, side * spread * 0.5, dy - 2, side * spread, dy, colour)
    return lines


# ── animals ──────────────────────────────────────────────────────────────

def sitting_cat(base, dark, belly, iris, ear="#f2a0a8"):
    """A cat sitting, seen from the front; design box 100 x 190."""
    return (100, 190, gradient("fur", base, dark) + (
        '<path d="M72 176 C104 178 104 140 90 122" stroke="%s" stroke-width="11" fill="none" stroke-linecap="round"/>'
        % dark +
        '<path d="M50 72 C20 76 10 122 13 160 C15 183 30 188 50 188 C70 188 85 183 87 160 C90 122 80 76 50 72Z" '
        'fill="url(#fur)"/>' +
        '<ellipse cx="50" cy="122" rx="15" ry="30" fill="%s"/>' % belly +
        '<rect x="33" y="136" width="13" height="50" rx="6.5" fill="%s"/>' % base +
        '<rect x="54" y="136" width="13" height="50" rx="6.5" fill="%s"/>' % base +
        '<ellipse cx="39.5" cy="184" rx="8" ry="4.5" fill="%s"/><ellipse cx="60.5" cy="184" rx="8" ry="4.5" fill="%s"/>'
        % (belly, belly) +
        '<path d="M20 44 L17 6 L45 28Z M80 44 L83 6 L55 28Z" fill="%s"/>' % base +
        '<path d="M23 36 L21 14 L38 28Z M77 36 L79 14 L62 28Z" fill="%s"/>' % ear +
        '<ellipse cx="50" cy="52" rx="35" ry="30" fill="%s"/>' % base +
        '<path d="M44 24 l2 10 M50 23 v11 M56 24 l-2 10" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
        % dark +
        '<ellipse cx="50" cy="66" rx="14" ry="9" fill="%s"/>' % belly +
        eyes(37, 63, 50, iris, 6, slit=True) +
        '<path d="M46.5 60 h7 l-3.5 4Z" fill="#e27a87"/>' +
        '<path d="M50 64 q-3 5 -7 3 M50 64 q3 5 7 3" stroke="#3a2a25" stroke-width="1.5" fill="none" '
        'stroke-linecap="round"/>' +
        whiskers(50, 64, 26, "#fff8ee")))


def lying_cat(base, dark, belly, iris, width=200, ear="#f2a0a8", whisker="#fff8ee"):
    """A cat lying as a loaf, head to the left; design box `width` x 150."""
    w = width
    return (w, 150, gradient("fur", base, dark) + (
        '<path d="M%s 138 C%s 150 %s 128 %s 104" stroke="%s" stroke-width="13" fill="none" stroke-linecap="round"/>'
        % (w * 0.45, w * 0.85, w * 1.0, w * 0.93, dark) +
        '<path d="M40 92 C44 52 %s 46 %s 62 C%s 74 %s 100 %s 126 C%s 142 %s 146 %s 146 L62 146 C42 146 36 120 40 92Z" '
        'fill="url(#fur)"/>' % (w * 0.5, w * 0.78, w * 0.92, w * 0.96, w * 0.93, w * 0.9, w * 0.8, w * 0.7) +
        '<ellipse cx="%s" cy="142" rx="16" ry="7" fill="%s"/><ellipse cx="%s" cy="142" rx="16" ry="7" fill="%s"/>'
        % (w * 0.16 + 8, belly, w * 0.16 + 40, belly) +
        '<path d="M14 46 L12 8 L40 28Z M72 40 L82 4 L92 36Z" fill="%s"/>' % base +
        '<path d="M18 38 L17 16 L33 28Z M75 34 L82 13 L87 34Z" fill="%s"/>' % ear +
        '<ellipse cx="52" cy="64" rx="44" ry="38" fill="%s"/>' % base +
        '<path d="M46 30 l2 11 M53 29 v12 M60 30 l-2 11" stroke="%s" stroke-width="3.2" stroke-linecap="round"/>'
        % dark +
        '<ellipse cx="52" cy="82" rx="18" ry="11" fill="%s"/>' % belly +
        eyes(35, 69, 62, iris, 7.5, slit=True) +
        '<path d="M48 76 h8 l-4 4.5Z" fill="#e27a87"/>' +
        '<path d="M52 80.5 q-3.5 5.5 -8 3.5 M52 80.5 q3.5 5.5 8 3.5" stroke="#3a2a25" stroke-width="1.6" '
        'fill="none" stroke-linecap="round"/>' +
        whiskers(52, 80, 32, whisker)))


def sitting_dog(base, dark, belly, pointy):
    """A dog sitting, seen from the front; design box 120 x 170. Pointed ears and a curled tail
    for a shiba, soft hanging ears otherwise."""
    ears = ('<path d="M22 52 L24 8 L52 34Z M98 52 L96 8 L68 34Z" fill="%s"/>'
            '<path d="M28 44 L29 18 L46 34Z M92 44 L91 18 L74 34Z" fill="%s"/>' % (base, belly)
            if pointy else "")
    floppy = ('<path d="M26 34 C6 36 2 78 14 92 C24 100 32 78 34 52Z M94 34 C114 36 118 78 106 92 '
              'C96 100 88 78 86 52Z" fill="%s"/>' % dark if not pointy else "")
    tail = ('<path d="M92 150 C122 150 122 116 104 116 C92 116 94 134 104 132" stroke="%s" stroke-width="12" '
            'fill="none" stroke-linecap="round"/>' % base if pointy else
            '<path d="M94 160 C116 158 118 140 112 128" stroke="%s" stroke-width="10" fill="none" '
            'stroke-linecap="round"/>' % dark)
    return (120, 170, gradient("fur", base, dark) + tail + (
        '<path d="M60 70 C28 72 18 110 20 140 C21 162 36 168 60 168 C84 168 99 162 100 140 C102 110 92 72 60 70Z" '
        'fill="url(#fur)"/>' +
        '<path d="M60 84 C44 86 40 118 46 146 L74 146 C80 118 76 86 60 84Z" fill="%s"/>' % belly +
        '<rect x="38" y="116" width="16" height="50" rx="8" fill="%s"/>' % base +
        '<rect x="66" y="116" width="16" height="50" rx="8" fill="%s"/>' % base +
        '<ellipse cx="46" cy="164" rx="10" ry="5" fill="%s"/><ellipse cx="74" cy="164" rx="10" ry="5" fill="%s"/>'
        % (belly, belly) +
        ears +
        '<ellipse cx="60" cy="52" rx="38" ry="34" fill="%s"/>' % base +
        floppy +
        '<path d="M30 62 C34 86 50 92 60 92 C70 92 86 86 90 62 C80 72 70 70 60 70 C50 70 40 72 30 62Z" fill="%s"/>'
        % belly +
        '<ellipse cx="42" cy="40" rx="6" ry="3" fill="%s"/><ellipse cx="78" cy="40" rx="6" ry="3" fill="%s"/>'
        % (belly, belly) +
        eyes(44, 76, 50, "#3b2414", 5) +
        '<ellipse cx="60" cy="68" rx="7" ry="5" fill="#1d1715"/>' +
        '<ellipse cx="58" cy="66.5" rx="2.2" ry="1.3" fill="#ffffff" opacity=".6"/>' +
        '<path d="M60 73 v5 M60 78 q-6 6 -11 2 M60 78 q6 6 11 2" stroke="#1d1715" stroke-width="2" fill="none" '
        'stroke-linecap="round"/>' +
        '<path d="M56 82 q4 9 8 0Z" fill="#ec7d8a"/>'))


def rabbit():
    """A rabbit sitting, seen from the front; design box 110 x 150."""
    base, dark, belly = "#f4f1ec", "#cfc8bf", "#ffffff"
    return (110, 150, gradient("fur", base, dark) + (
        '<circle cx="92" cy="132" r="10" fill="%s"/>' % belly +
        '<path d="M55 66 C24 68 14 104 18 128 C20 146 36 148 55 148 C74 148 90 146 92 128 C96 104 86 68 55 66Z" '
        'fill="url(#fur)"/>' +
        '<ellipse cx="55" cy="116" rx="17" ry="24" fill="%s"/>' % belly +
        '<ellipse cx="40" cy="144" rx="12" ry="5.5" fill="%s"/><ellipse cx="70" cy="144" rx="12" ry="5.5" fill="%s"/>'
        % (base, base) +
        '<ellipse cx="38" cy="24" rx="9" ry="26" transform="rotate(-10 38 24)" fill="%s"/>' % base +
        '<ellipse cx="72" cy="24" rx="9" ry="26" transform="rotate(12 72 24)" fill="%s"/>' % base +
        '<ellipse cx="38" cy="26" rx="4.5" ry="19" transform="rotate(-10 38 26)" fill="#f4b7bd"/>' +
        '<ellipse cx="72" cy="26" rx="4.5" ry="19" transform="rotate(12 72 26)" fill="#f4b7bd"/>' +
        '<ellipse cx="55" cy="64" rx="30" ry="26" fill="%s"/>' % base +
        eyes(43, 67, 60, "#2a1c1a", 4.6) +
        '<ellipse cx="38" cy="72" rx="6" ry="3.5" fill="#f6b6bd" opacity=".7"/>'
        '<ellipse cx="72" cy="72" rx="6" ry="3.5" fill="#f6b6bd" opacity=".7"/>' +
        '<path d="M52 70 h6 l-3 3Z" fill="#e38a95"/>' +
        '<path d="M55 73 q-3 4 -6 2 M55 73 q3 4 6 2" stroke="#7a5a55" stroke-width="1.3" fill="none"/>' +
        whiskers(55, 73, 20, "#b9afa5")))


# ── things ───────────────────────────────────────────────────────────────

def wheel(cx, cy, r):
    return ('<circle cx="%s" cy="%s" r="%s" fill="#1c1c20"/>' % (cx, cy, r) +
            '<circle cx="%s" cy="%s" r="%s" fill="url(#rim)"/>' % (cx, cy, r * 0.58) +
            '<circle cx="%s" cy="%s" r="%s" fill="#5a5d66"/>' % (cx, cy, r * 0.18))


def car():
    """A small hatchback seen from the side; design box 300 x 140."""
    return (300, 140, gradient("paint", "#ff6b5a", "#c8322c") + gradient("glass", "#cfe8ff", "#6d8fb3") +
            radial("rim", "#f2f3f5", "#9aa0aa", 0.5, 0.5) + (
                '<path d="M14 104 C10 80 22 68 44 64 L84 58 L114 22 C120 16 128 14 138 14 L210 14 C222 14 230 18 '
                '238 26 L266 60 C284 64 292 76 290 96 L288 110 C287 116 282 118 276 118 L24 118 C18 118 15 112 14 '
                '104Z" fill="url(#paint)"/>' +
                '<path d="M96 60 L122 28 C126 24 130 22 136 22 L170 22 L170 60Z" fill="url(#glass)"/>' +
                '<path d="M180 22 L208 22 C216 22 222 25 228 32 L252 60 L180 60Z" fill="url(#glass)"/>' +
                '<path d="M24 84 H286" stroke="#ffffff" stroke-opacity=".35" stroke-width="2"/>' +
                '<rect x="176" y="66" width="16" height="4" rx="2" fill="#7c1d1a"/>' +
                '<rect x="112" y="66" width="16" height="4" rx="2" fill="#7c1d1a"/>' +
                '<path d="M274 74 L288 78 L288 88 L272 86Z" fill="#fff4c2"/>' +
                '<path d="M14 84 L22 82 L22 94 L14 96Z" fill="#ffb3a6"/>' +
                '<path d="M12 106 H40 M262 106 H290" stroke="#2a2a2e" stroke-width="8" stroke-linecap="round"/>' +
                wheel(72, 112, 24) + wheel(230, 112, 24)))


def van():
    """A camper van seen from the side; design box 300 x 200."""
    return (300, 200, gradient("top", "#ffffff", "#e7ece9") + gradient("low", "#7fd1b9", "#3f9f86") +
            gradient("glass", "#d9efff", "#7fa5c4") + radial("rim", "#f2f3f5", "#9aa0aa", 0.5, 0.5) + (
                '<path d="M20 40 C20 22 32 12 50 12 L262 12 C276 12 284 22 286 36 L292 100 L292 108 L16 108 '
                'L18 60Z" fill="url(#top)"/>' +
                '<path d="M16 104 H292 L294 156 C294 166 288 170 280 170 L26 170 C18 170 14 164 14 156Z" '
                'fill="url(#low)"/>' +
                '<path d="M292 104 L240 150 L294 150" fill="#ffffff" opacity=".9"/>' +
                '<rect x="36" y="32" width="52" height="44" rx="8" fill="url(#glass)"/>' +
                '<rect x="100" y="32" width="52" height="44" rx="8" fill="url(#glass)"/>' +
                '<rect x="164" y="32" width="52" height="44" rx="8" fill="url(#glass)"/>' +
                '<path d="M228 32 H262 C272 32 276 38 277 46 L280 76 H228Z" fill="url(#glass)"/>' +
                '<circle cx="286" cy="124" r="7" fill="#fff4c2" stroke="#3f9f86" stroke-width="2"/>' +
                '<rect x="176" y="114" width="4" height="36" rx="2" fill="#2f7d69"/>' +
                '<rect x="186" y="96" width="18" height="5" rx="2.5" fill="#c7ccc9"/>' +
                '<path d="M12 160 H44 M268 160 H296" stroke="#2a2a2e" stroke-width="9" stroke-linecap="round"/>' +
                wheel(72, 168, 26) + wheel(236, 168, 26)))


def sneaker():
    """A sneaker seen from the side, toe to the right; design box 300 x 200."""
    return (300, 200, gradient("upper", "#ffffff", "#dfe3ea") + gradient("sole", "#f6f1e6", "#d8cfbd") + (
        '<path d="M16 152 C14 170 20 182 36 182 L262 182 C284 182 296 172 294 156 L292 146 L18 142Z" '
        'fill="url(#sole)"/>' +
        '<path d="M16 152 H294" stroke="#c9bfa9" stroke-width="3"/>' +
        '<path d="M18 146 C14 110 18 70 30 44 C36 30 52 26 64 34 C78 44 84 62 98 68 C124 78 156 78 184 88 '
        'C222 100 262 110 280 124 C290 132 294 140 292 148Z" fill="url(#upper)" stroke="#c6ccd6" '
        'stroke-width="2"/>' +
        '<path d="M228 104 C256 110 278 118 286 132 C290 140 290 146 290 148 L236 146 C230 130 226 116 228 104Z" '
        'fill="#e9edf3"/>' +
        '<path d="M40 128 C80 118 120 96 176 98 C150 110 120 128 96 140Z" fill="#3c6df0"/>' +
        '<path d="M22 60 C30 40 44 34 56 40" stroke="#3c6df0" stroke-width="10" fill="none" stroke-linecap="round"/>' +
        ''.join('<path d="M%s %s l16 -14" stroke="#30343c" stroke-width="4" stroke-linecap="round"/>' % (x, y)
                for x, y in ((92, 82), (112, 86), (132, 90), (152, 94))) +
        ''.join('<circle cx="%s" cy="%s" r="2.6" fill="#9aa2ae"/>' % (x, y)
                for x, y in ((90, 84), (110, 88), (130, 92), (150, 96), (170, 100))) +
        '<path d="M36 138 C120 140 200 140 286 142" stroke="#b9c0cc" stroke-width="1.5" stroke-dasharray="5 4" '
        'fill="none"/>'))


def camera():
    """A film camera seen from the front; design box 240 x 200."""
    return (240, 200, gradient("body", "#3a3b40", "#1c1d21") + gradient("plate", "#f1f2f4", "#b9bcc3") +
            radial("lens", "#5b6c8a", "#0c0e14", 0.38, 0.32) + (
                '<rect x="36" y="18" width="56" height="26" rx="6" fill="url(#plate)"/>' +
                '<rect x="168" y="22" width="30" height="22" rx="5" fill="url(#plate)"/>' +
                '<rect x="178" y="12" width="14" height="12" rx="3" fill="#cf3b30"/>' +
                '<path d="M92 40 L104 20 H136 L148 40Z" fill="url(#plate)"/>' +
                '<rect x="8" y="40" width="224" height="146" rx="20" fill="url(#plate)"/>' +
                '<rect x="8" y="64" width="224" height="100" fill="url(#body)"/>' +
                ''.join('<path d="M%s 64 v100" stroke="#ffffff" stroke-opacity=".05" stroke-width="3"/>' % x
                        for x in range(16, 232, 8)) +
                '<rect x="24" y="50" width="34" height="9" rx="3" fill="#2a2b30"/>' +
                '<rect x="188" y="50" width="28" height="9" rx="2" fill="#e8f2ff" stroke="#9aa0aa"/>' +
                '<circle cx="120" cy="112" r="64" fill="url(#plate)"/>' +
                '<circle cx="120" cy="112" r="56" fill="#18191d"/>' +
                '<circle cx="120" cy="112" r="46" fill="#2b2d33" stroke="#4a4d55" stroke-width="3"/>' +
                '<circle cx="120" cy="112" r="34" fill="url(#lens)"/>' +
                '<circle cx="120" cy="112" r="14" fill="#07080c"/>' +
                '<ellipse cx="106" cy="98" rx="9" ry="6" fill="#ffffff" opacity=".45" '
                'transform="rotate(-30 106 98)"/>' +
                '<circle cx="134" cy="126" r="3" fill="#ffffff" opacity=".25"/>' +
                '<path d="M66 112 a54 54 0 0 1 54 -54" stroke="#ffffff" stroke-opacity=".3" stroke-width="2" '
                'fill="none"/>'))


def latte():
    """A latte with a heart in the foam, seen from above at an angle; design box 240 x 204."""
    return (240, 204, gradient("cup", "#ffffff", "#e6e1d8") + radial("crema", "#e7c9a4", "#9b6338", 0.5, 0.45) +
            gradient("saucer", "#f8f6f2", "#d9d3c8") + (
                '<ellipse cx="120" cy="150" rx="116" ry="50" fill="url(#saucer)"/>' +
                '<ellipse cx="120" cy="146" rx="80" ry="30" fill="#e5dfd4"/>' +
                '<path d="M196 78 C234 72 236 122 196 120" stroke="#efebe4" stroke-width="13" fill="none"/>' +
                '<path d="M32 70 C34 120 62 150 120 150 C178 150 206 120 208 70Z" fill="url(#cup)"/>' +
                '<ellipse cx="120" cy="70" rx="88" ry="40" fill="#f6f3ee"/>' +
                '<ellipse cx="120" cy="72" rx="76" ry="33" fill="url(#crema)"/>' +
                '<path d="M120 96 C96 82 84 70 90 60 C96 50 112 52 120 64 C128 52 144 50 150 60 C156 70 144 82 '
                '120 96Z" fill="#fbf2e6"/>' +
                '<path d="M120 92 C104 82 96 72 100 64 C104 58 114 60 120 70 C126 60 136 58 140 64 C144 72 136 82 '
                '120 92Z" fill="#d3a57a" opacity=".55"/>' +
                '<path d="M44 82 C50 118 74 138 112 142" stroke="#ffffff" stroke-opacity=".8" stroke-width="6" '
                'fill="none" stroke-linecap="round"/>'))


def astronaut():
    """An astronaut waving, seen from the front; design box 160 x 200."""
    return (160, 200, gradient("suit", "#ffffff", "#d5d9e0") + radial("visor", "#7aa7ff", "#10183a", 0.35, 0.3) + (
        '<rect x="36" y="70" width="88" height="80" rx="18" fill="#c2c7cf"/>' +
        '<rect x="44" y="74" width="72" height="82" rx="16" fill="url(#suit)"/>' +
        '<path d="M44 92 C24 96 16 112 18 132" stroke="#ebedf1" stroke-width="18" stroke-linecap="round" '
        'fill="none"/>' +
        '<path d="M116 92 C134 84 140 62 136 46" stroke="#ebedf1" stroke-width="18" stroke-linecap="round" '
        'fill="none"/>' +
        '<circle cx="18" cy="136" r="10" fill="#ff8a3d"/><circle cx="136" cy="42" r="10" fill="#ff8a3d"/>' +
        '<rect x="50" y="150" width="24" height="38" rx="10" fill="url(#suit)"/>' +
        '<rect x="86" y="150" width="24" height="38" rx="10" fill="url(#suit)"/>' +
        '<rect x="46" y="180" width="32" height="16" rx="7" fill="#5b6170"/>' +
        '<rect x="82" y="180" width="32" height="16" rx="7" fill="#5b6170"/>' +
        '<rect x="62" y="104" width="36" height="26" rx="5" fill="#e3e7ee" stroke="#b5bcc8"/>' +
        '<circle cx="72" cy="117" r="4" fill="#ff5a5f"/><circle cx="86" cy="117" r="4" fill="#3c6df0"/>' +
        '<rect x="48" y="140" width="64" height="8" rx="4" fill="#ff8a3d"/>' +
        '<circle cx="80" cy="48" r="42" fill="url(#suit)"/>' +
        '<rect x="44" y="28" width="72" height="48" rx="24" fill="url(#visor)"/>' +
        '<path d="M54 40 C60 32 72 30 82 32" stroke="#ffffff" stroke-opacity=".7" stroke-width="5" '
        'stroke-linecap="round" fill="none"/>' +
        '<circle cx="98" cy="60" r="3" fill="#ffffff" opacity=".5"/>' +
        '<circle cx="80" cy="48" r="42" fill="none" stroke="#b5bcc8" stroke-width="2"/>'))


LEAF_CUTS = ((-52, -62, -18, -58), (-46, -36, -14, -38), (-36, -16, -10, -20), (52, -62, 18, -58),
             (46, -36, 14, -38), (36, -16, 10, -20), (-42, -88, -14, -80), (42, -88, 14, -80))


def monstera_leaf(number, cx, cy, angle, scale, fill):
    """One split leaf; its cuts and holes are cut away by a mask of its own, so they show the
    background."""
    place = 'transform="translate(%s %s) rotate(%s) scale(%s)"' % (cx, cy, angle, scale)
    cuts = "".join('<path d="M%s %s L%s %s" stroke="#000" stroke-width="7" stroke-linecap="round"/>' % cut
                   for cut in LEAF_CUTS)
    holes = '<ellipse cx="-14" cy="-70" rx="5" ry="3" fill="#000"/><ellipse cx="14" cy="-46" rx="5" ry="3" fill="#000"/>'
    return ('<mask id="leaf%d" maskUnits="userSpaceOnUse" x="-300" y="-300" width="900" height="900">'
            '<rect x="-300" y="-300" width="900" height="900" fill="#fff"/><g %s>%s%s</g></mask>'
            % (number, place, cuts, holes) +
            '<g mask="url(#leaf%d)"><g %s>' % (number, place) +
            '<path d="M0 0 C-30 -6 -52 -30 -50 -60 C-48 -92 -20 -110 0 -112 C20 -110 48 -92 50 -60 C52 -30 30 -6 0 0Z" '
            'fill="%s"/>' % fill +
            '<path d="M0 -4 V-104" stroke="#2f6b3a" stroke-width="3"/></g></g>')


def monstera():
    """A potted monstera; design box 200 x 244."""
    leaves = "".join(monstera_leaf(i, *leaf) for i, leaf in enumerate((
        (100, 156, -88, 0.7, "url(#leafB)"), (100, 156, 84, 0.72, "url(#leafA)"), (100, 150, -50, 0.95, "url(#leafA)"),
        (100, 150, 40, 0.9, "url(#leafB)"), (100, 150, -8, 1.05, "url(#leafA)"))))
    stems = "".join('<path d="M100 170 Q%s %s %s %s" stroke="#3f7a45" stroke-width="4" fill="none"/>' % q
                    for q in ((80, 150, 60, 120), (118, 150, 136, 122), (100, 140, 96, 100), (80, 162, 40, 150),
                              (122, 162, 160, 150)))
    return (200, 244, gradient("leafA", "#3fa458", "#1f6b34") + gradient("leafB", "#57b96a", "#2a7d40") +
            gradient("pot", "#e08a5c", "#b45f38") + stems + leaves + (
                '<path d="M56 172 H144 L134 238 C133 242 130 244 126 244 H74 C70 244 67 242 66 238Z" fill="url(#pot)"/>' +
                '<rect x="50" y="164" width="100" height="16" rx="5" fill="#ec9a6c"/>' +
                '<path d="M62 196 H138" stroke="#ffffff" stroke-opacity=".25" stroke-width="3"/>'))


def hanok():
    """A Korean tiled-roof house; design box 280 x 200."""
    lattice = "".join(
        '<rect x="%s" y="118" width="34" height="46" fill="#f6efe1" stroke="#8a5a35" stroke-width="2.5"/>'
        '<path d="M%s 118 v46 M%s 118 v46 M%s 133 h34 M%s 148 h34" stroke="#8a5a35" stroke-width="1.5"/>'
        % (x, x + 11.3, x + 22.6, x, x) for x in (66, 104, 142, 180))
    return (280, 200, gradient("roof", "#4a4f5a", "#23262d") + gradient("wall", "#fbf7ef", "#e8dfcf") +
            gradient("stone", "#b9b3a8", "#8c857a") + (
                '<rect x="34" y="166" width="212" height="26" rx="3" fill="url(#stone)"/>' +
                '<path d="M34 178 H246 M90 166 v26 M150 166 v26 M206 166 v26" stroke="#7a746a" stroke-width="1.5"/>' +
                '<rect x="48" y="96" width="184" height="72" fill="url(#wall)"/>' + lattice +
                ''.join('<rect x="%s" y="92" width="9" height="76" fill="#8a5a35"/>' % x for x in (46, 96, 176, 225)) +
                '<rect x="40" y="88" width="200" height="10" fill="#6e4428"/>' +
                '<path d="M4 70 C40 84 80 88 140 88 C200 88 240 84 276 70 C268 82 250 94 236 96 L44 96 C30 94 12 82 4 '
                '70Z" fill="#1b1d22"/>' +
                '<path d="M20 68 C50 44 78 30 96 20 H184 C202 30 230 44 260 68 C230 78 190 84 140 84 C90 84 50 78 20 '
                '68Z" fill="url(#roof)"/>' +
                ''.join('<path d="M%s 24 Q%s 56 %s 82" stroke="#5d6370" stroke-width="2" fill="none"/>'
                        % (x, x + (x - 140) * 0.2, x + (x - 140) * 0.45) for x in range(104, 184, 10)) +
                '<path d="M86 22 C110 16 170 16 194 22" stroke="#15171b" stroke-width="8" stroke-linecap="round" '
                'fill="none"/>' +
                '<path d="M80 26 C76 18 72 14 66 14 M200 26 C204 18 208 14 214 14" stroke="#15171b" stroke-width="5" '
                'stroke-linecap="round" fill="none"/>'))


def lighthouse():
    """A striped lighthouse on rocks; design box 120 x 204."""
    stripes = "".join(
        '<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="#e2453c"/>' % (
            42 - (y - 40) * 0.08, y, 78 + (y - 40) * 0.08, y,
            78 + (y + 16 - 40) * 0.08, y + 16, 42 - (y + 16 - 40) * 0.08, y + 16)
        for y in (58, 94, 130))
    return (120, 204, gradient("tower", "#ffffff", "#e4e4e6", 1, 0) + radial("lamp", "#fff7c2", "#ffcc00", 0.5, 0.5)
            + gradient("rock", "#8d8a86", "#4f4c49") + (
                '<path d="M60 26 L10 14 L10 40Z M60 26 L110 14 L110 40Z" fill="#fff3a6" opacity=".35"/>' +
                '<path d="M42 40 H78 L88 170 H32Z" fill="url(#tower)"/>' + stripes +
                '<rect x="50" y="120" width="10" height="14" rx="5" fill="#2e3a4a"/>' +
                '<rect x="56" y="74" width="8" height="11" rx="4" fill="#2e3a4a"/>' +
                '<rect x="34" y="36" width="52" height="7" rx="2" fill="#2e3a4a"/>' +
                '<rect x="44" y="16" width="32" height="21" rx="3" fill="url(#lamp)" stroke="#2e3a4a" stroke-width="3"/>' +
                '<path d="M52 16 v21 M68 16 v21" stroke="#2e3a4a" stroke-width="2"/>' +
                '<path d="M40 17 L60 2 L80 17Z" fill="#e2453c"/>' +
                '<circle cx="60" cy="2" r="2.5" fill="#2e3a4a"/>' +
                '<path d="M4 200 C6 182 16 168 34 166 C44 160 58 160 70 164 C86 160 104 168 112 180 C118 188 118 196 '
                '116 200Z" fill="url(#rock)"/>' +
                '<path d="M24 178 C34 172 44 172 52 176 M72 174 C82 170 94 174 100 182" stroke="#a7a39e" '
                'stroke-width="3" fill="none" stroke-linecap="round"/>'))


DRAWINGS = {
    "cat-orange": lambda: sitting_cat("#f39a45", "#c8641f", "#fff1dc", "#9bc53d"),
    "cat-white": lambda: lying_cat("#fbfaf7", "#d9d6d0", "#ffffff", "#6fb7e8", 200, whisker="#b8b2aa"),
    "cat-black": lambda: lying_cat("#34343a", "#141417", "#4a4a52", "#f2c230", 210, ear="#6a4c56"),
    "kitten-grey": lambda: lying_cat("#a9adb4", "#6d7279", "#e9eaec", "#7fc7a0", 226),
    "shiba": lambda: sitting_dog("#d9843a", "#a95a20", "#fff4e4", True),
    "puppy": lambda: sitting_dog("#ecd0a4", "#b7864f", "#fff8ec", False),
    "rabbit": rabbit,
    "car": car,
    "van": van,
    "sneaker": sneaker,
    "camera": camera,
    "latte": latte,
    "astronaut": astronaut,
    "monstera": monstera,
    "hanok": hanok,
    "lighthouse": lighthouse,
}


def sticker_svg(name):
    width, height = SIZES[name]
    box_w, box_h, body = DRAWINGS[name]()
    scale = min((width - 2 * MARGIN) / box_w, (height - 2 * MARGIN) / box_h)
    x = (width - box_w * scale) / 2
    y = (height - box_h * scale) / 2
    cut = CUT_OUT.format(edge=round(6 / scale, 3), blur=round(3 / scale, 3), drop=round(3 / scale, 3))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (
        width, height, width, height) +
        '<defs>%s</defs>' % cut +
        '<g transform="translate(%.2f %.2f) scale(%.4f)"><g filter="url(#cut)">%s</g></g></svg>' % (
            x, y, scale, body))
