// The icon table: its keys in order, the three forms of its drawings, the keys that share one
// drawing, the picker's hidden keys, the lookup, and that the committed block is what the
// generator makes from the pinned icon package.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadBlocksInWindow } from '../../support/page.mjs';
import { buildIconBlock, BLOCK_FILE, LICENSE_FILE, licenseText, rescalePath } from '../../../tools/make-icons.mjs';

const window = await loadBlocksInWindow(['quvo-icons']);
const { QUVO3D } = window;

const KEYS = ('baseObjects objectsToSubtract objectsToIntersect delete copy color addfile saveas download preview close ' +
  'move rotate scalex scaley scalez offset cube cylinder sphere triangle cone torus stretch union subtract intersect ' +
  'diameter majorDiameter tubeDiameter tapering x y z value min max length height depth width degree settings mp2 mp3 ' +
  'mp4 mp5 mp6 mp7 mp8 mp9 mp10 circle parameter visible check invisible add save folder sketch project info link ' +
  'attachmentVids polygons segments qrcode mirror thread rows columns instanceCount CSG BREP includepart printbed ' +
  'partvalues part partgroup translateX translateY translateZ rotateX rotateY rotateZ hexagonalGrid text svg bumpmesh ' +
  'slice corners finish rectangle triangle2d radialArray rectangularGrid gcode grid inputstyle isimportant newfile ' +
  'openfile import exportfile savefile expert extruder slicing filament fdm factory sendfile manufactory firstlayer ' +
  'support slicer firstLayerBedTemp firstLayerFanSpeed firstLayerFillRate firstLayerLineMult firstLayerNozzleTemp ' +
  'firstLayerPrintMult firstLayerRate firstSliceHeight outputBedTemp outputFanSpeed outputFeedrate outputFinishrate ' +
  'outputSeekrate outputTemp sliceBottomLayers sliceFillAngle sliceFillOverlap sliceFillSparse sliceFillType ' +
  'sliceHeight sliceShells sliceSupportAngle sliceSupportArea sliceSupportDensity sliceSupportEnable sliceSupportGap ' +
  'sliceSupportOffset sliceSupportSize sliceTopLayers SliceFillType base invert keepRatio lathe loft merge2d plate ' +
  'bumpmeshCylinder drehteil drehteile drillbit extrudetwist feed fraese operation outershell plates stock tool ' +
  'toolbit bottom innercuts outcut top cncLathe').split(' ');

const SHARED = [
  ['baseObjects', 'union'], ['objectsToSubtract', 'subtract'], ['objectsToIntersect', 'intersect'],
  ['scalex', 'width', 'translateX'], ['scaley', 'depth', 'translateY'], ['scalez', 'translateZ'],
  ['offset', 'tapering'], ['cube', 'outershell'], ['diameter', 'majorDiameter'], ['tubeDiameter', 'SliceFillType'],
  ['y', 'length'], ['degree', 'rotateZ'], ['link', 'attachmentVids', 'polygons'], ['rectangularGrid', 'grid'],
  ['slicer', 'sliceHeight'], ['firstLayerFillRate', 'outputFeedrate'], ['firstLayerRate', 'feed'], ['lathe', 'drehteile'],
];

const LETTERS = { x: ['X', 32], y: ['Y', 32], z: ['Z', 32], length: ['Y', 32], height: ['Z', 36] };
const SIGNS = { value: '=', min: '-', max: '+' };

const PATH_ICON = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" height="20px" viewBox="0 -960 960 960" width="20px" fill="currentColor"><path d="[^"]+"\/><\/svg>$/;
const SETTINGS_ICON = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" height="20px" viewBox="0 0 24 24" width="20px" fill="currentColor"><path d="[^"]+"\/><\/svg>$/;

test('172 keys in table order', () => {
  assert.equal(KEYS.length, 172);
  assert.deepEqual(Object.keys(QUVO3D.icons), KEYS);
});

test('every drawing has one of the three forms', () => {
  const forms = { path: 0, settings: 0, letter: 0 };
  for (const key of KEYS) {
    const svg = QUVO3D.icons[key];
    if (key === 'settings') {
      assert.match(svg, SETTINGS_ICON);
      forms.settings++;
    } else if (LETTERS[key] || SIGNS[key]) {
      const document = new window.DOMParser().parseFromString(svg, 'image/svg+xml');
      const root = document.documentElement;
      assert.equal(root.getAttribute('viewBox'), '0 0 36 36', key);
      const text = root.querySelector('g > text');
      assert.equal(text.getAttribute('font-family'), 'Noto Sans JP, sans-serif');
      assert.equal(text.getAttribute('font-size'), '36');
      assert.equal(text.getAttribute('stroke-width'), '0');
      assert.equal(text.getAttribute('fill'), 'currentColor');
      if (LETTERS[key]) {
        const [character, size] = LETTERS[key];
        assert.equal(text.textContent, character, key);
        assert.equal(root.getAttribute('width'), size + 'px', key);
        assert.equal(root.getAttribute('height'), size + 'px', key);
        assert.deepEqual([text.getAttribute('x'), text.getAttribute('y')], ['7.56253', '31.43735']);
      } else {
        assert.equal(text.textContent, SIGNS[key], key);
        assert.equal(root.getAttribute('width'), '32px');
        assert.equal(root.getAttribute('style'), 'margin-top: -8px;');
        assert.deepEqual(['x', 'y', 'text-anchor', 'dominant-baseline'].map((name) => text.getAttribute(name)), ['18', '20', 'middle', 'central']);
      }
      forms.letter++;
    } else {
      assert.match(svg, PATH_ICON, key);
      forms.path++;
    }
  }
  assert.deepEqual(forms, { path: 163, settings: 1, letter: 8 });
});

test('exactly the listed keys share a drawing; every other drawing is its own', () => {
  const byDrawing = new Map();
  for (const key of KEYS) byDrawing.set(QUVO3D.icons[key], [...(byDrawing.get(QUVO3D.icons[key]) || []), key]);
  const groups = [...byDrawing.values()].filter((keys) => keys.length > 1);
  assert.deepEqual(groups.map((keys) => keys.join(' ')).sort(), SHARED.map((keys) => keys.join(' ')).sort());
  // The four settings groups that the old table defined twice have drawings of their own.
  const own = ['slicing', 'filament', 'firstlayer', 'support'].map((key) => QUVO3D.icons[key]);
  assert.equal(new Set(own).size, 4);
});

test('the icon picker offers 157 keys from delete to cncLathe', () => {
  assert.equal(QUVO3D.iconsHidden.length, 15);
  const offered = KEYS.filter((key) => !QUVO3D.iconsHidden.includes(key));
  assert.equal(offered.length, 157);
  assert.deepEqual(offered.slice(0, 3), ['delete', 'copy', 'color']);
  assert.deepEqual(offered.slice(-2), ['top', 'cncLathe']);
  // Keys the old table defined twice stand at their first place.
  const at = offered.indexOf('extruder');
  assert.deepEqual(offered.slice(at, at + 3), ['extruder', 'slicing', 'filament']);
});

test('icon looks a key up and gives "" for anything else', () => {
  assert.equal(QUVO3D.icon('height'), QUVO3D.icons.height);
  assert.match(QUVO3D.icon('height'), /width="36px"/);
  assert.match(QUVO3D.icon('z'), /width="32px"/);
  for (const key of ['nope', '', undefined, null, 'constructor', '__proto__', 'toString']) {
    assert.equal(QUVO3D.icon(key), '', String(key));
  }
});

test('rescaling moves the 960-unit square onto the 24-unit one', () => {
  assert.equal(rescalePath('M480-960L960 0H0V-480Z', 24), 'M12 0L24 24H0V12Z');
  assert.equal(rescalePath('m480-960 l40 -40q40 40 80 80t40 0z', 24), 'm12 0l1-1q1 1 2 2t1 0z');
  assert.throws(() => rescalePath('M0 0A1 1 0 0 1 2 2', 24), /not handled/);
});

test('the committed block and licence are what the generator makes', () => {
  assert.equal(fs.readFileSync(BLOCK_FILE, 'utf8'), buildIconBlock(), 'run node tools/make-icons.mjs');
  assert.equal(fs.readFileSync(LICENSE_FILE, 'utf8'), licenseText());
  assert.match(licenseText(), /Apache License/);
});
