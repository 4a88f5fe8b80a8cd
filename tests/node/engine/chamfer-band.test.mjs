// The chamfer band on the real engine module, against its definition: the loft from the outline
// out to its offset by the band's width less the loft in to its inset, both from the outline moved
// by the apex shift. The band is built as one hollow loft whose free side starts a little apart, so
// only that side may differ: what the band takes from the material must be what the two lofts'
// Boolean takes, for outlines whose inset is one polygon, several or none, on either side of the
// material and widening either way.
import test from 'node:test';
import assert from 'node:assert/strict';

import { apexShiftFor, chamferBand } from '../../../engine/builders/chamfer.js';
import { loft } from '../../../engine/builders/loft.js';
import { scoped } from '../../../engine/memory/scope.js';
import { differenceOutlines, outlineFromRings, roundOffset } from '../../../engine/outline/outlines.js';
import { extrudeOutline } from '../../../engine/solid/solids.js';
import { assertClose, loadEngine } from '../../support/engine.mjs';

const m = await loadEngine();
const SEGMENTS = 32;

const box = (x0, y0, x1, y1) => [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];

function bandByDefinition(scope, outline, c, widensUpwards, apexShift) {
  const shift = Math.abs(apexShift);
  const shifted = scope.add(roundOffset(outline, apexShift, SEGMENTS));
  const width = c + shift;
  const between = (wide) => scope.add(widensUpwards ? loft(m, shifted, wide, width, 0, 0, 0) : loft(m, wide, shifted, width, 0, 0, 0));
  const outer = between(scope.add(roundOffset(shifted, width, SEGMENTS)));
  const inner = between(scope.add(roundOffset(shifted, -width, SEGMENTS)));
  const band = scope.add(outer.subtract(inner));
  return widensUpwards ? scope.add(band._Translate({ x: 0, y: 0, z: -shift })) : band;
}

test('the chamfer band takes from the material what its two lofts take', () => {
  const outlines = [
    ['square', [box(0, 0, 10, 10)]],
    ['L-shape', [[[0, 0], [10, 0], [10, 4], [4, 4], [4, 10], [0, 10]]]],
    // Its inset by the band's width falls apart into two squares.
    ['two squares joined by a narrow bridge', [[[0, 0], [6, 0], [6, 2.5], [10, 2.5], [10, 0], [16, 0], [16, 6], [10, 6], [10, 3.5], [6, 3.5], [6, 6], [0, 6]]]],
    // Nothing is left of its inset.
    ['strip narrower than the band', [box(0, 0, 10, 1.5)]],
  ];
  for (const [name, rings] of outlines) {
    for (const materialInside of [true, false]) {
      for (const widensUpwards of [true, false]) {
        scoped((scope) => {
          const c = 1;
          const outline = scope.add(outlineFromRings(m, rings));
          const shift = apexShiftFor(c);
          const apexShift = materialInside ? shift : -shift;
          // The material beside the outline's edge, over the band's whole height.
          const around = scope.add(outlineFromRings(m, [box(-5, -5, 25, 25)]));
          const side = materialInside ? outline : scope.add(differenceOutlines(m, around, [outline]));
          const material = scope.add(scope.add(extrudeOutline(m, side, c + 2))._Translate({ x: 0, y: 0, z: -1 }));
          const expected = scope.add(material.subtract(bandByDefinition(scope, outline, c, widensUpwards, apexShift))).volume();
          const band = scope.add(chamferBand(m, outline, c, SEGMENTS, widensUpwards, apexShift));
          const left = scope.add(material.subtract(band)).volume();
          const label = `${name}, material ${materialInside ? 'inside' : 'outside'}, widening ${widensUpwards ? 'upwards' : 'downwards'}`;
          assert.ok(material.volume() - expected > 1, `${label}: the band takes something`);
          assertClose(assert, left, expected, 1e-7 * expected, label);
        });
      }
    }
  }
});
