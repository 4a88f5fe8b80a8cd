// Medians of the geometry engine on fixture documents (a plate full of holes, patterns, a loft, a
// thread, text, a relief), each taken with the mesh, since the library evaluates lazily:
//
//   engine ×3   the engine pipeline at 3 × the resolution, the segment count the page asks for
//   engine ×1   the engine pipeline at the resolution itself
//   page        the page's own evaluator (QUVO3D.csgOps) at the resolution, where it has the type
//   raw         the same shapes made by direct calls of the library (or, for the loft and the
//               thread, which the library has no call for, of the engine's builders): what the
//               pipeline costs on top
//
// and the ratios engine ×3 / page, engine ×1 / page and engine ×1 / raw, with the volume of the
// engine's solid at both resolutions (a faster builder must still make the same solid).
import { loadBlocksHere } from '../tests/support/page.mjs';
import { medianTime } from './timing.mjs';
import { loadEngine } from '../tests/support/engine.mjs';

const RESOLUTION = 32;

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const engine = await loadEngine({ print: () => {} });

function engineBuild(document, vid, segments) {
  const pipeline = new engine.QuvoPipeline();
  pipeline.setDefaultCircularSegments(segments);
  const json = JSON.stringify(document);
  return () => {
    const solid = pipeline.build(json, vid);
    solid.getMesh();
    solid.delete();
  };
}

function engineVolume(document, vid, segments) {
  const pipeline = new engine.QuvoPipeline();
  pipeline.setDefaultCircularSegments(segments);
  const solid = pipeline.build(JSON.stringify(document), vid);
  const volume = solid.volume();
  solid.delete();
  pipeline.delete();
  return volume;
}

// Runs fn with `own` to collect the library objects it makes, all freed afterwards; fn gives the
// solid whose mesh is taken.
function raw(fn) {
  return () => {
    const made = new Set();
    const own = (handle) => {
      made.add(handle);
      return handle;
    };
    own(fn(own)).getMesh();
    for (const handle of made) handle.delete();
  };
}

const glyphRing = (cx, cy, rx, ry, points, clockwise) => Array.from({ length: points }, (_, i) => {
  const angle = ((clockwise ? -i : i) / points) * 2 * Math.PI;
  return [cx + rx * Math.cos(angle), cy + ry * Math.sin(angle)];
});
// Eight letters of 3 × 5 mm, each an outer ring of 48 points with a hole of 32: the size of a word
// as the page's text outlines bring it.
const letters = Array.from({ length: 8 }, (_, i) => [glyphRing(4 * i + 1.5, 2.5, 1.5, 2.5, 48, false), glyphRing(4 * i + 1.5, 2.5, 0.8, 1.6, 32, true)]).flat();

const cells = 100;
const heightMap = Array.from({ length: cells * cells }, (_, i) => Math.round(127.5 + 127.5 * Math.sin((i % cells) / 8) * Math.cos(Math.floor(i / cells) / 8)));

const fixtures = [
  {
    name: 'plate: 100 × 100 × 5 minus a 6 × 6 grid of holes',
    vid: 'cut',
    objects: [
      { vid: 'plate', type: 'cube', size: { x: 100, y: 100, z: 5 } },
      { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 7 }, move: { x: 5, y: 5, z: -1 } },
      { vid: 'holes', type: 'rectangularGrid', baseObjects: ['hole'], grid: { rows: 6, columns: 6, x: 15, y: 15 } },
      { vid: 'cut', type: 'subtract', baseObjects: ['plate'], subtractObjects: ['holes'] },
    ],
    raw: (own, segments) => {
      const holes = [];
      for (let r = 0; r < 6; r++) for (let c = 0; c < 6; c++) holes.push(own(engine.Manifold.cylinder(7, 2, 2, segments).translate([5 + 15 * c, 5 + 15 * r, -1])));
      return own(engine.Manifold.cube([100, 100, 5])).subtract(own(engine.Manifold.union(holes)));
    },
  },
  {
    name: 'patterns: radial array of 13 bars and a 10 × 10 hexagonal grid of pins',
    vid: 'both',
    objects: [
      { vid: 'arm', type: 'cube', size: { x: 20, y: 2, z: 2 } },
      { vid: 'star', type: 'radialArray', baseObjects: ['arm'], grid: { count: 13, angle: 360, height: 12 } },
      { vid: 'pin', type: 'cylinder', size: { diameter: 2, height: 3 } },
      { vid: 'pins', type: 'hexagonalGrid', baseObjects: ['pin'], grid: { rows: 10, columns: 10, x: 4, y: 4 }, move: { x: 30 } },
      { vid: 'both', type: 'union', baseObjects: ['star', 'pins'] },
    ],
    raw: (own, segments) => {
      const parts = [];
      const arm = own(engine.Manifold.cube([20, 2, 2]));
      for (let i = 0; i < 13; i++) parts.push(own(own(arm.rotate([0, 0, i * 30])).translate([0, 0, i])));
      const pin = own(engine.Manifold.cylinder(3, 1, 1, segments));
      for (let r = 0; r < 10; r++) for (let c = 0; c < 10; c++) parts.push(own(pin.translate([30 + 4 * c + (r % 2) * 2, 4 * r, 0])));
      return own(engine.Manifold.union(parts));
    },
  },
  {
    name: 'loft: circle to rounded rectangle, 30 high, wall 1',
    vid: 'loft',
    objects: [
      { vid: 'bottom', type: 'circle', size: { diameter: 20 }, move: { x: 20, y: 15 } },
      { vid: 'top', type: 'rectangle', size: { x: 40, y: 30, corners: 5 } },
      { vid: 'loft', type: 'loft', bottom: ['bottom'], top: ['top'], size: { height: 30, wall: 1 } },
    ],
    raw: (own, segments) => {
      const bottom = own(own(engine._quvoCircle(20, segments))._Translate({ x: 20, y: 15 }));
      const top = own(own(engine._quvoRectangle(40, 30, 5, segments))._Translate({ x: 20, y: 15 }));
      const outer = own(engine._quvoLoft(bottom, top, 30, 0, 0, 0, 0));
      const inner = own(engine._quvoLoft(own(bottom.offset(-1, 'Round', 2, segments)), own(top.offset(-1, 'Round', 2, segments)), 30, 0, 0, 0, 0));
      return own(outer.subtract(inner));
    },
  },
  {
    name: 'thread: M8 × 20',
    vid: 'bolt',
    objects: [{ vid: 'bolt', type: 'thread', size: { standard: 'M8', height: 20 } }],
    raw: (own, segments) => own(engine._quvoMetricScrew(8, 20, 1.25, segments)),
  },
  {
    name: 'text: eight letters with holes, grown by 0.2, 3 high',
    vid: 'word',
    objects: [{ vid: 'word', type: 'text', size: { z: 3, offset: 0.2 }, _polygons: letters }],
    raw: (own) => {
      const outline = own(own(new engine.CrossSection(letters))._Offset(0.2, 1, 2, 0));
      return own(own(own(outline.extrude(3)).rotate([180, 0, 0])).translate([0, 0, 3]));
    },
  },
  {
    name: 'relief: 100 × 100 height map on a 100 × 100 plate',
    vid: 'relief',
    objects: [{ vid: 'relief', type: 'bumpmesh', size: { x: 100, y: 100, z: 5, base: 2 }, _heightmap: heightMap, _heightmapWidth: cells, _heightmapHeight: cells }],
    raw: (own) => {
      const refined = own(own(engine.Manifold.cube([100, 100, 2])).refineToLength(0.5));
      return own(refined.warpBatch((positions, count) => {
        for (let i = 0; i < count; i++) {
          if (positions[3 * i + 2] < 2 - 0.0001) continue;
          const column = Math.min(cells - 1, Math.round((positions[3 * i] / 100) * (cells - 1)));
          const row = Math.min(cells - 1, Math.round((1 - positions[3 * i + 1] / 100) * (cells - 1)));
          positions[3 * i + 2] = 2 + (5 * heightMap[row * cells + column]) / 255;
        }
      }));
    },
  },
];

// Five measured runs after one that warms the library's caches.
const median = (fn) => medianTime(5, fn, { warmUp: true });
const format = (ms) => (ms === null ? 'n/a (no such type)' : `${ms.toFixed(1)} ms`);
const ratio = (a, b) => (a === null || b === null ? 'n/a' : (a / b).toPrecision(2));

for (const fixture of fixtures) {
  const document = { objects: fixture.objects, attachments: [] };
  const triple = median(engineBuild(document, fixture.vid, 3 * RESOLUTION));
  const single = median(engineBuild(document, fixture.vid, RESOLUTION));
  // The page's evaluator warns about the types it has no branch for (and builds nothing).
  const warn = console.warn;
  console.warn = () => {};
  const pageSolid = QUVO3D.csgOps(document, fixture.vid, RESOLUTION);
  console.warn = warn;
  const page = pageSolid && pageSolid.polygons.length > 0 ? median(() => QUVO3D.csgOps(document, fixture.vid, RESOLUTION)) : null;
  const direct = median(raw((own) => fixture.raw(own, RESOLUTION)));
  const volumes = [3 * RESOLUTION, RESOLUTION].map((segments) => engineVolume(document, fixture.vid, segments).toFixed(1));
  console.log(`${fixture.name} (resolution ${RESOLUTION}): engine ×3 ${format(triple)}, engine ×1 ${format(single)}, page ${format(page)}, raw ${format(direct)}; ` +
    `engine ×3 / page ${ratio(triple, page)}, engine ×1 / page ${ratio(single, page)}, engine ×1 / raw ${ratio(single, direct)}; ` +
    `volume ×3 ${volumes[0]} mm³, ×1 ${volumes[1]} mm³`);
}
