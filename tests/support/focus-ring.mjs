// The keyboard focus indicator of every control on a screen, read from the computed styles in the
// page: each shown control that takes the focus is focused as the keyboard focuses it (so that
// `:focus-visible` applies), and its ring must be at least 2 px wide and show a contrast of at least
// 3:1 (WCAG 2.4.7, 1.4.11) against each colour next to it: along each side, whatever lies at the
// ring's inner and outer edge (the control's border, its fill, or the ground around it, as the
// ring's offset places it), with the colour stops of gradients among them. Colours with
// transparency are laid over what lies under them, down to the page's own background.
//
// A control that is drawn by another element (a checkbox that is invisible over its track) shows its
// ring on the nearest ancestor that draws one; a control as large as a whole row of the object list,
// on the child that draws one (its head). Grounds that no style sheet paints (the curves of the
// top and the bottom bar are pictures) are named by `grounds`: [{within, color}] adds the colour of
// the custom property `color` as a neighbour of every control inside `within`.

// Runs in the page: the findings for the controls inside the scope selectors (the whole page
// without), one text each.
function findRingFaults({ scopes, grounds, minWidth, minContrast }) {
  const FOCUSABLE = '[tabindex], button, a[href], input, select, textarea, [contenteditable="true"]';
  // Any colour the browser writes, read back as the bytes a canvas paints with it.
  const swatch = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  const parseColour = (text) => {
    swatch.clearRect(0, 0, 1, 1);
    swatch.fillStyle = 'transparent';
    swatch.fillStyle = text || 'transparent';
    swatch.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = swatch.getImageData(0, 0, 1, 1).data;
    return { r, g, b, a: a / 255 };
  };
  const over = (top, below) => {
    const a = top.a;
    return { r: top.r * a + below.r * (1 - a), g: top.g * a + below.g * (1 - a), b: top.b * a + below.b * (1 - a), a: 1 };
  };
  const luminance = ({ r, g, b }) => {
    const channel = (value) => {
      const unit = value / 255;
      return unit <= 0.03928 ? unit / 12.92 : ((unit + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  };
  const contrast = (one, two) => {
    const [light, dark] = [luminance(one), luminance(two)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const hex = ({ r, g, b }) => '#' + [r, g, b].map((value) => Math.round(value).toString(16).padStart(2, '0')).join('');
  // The colour a custom property has where the element stands (a probe beside it: form fields
  // draw no children).
  const resolved = (element, value) => {
    const probe = document.createElement('span');
    probe.style.color = value;
    (element.parentElement || document.body).appendChild(probe);
    const colour = parseColour(getComputedStyle(probe).color);
    probe.remove();
    return colour;
  };
  const gradientStops = (style) => (style.backgroundImage.match(/(?:rgba?|color|oklch|oklab|lab|lch)\([^)]+\)|#[0-9a-f]{3,8}\b/gi) || []).map(parseColour);
  // The opaque colours the element's box may show: its own fill laid over its ancestors'.
  const groundColours = (element) => {
    const layers = [];
    for (let node = element; node; node = node.parentElement) layers.unshift(node);
    let colours = [{ r: 255, g: 255, b: 255, a: 1 }];
    for (const node of layers) {
      const style = getComputedStyle(node);
      const stops = gradientStops(style);
      if (stops.length > 0) colours = colours.concat(stops.flatMap((stop) => colours.map((below) => over(stop, below))));
      const fill = parseColour(style.backgroundColor);
      if (fill.a > 0) colours = fill.a >= 1 ? [fill] : colours.map((below) => over(fill, below));
      const seen = new Set();
      colours = colours.filter((colour) => !seen.has(hex(colour)) && seen.add(hex(colour)));
    }
    return colours;
  };
  const isShown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const describe = (element) => {
    const name = (element.getAttribute('aria-label') || element.textContent || element.value || '').trim().slice(0, 30);
    return `<${element.tagName.toLowerCase()}${element.id ? '#' + element.id : ''}${element.className && typeof element.className === 'string' ?
      '.' + element.className.trim().split(/\s+/).join('.') : ''}> "${name}"`;
  };
  const roots = scopes ? scopes.flatMap((selector) => [...document.querySelectorAll(selector)]) : [document.body];
  const controls = [...new Set(roots.flatMap((root) => [...root.querySelectorAll(FOCUSABLE)]))]
    .filter((element) => !element.disabled && isShown(element));
  const faults = [];
  const theme = document.body.className;
  for (const control of controls) {
    // A control the pointer focused has no ring until the keyboard focuses it again.
    if (document.activeElement === control) control.blur();
    control.focus({ focusVisible: true, preventScroll: true });
    if (document.activeElement !== control) continue;
    const drawsRing = (node) => {
      const style = getComputedStyle(node);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    };
    let holder = null;
    for (let node = control, depth = 0; node && depth < 4 && !holder; node = node.parentElement, depth++) {
      if (drawsRing(node)) holder = node;
    }
    if (!holder) holder = [...control.children].find(drawsRing) || null;
    if (!holder) {
      faults.push(`${theme}: ${describe(control)} shows no ring`);
      continue;
    }
    const style = getComputedStyle(holder);
    const width = parseFloat(style.outlineWidth);
    if (width < minWidth) faults.push(`${theme}: ${describe(control)} has a ring of ${width}px`);
    // What lies along each side of the ring: measured inwards from the holder's edge the ring
    // spans from −(offset + width) to −offset; at each of its two edges lies the holder's border,
    // its fill, or (outside the holder) the ground around it.
    const offset = parseFloat(style.outlineOffset) || 0;
    const inner = groundColours(holder);
    const outside = holder.parentElement ? groundColours(holder.parentElement) : inner;
    const neighbours = [];
    ['Top', 'Right', 'Bottom', 'Left'].forEach((side) => {
      const borderWidth = parseFloat(style[`border${side}Width`]) || 0;
      const border = parseColour(style[`border${side}Color`]);
      const at = (depth) => {
        if (depth <= 0) return outside;
        if (depth < borderWidth && border.a > 0) return inner.map((below) => over(border, below));
        return inner;
      };
      neighbours.push(...at(-(offset + width)), ...at(-offset));
    });
    for (const ground of grounds) {
      if (holder.closest(ground.within)) neighbours.push(resolved(holder, `var(${ground.color})`));
    }
    const ringColour = parseColour(style.outlineColor);
    if (ringColour.a === 0) faults.push(`${theme}: ${describe(control)} has a ring of no colour`);
    const ring = ringColour.a >= 1 ? ringColour : over(ringColour, inner[0]);
    const worst = neighbours.reduce((low, colour) => {
      const ratio = contrast(ring, colour);
      return ratio < low.ratio ? { ratio, colour } : low;
    }, { ratio: Infinity, colour: null });
    if (worst.ratio < minContrast) {
      faults.push(`${theme}: ${describe(control)} ring ${hex(ring)} against ${hex(worst.colour)}: ${worst.ratio.toFixed(2)}:1`);
    }
  }
  if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  return faults;
}

// The faults of the focus rings on the screen (inside `scopes`, else the whole page).
export function ringFaults(page, scopes = null, { grounds = [], minWidth = 2, minContrast = 3 } = {}) {
  return page.evaluate(findRingFaults, { scopes, grounds, minWidth, minContrast });
}
