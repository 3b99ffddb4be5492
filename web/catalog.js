/* Vellumtide design catalogue: ready-made designs in categories, and the category of each built-in face.
   A classic script loaded after the design engine; it publishes one global, VTC, and only when the
   engine's global VTD is there. It touches no DOM while loading. */
(function (root) {
  'use strict';
  var VTD = root.VTD;
  if (!VTD) return;

  var CATS = ['minimal', 'retro', 'neon', 'gradient', 'nature', 'analog', 'typo', 'art', 'data', 'photo'];

  var BUILTIN_CAT = {
    minimal: 'minimal', flip: 'retro', analog: 'analog', aurora: 'gradient', nixie: 'retro', word: 'typo',
    swiss: 'minimal', alarm: 'retro', lcd: 'retro', dots: 'retro', sky: 'nature', rings: 'data', serif: 'minimal'
  };

  /* ── shorthands of the entries ───────────────────────────────────── */

  // Stops of a gradient: a bare colour takes its even share of the way, a [colour, position] pair keeps its place.
  function spread(colors) {
    var last = colors.length - 1;
    return colors.map(function (c, i) {
      return Array.isArray(c) ? [c[0], c[1]] : [c, Math.round((i / last) * 100)];
    });
  }
  function solid(color, more) {
    return Object.assign({ kind: 'solid', color: color }, more);
  }
  function linear(angle, colors, more) {
    return Object.assign({ kind: 'linear', angle: angle, stops: spread(colors) }, more);
  }
  function radial(colors, more) {
    return Object.assign({ kind: 'radial', stops: spread(colors) }, more);
  }
  function conic(angle, colors, more) {
    return Object.assign({ kind: 'conic', angle: angle, stops: spread(colors) }, more);
  }
  function glow(c, b) {
    return { c: c, b: b === undefined ? 0.25 : b };
  }
  function shadow(c, b, y) {
    return { c: c || 'rgba(0,0,0,.35)', b: b === undefined ? 0.06 : b, x: 0, y: y === undefined ? 0.03 : y };
  }
  function sticker(name) {
    return 'vt:' + name;
  }

  /* ── making a design ─────────────────────────────────────────────── */

  function copy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  function baseBackground() {
    return { kind: 'solid', color: '#0b0b0e', angle: 160, stops: [['#000000', 0], ['#222222', 100]] };
  }

  // A new design from an entry's recipe: fresh element ids and records at every call, nothing cleaned.
  function build(recipe) {
    var els = recipe.els.map(function (item) {
      return VTD.el(item[0], copy(item[1] || {}));
    });
    var pl = {};
    (recipe.pl || []).forEach(function (place, i) {
      if (place && els[i]) pl[els[i].id] = { x: place[0], y: place[1], s: place[2] };
    });
    return { v: 1, name: '', h24: true, bg: Object.assign(baseBackground(), copy(recipe.bg)), els: els, pl: pl };
  }

  /* ── the entries ─────────────────────────────────────────────────── */

  var LIST = [];

  function add(cat, id, name, make) {
    LIST.push(Object.freeze({ key: 'p:' + id, id: id, cat: cat, name: name, make: make }));
  }
  function design(cat, id, name, recipe) {
    add(cat, id, name, function () {
      return build(recipe);
    });
  }
  function photoTemplate(id, name, index) {
    add('photo', id, name, function () {
      return VTD.PHOTO_TEMPLATES[index]();
    });
  }

  // minimal
  design('minimal', 'paper', 'Paper', {
    bg: solid('#f2efe9'),
    els: [
      ['time', { y: 46, s: 28, w: 200, color: '#1a1a1a', ls: -0.04 }],
      ['date', { y: 66, s: 2.8, up: true, ls: 0.35, color: '#1a1a1a', op: 0.55, w: 500 }]
    ]
  });
  design('minimal', 'ink', 'Ink', {
    bg: solid('#111114'),
    els: [
      ['time', { y: 44, s: 26, w: 600, color: '#f5f5f0', ls: -0.03 }],
      ['shape', { y: 58, s: 9, ar: 0.14, k: 'pill', fill: '#ffd60a' }],
      ['date', { y: 67, s: 2.8, up: true, ls: 0.3, color: '#f5f5f0', op: 0.7, w: 500 }]
    ]
  });
  design('minimal', 'mono', 'Mono', {
    bg: solid('#000000'),
    els: [
      ['time', { y: 46, s: 20, font: 'JetBrains Mono', w: 300, fmt: 'hms', color: '#e8e8e8' }],
      ['date', { y: 64, s: 2.8, font: 'JetBrains Mono', df: 'iso', ls: 0.1, color: '#e8e8e8', op: 0.55 }]
    ],
    pl: [[50, 46, 17], [50, 58, 2.8]]  // the seconds stay inside a tall window
  });
  design('minimal', 'split', 'Split', {
    bg: linear(90, [['#111111', 0], ['#111111', 50], ['#f2f2ef', 50], ['#f2f2ef', 100]]),
    els: [
      ['time', { x: 25, y: 50, s: 34, fmt: 'h', w: 200, color: '#f2f2ef' }],
      ['time', { x: 75, y: 50, s: 34, fmt: 'm', w: 200, color: '#111111' }]
    ]
  });
  design('minimal', 'stacked', 'Stacked', {
    bg: solid('#0e0e10'),
    els: [
      ['time', { x: 44, y: 50, s: 30, fmt: 'stack', w: 800, ls: -0.05, color: '#f2f2f2' }],
      ['sec', { x: 59, y: 69, s: 6, w: 700, al: 'left', color: '#ff3b30' }]
    ],
    pl: [[50, 44, 34], [50, 68, 7]]
  });
  design('minimal', 'sand', 'Sand', {
    bg: solid('#e9dfcf'),
    els: [
      ['time', { y: 46, s: 26, font: 'DM Sans', w: 300, ls: -0.03, color: '#4a3b2a' }],
      ['date', { y: 66, s: 3, font: 'DM Sans', w: 500, up: true, ls: 0.3, color: '#8a6f52' }]
    ]
  });
  design('minimal', 'fog', 'Fog', {
    bg: linear(180, ['#c9ced4', '#8f98a3']),
    els: [
      ['time', { y: 46, s: 26, font: 'Outfit', w: 200, color: '#ffffff', sh: shadow('rgba(40,50,60,.3)', 0.12, 0.02) }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 400, ls: 0.12, color: '#ffffff', op: 0.85,
        sh: shadow('rgba(40,50,60,.3)', 0.12, 0.02) }]
    ]
  });
  design('minimal', 'blink', 'Blink', {
    bg: solid('#0b0b0e'),
    els: [
      ['time', { y: 46, s: 26, w: 300, blink: true, color: '#f5f5f5' }],
      ['shape', { y: 62, s: 1.4, k: 'circle', fill: '#ff3b30' }],
      ['date', { y: 68, s: 2.6, up: true, ls: 0.4, color: '#f5f5f5', op: 0.5, w: 500 }]
    ]
  });

  // retro
  design('retro', 'amber', 'Amber Terminal', {
    bg: solid('#120b00', { grain: 0.35, vignette: 0.7 }),
    els: [
      ['text', { text: '$ date +%H:%M', x: 22, y: 26, s: 3.4, font: 'IBM Plex Mono', color: '#ffb000', al: 'left',
        glow: glow('#ff9500', 0.3), op: 0.75 }],
      ['time', { y: 50, s: 20, font: 'IBM Plex Mono', w: 500, fmt: 'hms', color: '#ffb000',
        glow: glow('#ff9500', 0.22) }],
      ['date', { y: 68, s: 2.8, font: 'IBM Plex Mono', df: 'iso', color: '#ffb000', op: 0.6 }]
    ]
  });
  design('retro', 'arcade', 'Arcade', {
    bg: solid('#0a0820', { anim: 'stars', amount: 0.5 }),
    els: [
      ['time', { y: 44, s: 12, font: 'Press Start 2P', w: 400, color: '#fff75e', sh: shadow('#ff2e63', 0, 0.1) }],
      ['text', { text: 'PRESS START', y: 66, s: 3, font: 'Press Start 2P', w: 400, ls: 0.1, color: '#4ff0ff' }]
    ]
  });
  design('retro', 'pocket', 'Pocket', {
    bg: solid('#2b2d31'),
    els: [
      ['shape', { y: 46, s: 80, ar: 0.55, r: 0.03, fill: '#9bbc0f', bw: 0.02, bc: '#1c2410' }],
      ['time', { y: 43, s: 13, font: 'Silkscreen', w: 400, color: '#0f380f' }],
      ['date', { y: 60, s: 3, font: 'Silkscreen', w: 400, df: 'md', up: true, color: '#306230' }],
      ['shape', { x: 58, y: 86, s: 7, k: 'circle', fill: '#8b1e3f' }],
      ['shape', { x: 64, y: 82, s: 7, k: 'circle', fill: '#8b1e3f' }]
    ]
  });
  design('retro', 'vfd', 'VFD', {
    bg: solid('#05090a', { grain: 0.3, vignette: 0.6 }),
    els: [
      ['time', { y: 46, s: 20, font: 'Orbitron', w: 500, fmt: 'hms', color: '#5ff6ff', glow: glow('#00e5ff', 0.3) }],
      ['date', { y: 64, s: 2.8, font: 'Orbitron', up: true, ls: 0.3, color: '#5ff6ff', op: 0.6,
        glow: glow('#00e5ff', 0.2) }]
    ],
    pl: [[50, 46, 15], [50, 58, 2.8]]  // the wide seconds stay inside a tall window
  });
  design('retro', 'seventies', '1977', {
    bg: linear(180, [['#3b2414', 0], ['#3b2414', 55], ['#e36414', 55], ['#e36414', 65], ['#f6aa1c', 65],
      ['#f6aa1c', 75], ['#9a031e', 75], ['#9a031e', 85], ['#3b2414', 85], ['#3b2414', 100]]),
    els: [
      ['time', { y: 33, s: 22, font: 'Shrikhand', color: '#fbe3c3', sh: shadow('#9a031e', 0, 0.05) }],
      ['date', { y: 48, s: 3, font: 'Shrikhand', df: 'md', color: '#f6aa1c' }]
    ]
  });
  design('retro', 'synthwave', 'Synthwave', {
    bg: linear(180, ['#0b0220', '#2a0b4a', '#7a1e6c']),
    els: [
      ['shape', { y: 86, s: 62, k: 'circle', fill: '#ff9e3d', glow: glow('#ff5e9c', 0.12) }],
      ['shape', { y: 90, s: 66, ar: 0.025, r: 0, fill: '#6b1b69' }],
      ['shape', { y: 96, s: 66, ar: 0.04, r: 0, fill: '#731d6b' }],
      ['time', { y: 34, s: 20, font: 'Audiowide', w: 400, color: '#ffe6ff', glow: glow('#ff2bd6', 0.3) }],
      ['date', { y: 50, s: 3, font: 'Audiowide', w: 400, up: true, ls: 0.3, color: '#7df9ff',
        glow: glow('#00e5ff', 0.25) }]
    ]
  });
  design('retro', 'teletext', 'Teletext', {
    bg: solid('#000000'),
    els: [
      ['shape', { x: 12.5, y: 6, s: 45, ar: 0.14, r: 0, fill: '#ff0000' }],
      ['shape', { x: 37.5, y: 6, s: 45, ar: 0.14, r: 0, fill: '#00ff00' }],
      ['shape', { x: 62.5, y: 6, s: 45, ar: 0.14, r: 0, fill: '#ffff00' }],
      ['shape', { x: 87.5, y: 6, s: 45, ar: 0.14, r: 0, fill: '#00ffff' }],
      ['text', { text: 'P100', x: 6, y: 18, s: 3.2, font: 'Silkscreen', w: 400, al: 'left', color: '#ffffff' }],
      ['time', { y: 50, s: 18, font: 'Silkscreen', w: 400, color: '#ffff00' }],
      ['date', { y: 68, s: 3.4, font: 'Silkscreen', w: 400, up: true, color: '#00ffff' }]
    ],
    pl: [[12.5, 3, 25.5], [37.5, 3, 25.5], [62.5, 3, 25.5], [87.5, 3, 25.5], [6, 9, 4.4]]
  });
  design('retro', 'casio', 'Wrist LCD', {
    bg: solid('#1c1c1e'),
    els: [
      ['shape', { y: 50, s: 90, ar: 0.5, r: 0.04, fill: '#b7c4a6', bw: 0.012, bc: '#3a3f36' }],
      ['date', { y: 35, s: 4, font: 'Major Mono Display', w: 400, df: 'wds', color: '#1e2418' }],
      ['time', { y: 52, s: 18, font: 'Major Mono Display', w: 400, color: '#1e2418' }],
      ['date', { y: 66, s: 3, font: 'Major Mono Display', w: 400, df: 'md', color: '#1e2418', op: 0.75 }]
    ]
  });

  // neon
  design('neon', 'neon-pink', 'Neon Pink', {
    bg: radial(['#2a0a2a', '#07010a']),
    els: [
      ['time', { y: 46, s: 20, font: 'Monoton', w: 400, color: '#ff5fd2', glow: glow('#ff2bd6', 0.3) }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 300, up: true, ls: 0.35, color: '#ffd1f3', op: 0.8 }]
    ]
  });
  design('neon', 'cyber', 'Cyber', {
    bg: solid('#05060d', { anim: 'rain', animColor: '#38f2ff', amount: 0.35 }),
    els: [
      ['time', { y: 46, s: 24, font: 'Orbitron', w: 800, grad: { a: 90, from: '#38f2ff', to: '#ff2bd6' },
        glow: glow('#38f2ff', 0.15) }],
      ['date', { y: 64, s: 2.6, font: 'Orbitron', up: true, ls: 0.35, color: '#38f2ff', op: 0.7 }]
    ]
  });
  design('neon', 'sign', 'Open Late', {
    bg: solid('#2a0508', { vignette: 0.6, grain: 0.3 }),
    els: [
      ['text', { text: 'open late', y: 27, s: 7, font: 'Pacifico', w: 400, rot: -4, color: '#ff6b7d',
        glow: glow('#ff2a45', 0.35) }],
      ['time', { y: 56, s: 22, font: 'Righteous', w: 400, color: '#ffe9b0', glow: glow('#ffb347', 0.25) }],
      ['date', { y: 75, s: 2.8, font: 'Righteous', w: 400, up: true, ls: 0.3, color: '#ffe9b0', op: 0.6 }]
    ]
  });
  var matrixPlate = { c: 'rgba(0,12,4,.8)', p: 0.35, r: 0.08, blur: 6, bc: 'rgba(43,255,136,.35)' };
  design('neon', 'matrix', 'Matrix', {
    bg: solid('#020a04', { anim: 'rain', animColor: '#2bff88', amount: 0.6 }),
    els: [
      ['time', { y: 46, s: 20, font: 'Space Mono', w: 700, color: '#6dff9c', plate: matrixPlate,
        glow: glow('#1aff6e', 0.12) }],
      ['date', { y: 68, s: 2.8, font: 'Space Mono', w: 400, df: 'iso', color: '#6dff9c', plate: matrixPlate }]
    ]
  });
  design('neon', 'tokyo', 'Tokyo Night', {
    bg: solid('#0a0a12'),
    els: [
      ['text', { text: '東京', y: 26, s: 8, font: 'Dela Gothic One', w: 400, color: '#ff3355',
        glow: glow('#ff1744', 0.3) }],
      ['time', { y: 52, s: 22, font: 'Dela Gothic One', w: 400, color: '#f5f5ff', glow: glow('#ff1744', 0.2) }],
      ['date', { y: 72, s: 2.8, font: 'Dela Gothic One', w: 400, up: true, ls: 0.3, color: '#ff6b81' }]
    ]
  });
  design('neon', 'ice', 'Ice', {
    bg: radial(['#0d2a4d', '#020814']),
    els: [
      ['time', { y: 46, s: 20, font: 'Audiowide', w: 400, color: '#e6f7ff', glow: glow('#4fc3ff', 0.3) }],
      ['date', { y: 64, s: 2.8, font: 'Audiowide', w: 400, up: true, ls: 0.3, color: '#8fd9ff', op: 0.8 }]
    ]
  });
  design('neon', 'laser', 'Laser', {
    bg: solid('#07040f'),
    els: [
      ['shape', { y: 31, s: 70, ar: 0.01, k: 'pill', fill: '#ff2bd6', glow: glow('#ff2bd6', 0.04) }],
      ['time', { y: 48, s: 20, font: 'Unbounded', w: 700, color: '#ffffff', glow: glow('#ff2bd6', 0.2) }],
      ['shape', { y: 65, s: 70, ar: 0.01, k: 'pill', fill: '#38f2ff', glow: glow('#38f2ff', 0.04) }],
      ['date', { y: 76, s: 2.6, font: 'Unbounded', w: 400, up: true, ls: 0.4, color: '#c9b8ff', op: 0.75 }]
    ]
  });

  // gradient
  design('gradient', 'peach', 'Peach', {
    bg: linear(135, ['#ffc3a0', '#ff9a8b', '#ff6a88'], { anim: 'flow' }),
    els: [
      ['time', { y: 46, s: 26, font: 'Outfit', w: 300, color: '#ffffff',
        sh: shadow('rgba(150,40,60,.25)', 0.08, 0.02) }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 500, up: true, ls: 0.3, color: '#ffffff', op: 0.85 }]
    ]
  });
  design('gradient', 'deep-sea', 'Deep Sea', {
    bg: linear(180, ['#02212b', '#05404d', '#0a6b6b']),
    els: [
      ['time', { y: 46, s: 26, font: 'Outfit', w: 200, color: '#e0fbfc' }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 400, up: true, ls: 0.3, color: '#7fd1d1', op: 0.9 }]
    ]
  });
  design('gradient', 'lime', 'Lime', {
    bg: linear(150, ['#d4fc79', '#96e6a1']),
    els: [
      ['time', { y: 46, s: 26, font: 'Sora', w: 700, ls: -0.04, color: '#17301a' }],
      ['date', { y: 66, s: 3, font: 'Sora', w: 500, up: true, ls: 0.25, color: '#17301a', op: 0.65 }]
    ]
  });
  design('gradient', 'candy', 'Candy Glass', {
    bg: conic(0, ['#ff9a9e', '#fad0c4', '#a1c4fd', '#c2e9fb', '#ff9a9e'],
      { anim: 'bokeh', animColor: '#ffffff', amount: 0.5 }),
    els: [
      ['time', { y: 46, s: 22, font: 'Outfit', w: 300, color: '#ffffff',
        plate: { c: 'rgba(90,50,110,.2)', p: 0.4, r: 0.2, blur: 18, bc: 'rgba(255,255,255,.45)' } }],
      ['date', { y: 68, s: 3, font: 'Outfit', w: 500, up: true, ls: 0.3, color: '#ffffff',
        sh: shadow('rgba(90,50,110,.4)', 0.1, 0.02) }]
    ]
  });
  design('gradient', 'nebula', 'Nebula', {
    bg: linear(160, ['#3a1c71', '#d76d77', '#ffaf7b'], { anim: 'aurora' }),
    els: [
      ['time', { y: 46, s: 22, font: 'Outfit', w: 200, color: '#ffffff',
        plate: { c: 'rgba(20,10,40,.25)', p: 0.35, r: 0.2, blur: 24, bc: 'rgba(255,255,255,.2)' } }],
      ['date', { y: 68, s: 3, font: 'Outfit', w: 400, up: true, ls: 0.3, color: '#ffffff', op: 0.85 }]
    ]
  });
  design('gradient', 'gold', 'Gold', {
    bg: radial(['#2a2117', '#0b0906']),
    els: [
      ['time', { y: 46, s: 28, font: 'Cormorant Garamond', w: 500, grad: { a: 180, from: '#f8e3a1', to: '#b8862b' } }],
      ['date', { y: 66, s: 3, font: 'Cormorant Garamond', w: 500, up: true, ls: 0.4, color: '#c9a45c', op: 0.9 }]
    ]
  });
  design('gradient', 'holo', 'Holo', {
    bg: conic(200, ['#a8edea', '#fed6e3', '#d4c1ff', '#a8edea'], { anim: 'flow' }),
    els: [
      ['time', { y: 46, s: 26, font: 'Syne', w: 700, color: '#1f1a33' }],
      ['date', { y: 66, s: 3, font: 'Syne', w: 600, up: true, ls: 0.3, color: '#1f1a33', op: 0.65 }]
    ]
  });
  design('gradient', 'dusk', 'Dusk', {
    bg: linear(135, ['#4b2a7b', '#2b3a8c', '#1a1f4d'], { anim: 'flow' }),
    els: [
      ['time', { y: 46, s: 26, font: 'Manrope', w: 300, color: '#f3f0ff' }],
      ['date', { y: 66, s: 3, font: 'Manrope', w: 500, up: true, ls: 0.3, color: '#c7b8ff' }]
    ]
  });

  // nature
  design('nature', 'moonlight', 'Moonlight', {
    bg: solid('#0b1026', { anim: 'stars', amount: 0.6 }),
    els: [
      ['shape', { x: 74, y: 26, s: 18, k: 'circle', fill: '#f4efd8' }],
      ['shape', { x: 77, y: 23, s: 16, k: 'circle', fill: '#0b1026' }],
      ['time', { y: 50, s: 24, font: 'Cormorant Garamond', w: 400, color: '#eef0ff' }],
      ['date', { y: 68, s: 3, font: 'Cormorant Garamond', w: 500, it: true, ls: 0.1, color: '#b8c0e8', op: 0.85 }]
    ]
  });
  design('nature', 'first-snow', 'First Snow', {
    bg: linear(180, ['#0f1c3f', '#28375e', '#5a6b8c'], { anim: 'snow', amount: 0.5 }),
    els: [
      ['time', { y: 46, s: 24, font: 'Outfit', w: 200, color: '#ffffff' }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 400, up: true, ls: 0.3, color: '#dfe7ff', op: 0.85 }]
    ]
  });
  design('nature', 'rainy', 'Rainy Window', {
    bg: linear(180, ['#3b4550', '#1f262d'], { anim: 'rain', animColor: '#cfd8e3', amount: 0.5, vignette: 0.5,
      grain: 0.25 }),
    els: [
      ['time', { y: 46, s: 24, font: 'Inter', w: 300, color: '#eef2f6' }],
      ['date', { y: 66, s: 2.8, font: 'Inter', w: 400, up: true, ls: 0.35, color: '#b7c2cf' }]
    ]
  });
  design('nature', 'fireflies', 'Fireflies', {
    bg: radial(['#143322', '#040d08'], { anim: 'fireflies', animColor: '#ffe66d', amount: 0.6 }),
    els: [
      ['time', { y: 46, s: 26, font: 'Fraunces', w: 300, color: '#f3f0d7' }],
      ['date', { y: 66, s: 3, font: 'Fraunces', w: 400, it: true, color: '#d8d29a', op: 0.85 }]
    ]
  });
  design('nature', 'reef', 'Reef', {
    bg: linear(180, ['#00b4db', '#0083b0', '#003b5c'], { anim: 'bubbles', amount: 0.5 }),
    els: [
      ['time', { y: 46, s: 26, font: 'Outfit', w: 300, color: '#ffffff', sh: shadow('rgba(0,40,70,.35)', 0.06, 0.02) }],
      ['date', { y: 66, s: 3, font: 'Outfit', w: 500, up: true, ls: 0.3, color: '#d6f6ff' }]
    ]
  });
  design('nature', 'sakura', 'Sakura', {
    bg: linear(160, ['#ffe4ec', '#ffc2d4', '#f7a1c0'], { anim: 'bokeh', animColor: '#ff8fb1', amount: 0.6 }),
    els: [
      ['time', { y: 46, s: 24, font: 'Zen Maru Gothic', w: 700, color: '#7a2848' }],
      ['date', { y: 66, s: 3, font: 'Zen Maru Gothic', w: 500, ls: 0.1, color: '#a0466a' }]
    ]
  });
  design('nature', 'dawn', 'Dawn', {
    bg: linear(180, ['#2e3a6e', '#c06c84', '#f8b195']),
    els: [
      ['shape', { y: 104, s: 70, k: 'circle', fill: '#ffe8c8', glow: glow('#ffd29d', 0.08) }],
      ['time', { y: 40, s: 24, font: 'Manrope', w: 200, color: '#ffffff' }],
      ['date', { y: 56, s: 3, font: 'Manrope', w: 500, up: true, ls: 0.35, color: '#ffffff', op: 0.8 }]
    ]
  });
  design('nature', 'desert', 'Desert', {
    bg: linear(180, [['#ffd8a8', 0], ['#f4a66b', 58], ['#c8693f', 58], ['#c8693f', 78], ['#8e3b25', 78],
      ['#8e3b25', 100]]),
    els: [
      ['shape', { x: 80, y: 22, s: 16, k: 'circle', fill: '#fff1d0' }],
      ['time', { y: 34, s: 24, font: 'Fraunces', w: 600, color: '#4a1d10' }],
      ['date', { y: 49, s: 3, font: 'Fraunces', w: 400, it: true, color: '#6b2f1a' }]
    ]
  });

  // analog
  design('analog', 'classic', 'Classic', {
    bg: solid('#2b2622'),
    els: [
      ['analog', { s: 74, face: '#f4ecd8', ring: '#c9b99a', tick: '#2a2420', hand: '#1d1a17', secc: '#c0392b',
        num: true, font: 'Playfair Display' }]
    ]
  });
  design('analog', 'noir', 'Noir', {
    bg: solid('#0a0a0a'),
    els: [
      ['analog', { s: 74, face: '#111111', ring: '#2a2a2a', tick: '#e6e6e6', hand: '#f5f5f5', secc: '#d4af37' }]
    ]
  });
  design('analog', 'station', 'Station', {
    bg: solid('#3a4048'),
    els: [
      ['analog', { s: 74, face: '#ffffff', ring: '#1a1a1a', tick: '#111111', hand: '#111111', secc: '#e1251b' }]
    ]
  });
  design('analog', 'navy-analog', 'Navy', {
    bg: solid('#0a1630'),
    els: [
      ['analog', { y: 44, s: 62, face: '#13254d', ring: '#223a6e', tick: '#e8eefc', hand: '#f3f6ff', secc: '#ff9f43',
        minor: false }],
      ['time', { y: 87, s: 6, font: 'Inter', w: 400, ls: 0.05, color: '#c7d3f0' }]
    ]
  });
  design('analog', 'pastel-analog', 'Pastel', {
    bg: solid('#fbe3e8'),
    els: [
      ['analog', { s: 74, face: '#bde8d4', ring: '#a3d9c0', tick: '#2f5d50', hand: '#24483e', secc: '#ff7aa2',
        num: true, font: 'Outfit', minor: false }]
    ]
  });
  design('analog', 'twin', 'Twin', {
    bg: solid('#151517'),
    els: [
      ['analog', { x: 32, y: 50, s: 46, face: '#1f1f22', ring: '#2c2c30', tick: '#e8e8e8', hand: '#f2f2f2',
        secc: '#ffcc00' }],
      ['time', { x: 74, y: 46, s: 13, font: 'Inter Tight', w: 300, color: '#f2f2f2' }],
      ['date', { x: 74, y: 58, s: 2.4, color: '#9a9aa2' }]
    ],
    pl: [[50, 38, 60], [50, 74, 14], [50, 84, 3.4]]
  });

  // typo
  design('typo', 'giant', 'Giant', {
    bg: solid('#111111'),
    els: [
      ['time', { y: 48, s: 52, font: 'Anton', w: 400, ls: 0.01, color: '#ffd60a' }],
      ['date', { y: 88, s: 2.6, w: 500, up: true, ls: 0.4, color: '#ffd60a', op: 0.7 }]
    ],
    pl: [[50, 46, 30], [50, 70, 3.4]]  // the time stays inside a tall window in a fallback face too
  });
  design('typo', 'outline', 'Outline', {
    bg: solid('#0d0d0f'),
    els: [
      ['time', { y: 46, s: 26, font: 'Archivo Black', w: 400, color: 'transparent', st: { c: '#ffffff', w: 0.015 } }],
      ['date', { y: 68, s: 3, font: 'Archivo Black', w: 400, up: true, ls: 0.35, color: '#ffffff', op: 0.7 }]
    ]
  });
  design('typo', 'editorial', 'Editorial', {
    bg: solid('#f4f0e8'),
    els: [
      ['date', { y: 28, s: 3.2, font: 'Playfair Display', w: 500, df: 'wd', up: true, ls: 0.35, color: '#1b1b1b' }],
      ['time', { y: 50, s: 26, font: 'Playfair Display', w: 400, it: true, color: '#1b1b1b' }],
      ['shape', { y: 64, s: 8, ar: 0.02, r: 0, fill: '#1b1b1b' }],
      ['date', { y: 72, s: 3.2, font: 'Playfair Display', w: 400, df: 'long', color: '#1b1b1b', op: 0.7 }]
    ]
  });
  design('typo', 'script', 'Script', {
    bg: linear(170, ['#3a2430', '#1a1016']),
    els: [
      ['time', { y: 46, s: 28, font: 'Dancing Script', w: 700, color: '#fbe9dc',
        sh: shadow('rgba(0,0,0,.45)', 0.06, 0.03) }],
      ['date', { y: 68, s: 3.4, font: 'Cormorant Garamond', w: 500, it: true, ls: 0.05, color: '#e8c4a8' }]
    ]
  });
  design('typo', 'hangul', 'Hangul', {
    bg: solid('#f5f1e8'),
    els: [
      ['time', { y: 46, s: 28, font: 'Black Han Sans', w: 400, color: '#111111' }],
      ['date', { y: 68, s: 3.4, font: 'Do Hyeon', w: 400, color: '#d62828' }]
    ]
  });
  design('typo', 'marker', 'Whiteboard', {
    bg: solid('#f7f7f4', { grain: 0.2 }),
    els: [
      ['time', { y: 46, s: 26, font: 'Permanent Marker', w: 400, rot: -3, color: '#1d3557' }],
      ['date', { y: 68, s: 3.4, font: 'Caveat', w: 700, rot: -2, color: '#d62828' }]
    ]
  });
  design('typo', 'tall', 'Tall', {
    bg: solid('#0e1116'),
    els: [
      ['time', { y: 46, s: 46, font: 'Teko', w: 500, ls: 0.02, color: '#f2f4f7' }],
      ['date', { y: 86, s: 3.2, font: 'Barlow Condensed', w: 500, up: true, ls: 0.4, color: '#8b95a5' }]
    ],
    pl: [[50, 44, 34], [50, 68, 3.6]]
  });
  design('typo', 'riso', 'Riso', {
    bg: solid('#f3ecdf', { grain: 0.3 }),
    els: [
      ['time', { x: 49, y: 49, s: 30, font: 'Archivo Black', color: '#ff48b0', blend: 'multiply' }],
      ['time', { x: 51, y: 51.5, s: 30, font: 'Archivo Black', color: '#00a0e4', blend: 'multiply' }]
    ]
  });

  // art
  design('art', 'bauhaus', 'Bauhaus', {
    bg: solid('#f1ebdd'),
    els: [
      ['shape', { x: 24, y: 32, s: 28, k: 'circle', fill: '#e63946' }],
      ['shape', { x: 70, y: 22, s: 40, ar: 0.08, r: 0, rot: -30, fill: '#f2b705' }],
      ['shape', { x: 78, y: 72, s: 20, ar: 1, r: 0, fill: '#1d3557' }],
      ['time', { y: 52, s: 22, font: 'Syne', w: 800, color: '#111111' }],
      ['date', { y: 68, s: 2.6, font: 'Syne', w: 600, up: true, ls: 0.4, color: '#111111' }]
    ],
    pl: [[28, 30, 36], [72, 20, 44], [74, 76, 26], [50, 50, 22], [50, 59, 3.2]]
  });
  design('art', 'poster', 'Poster', {
    bg: solid('#d62828'),
    els: [
      ['shape', { x: 84, y: 78, s: 40, k: 'circle', fill: '#1a1a1a' }],
      ['time', { x: 8, y: 44, s: 30, font: 'Archivo Black', w: 400, al: 'left', ls: -0.03, color: '#fff4e6' }],
      ['date', { x: 8, y: 64, s: 3.6, font: 'Archivo Black', w: 400, al: 'left', up: true, ls: 0.2, color: '#1a1a1a' }]
    ],
    pl: [[78, 84, 50], [8, 38, 24], [8, 50, 4.4]]
  });
  design('art', 'memphis', 'Memphis', {
    bg: solid('#fff3e0'),
    els: [
      ['shape', { x: 18, y: 26, s: 16, k: 'circle', fill: '#ff6f91' }],
      ['shape', { x: 82, y: 74, s: 20, k: 'ring', bw: 0.08, bc: '#2ec4b6' }],
      ['shape', { x: 80, y: 22, s: 22, ar: 0.2, k: 'pill', rot: -25, fill: '#ffd23f' }],
      ['shape', { x: 22, y: 76, s: 18, ar: 0.2, k: 'pill', rot: 30, fill: '#6a4cff' }],
      ['time', { y: 50, s: 20, font: 'Bungee', w: 400, color: '#1b1b3a', sh: { c: '#ff6f91', b: 0, x: 0.04, y: 0.04 } }]
    ]
  });
  design('art', 'colorgrid', 'Grid', {
    bg: solid('#f5f2ea'),
    els: [
      ['shape', { x: 16, y: 25, s: 30, ar: 1.6, fill: '#d62828' }],
      ['shape', { x: 88, y: 78, s: 20, ar: 1.4, fill: '#1d3fbb' }],
      ['shape', { x: 86, y: 14, s: 24, ar: 0.6, fill: '#f6c12b' }],
      ['shape', { x: 31, y: 50, s: 2, ar: 60, fill: '#111111' }],
      ['shape', { x: 50, y: 62, s: 140, ar: 0.014, fill: '#111111' }],
      ['time', { x: 60, y: 40, s: 18, font: 'Space Grotesk', w: 700, color: '#111111' }]
    ]
  });
  design('art', 'sunrise', 'Sunrise', {
    bg: solid('#f7efe2'),
    els: [
      ['shape', { y: 36, s: 36, k: 'circle', fill: '#f26b38' }],
      ['shape', { y: 60, s: 56, ar: 0.006, r: 0, fill: '#2b1d14' }],
      ['time', { y: 72, s: 12, font: 'Fraunces', w: 600, color: '#2b1d14' }],
      ['date', { y: 83, s: 2.6, font: 'Fraunces', w: 400, it: true, color: '#2b1d14', op: 0.7 }]
    ]
  });
  design('art', 'blueprint', 'Blueprint', {
    bg: solid('#1e4f91', { grain: 0.25 }),
    els: [
      ['shape', { s: 90, ar: 0.5, r: 0, fill: 'transparent', bw: 0.004, bc: 'rgba(255,255,255,.6)' }],
      ['shape', { x: 84, y: 22, s: 18, k: 'ring', bw: 0.02, bc: 'rgba(255,255,255,.55)' }],
      ['time', { y: 48, s: 18, font: 'Space Mono', w: 400, color: '#eaf2ff' }],
      ['date', { y: 63, s: 2.6, font: 'Space Mono', w: 400, df: 'iso', ls: 0.1, color: '#eaf2ff', op: 0.7 }]
    ]
  });

  // data
  function progressRow(label, y, unit, fill) {
    return [
      ['text', { text: label, x: 33, y: y, s: 2.2, font: 'Space Grotesk', w: 500, al: 'right', ls: 0.15,
        color: '#8a8a93' }],
      ['bar', { y: y, s: 50, unit: unit, fill: fill }]
    ];
  }
  design('data', 'progress', 'Progress', {
    bg: solid('#0e0f13'),
    els: [['time', { y: 28, s: 18, font: 'Space Grotesk', w: 500, color: '#f2f2f2' }]].concat(
      progressRow('DAY', 50, 'day', '#7ee0c3'),
      progressRow('WEEK', 58, 'week', '#ffd23f'),
      progressRow('MONTH', 66, 'month', '#ff5470'),
      progressRow('YEAR', 74, 'year', '#7aa2ff')),
    pl: [null, [22, 50, 2.6], null, [22, 58, 2.6], null, [22, 66, 2.6], null, [22, 74, 2.6]]
  });
  design('data', 'year', 'Year', {
    bg: solid('#111111'),
    els: [
      ['date', { y: 36, s: 14, font: 'Space Grotesk', w: 700, df: 'year', color: '#f2f2f2' }],
      ['bar', { y: 54, s: 60, unit: 'year', fill: '#ffd23f' }],
      ['time', { y: 68, s: 6, font: 'Space Grotesk', w: 400, color: '#bdbdbd' }]
    ]
  });
  design('data', 'focus-bar', 'Focus', {
    bg: solid('#0b0b0e'),
    els: [
      ['time', { y: 44, s: 30, w: 200, ls: -0.03, color: '#f2f2f2' }],
      ['date', { y: 66, s: 2.8, w: 500, up: true, ls: 0.35, color: '#f2f2f2', op: 0.5 }],
      ['bar', { y: 98, s: 220, ar: 0.004, unit: 'hour', fill: '#ff5470', track: 'rgba(255,255,255,.08)', r: 0 }]
    ]
  });
  design('data', 'dashboard', 'Dashboard', {
    bg: solid('#111216'),
    els: [
      ['time', { x: 8, y: 38, s: 13, font: 'JetBrains Mono', w: 500, fmt: 'hms', color: '#f2f2f2', al: 'left' }],
      ['date', { x: 8.5, y: 54, s: 2.6, font: 'JetBrains Mono', df: 'full', color: '#8a8a93', al: 'left' }],
      ['bar', { x: 32, y: 72, s: 44, unit: 'minute', fill: '#7ee0c3' }],
      ['bar', { x: 32, y: 78, s: 44, unit: 'hour', fill: '#ffd23f' }],
      ['bar', { x: 32, y: 84, s: 44, unit: 'day', fill: '#ff5470' }],
      ['analog', { x: 80, y: 50, s: 30, face: '#17181d', ring: '#262832', secc: '#7ee0c3' }]
    ],
    pl: [[8, 24, 15], [8.5, 33, 3.2], [50, 80, 76], [50, 86, 76], [50, 92, 76], [50, 56, 48]]
  });

  // photo
  photoTemplate('ph-coupe', 'Red Coupe', 0);
  photoTemplate('ph-cat', 'Orange Cat', 1);
  photoTemplate('ph-van', 'Beach Van', 2);
  photoTemplate('ph-shiba', 'Shiba', 3);
  photoTemplate('ph-space', 'Spacewalk', 4);
  photoTemplate('ph-kicks', 'Kicks', 5);
  photoTemplate('ph-peek', 'Peekaboo', 6);
  photoTemplate('ph-cloud', 'Cloud Cat', 7);
  photoTemplate('ph-plant', 'Monstera', 8);
  photoTemplate('ph-kitten', 'Kitten', 9);
  design('photo', 'ph-puppy', 'Good Boy', {
    bg: linear(170, ['#fff1d6', '#ffd1a8']),
    els: [
      ['text', { text: 'walk time?', x: 34, y: 30, s: 4.6, font: 'Caveat', w: 700, color: '#8a4b1f' }],
      ['time', { x: 34, y: 50, s: 24, font: 'Fraunces', w: 700, color: '#5a2f12' }],
      ['date', { x: 34, y: 68, s: 3, font: 'Fraunces', it: true, color: '#8a4b1f' }],
      ['image', { src: sticker('puppy'), x: 77, y: 58, s: 60 }]
    ],
    pl: [[50, 18, 6], [50, 32, 26], [50, 44, 4], [50, 74, 52]]
  });
  design('photo', 'ph-bunny', 'Bunny', {
    bg: linear(180, ['#e8f4ff', '#ffe9f3']),
    els: [
      ['time', { y: 22, s: 18, font: 'Jua', w: 400, color: '#5a4a6b' }],
      ['date', { y: 35, s: 3, font: 'Jua', w: 400, color: '#8a7aa0' }],
      ['image', { src: sticker('rabbit'), y: 72, s: 40 }]
    ]
  });
  design('photo', 'ph-cafe', 'Café', {
    bg: solid('#efe4d6'),
    els: [
      ['text', { text: 'coffee first', x: 36, y: 30, s: 4.6, font: 'Caveat', w: 700, color: '#6f4e37' }],
      ['time', { x: 36, y: 50, s: 24, font: 'Fraunces', w: 600, color: '#3b2a20' }],
      ['date', { x: 36, y: 66, s: 3, font: 'Fraunces', w: 400, it: true, color: '#6f4e37' }],
      ['image', { src: sticker('latte'), x: 76, y: 54, s: 50 }]
    ],
    pl: [[50, 18, 6], [50, 32, 26], [50, 44, 4], [50, 72, 52]]
  });
  design('photo', 'ph-hanok', 'Hanok', {
    bg: linear(180, ['#f6efe4', '#efe2cf']),
    els: [
      ['shape', { y: 26, s: 34, k: 'circle', fill: '#c8102e' }],
      ['time', { y: 26, s: 8, font: 'Noto Serif KR', w: 600, color: '#ffffff' }],
      ['image', { src: sticker('hanok'), y: 70, s: 84 }]
    ]
  });
  design('photo', 'ph-lighthouse', 'Lighthouse', {
    bg: linear(180, ['#0b1533', '#2d2a5a', '#e0785a'], { anim: 'stars', amount: 0.5 }),
    els: [
      ['time', { x: 36, y: 44, s: 24, font: 'Outfit', w: 300, color: '#ffffff' }],
      ['date', { x: 36, y: 60, s: 3, font: 'Outfit', w: 400, up: true, ls: 0.3, color: '#ffe2d1', op: 0.85 }],
      ['image', { src: sticker('lighthouse'), x: 76, y: 58, s: 40 }]
    ],
    pl: [[50, 26, 24], [50, 36, 3.6], [50, 68, 44]]
  });
  design('photo', 'ph-camera', 'Film', {
    bg: solid('#ecebe6', { grain: 0.3 }),
    els: [
      ['time', { x: 34, y: 46, s: 20, font: 'Space Mono', w: 700, color: '#1a1a1a' }],
      ['text', { text: 'ISO 400 · 36 EXP', x: 34, y: 62, s: 3, font: 'Space Mono', w: 400, ls: 0.1, color: '#d64933' }],
      ['image', { src: sticker('camera'), x: 74, y: 54, s: 52, rot: 8 }]
    ],
    pl: [[50, 26, 22], [50, 38, 4], [50, 68, 64]]
  });

  /* ── lookups ─────────────────────────────────────────────────────── */

  var byKey = new Map(LIST.map(function (entry) {
    return [entry.key, entry];
  }));
  function own(map, key) {
    return typeof key === 'string' && Object.prototype.hasOwnProperty.call(map, key);
  }

  function get(key) {
    return byKey.get(key);
  }
  function has(key) {
    return byKey.has(key);
  }
  function catOf(key) {
    var entry = byKey.get(key);
    if (entry) return entry.cat;
    return own(BUILTIN_CAT, key) ? BUILTIN_CAT[key] : 'minimal';
  }

  root.VTC = Object.freeze({
    CATS: Object.freeze(CATS),
    BUILTIN_CAT: Object.freeze(BUILTIN_CAT),
    LIST: Object.freeze(LIST),
    get: get,
    has: has,
    catOf: catOf
  });
})(typeof window !== 'undefined' ? window : globalThis);
