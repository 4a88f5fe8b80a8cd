#!/usr/bin/env node
// Writes the page's icon table, app/tuvel/blocks/ui/quvo-icons.js, from the Material Symbols drawings
// of the pinned npm package @material-symbols/svg-400 (outlined style, Apache License 2.0), and
// copies that licence to third_party/material-symbols/LICENSE.
//
// The output is committed rather than made during the build: the page is assembled from the
// source blocks only, the table changes only when someone picks another drawing, and a review
// then sees the change. tests/node/page/icons.test.mjs runs `buildIconBlock` and fails when the
// committed file differs, so the two cannot drift apart.
//
// Each entry of ICONS names the drawing of one key, in table order. Keys that share a drawing
// name the same symbol; every other symbol is used once. Three forms come out: a Material
// drawing on its 960-unit square; "settings", the same kind of drawing rescaled to a 24-unit
// square; and the letter icons, which are text in the current colour.
//
// Usage: node tools/make-icons.mjs   (writes the block and the licence copy)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SYMBOLS_DIR = path.join(REPO_DIR, 'node_modules/@material-symbols/svg-400');
export const BLOCK_FILE = path.join(REPO_DIR, 'app/tuvel/blocks/ui/quvo-icons.js');
export const LICENSE_FILE = path.join(REPO_DIR, 'third_party/material-symbols/LICENSE');

const symbol = (name) => ({ symbol: name });
const symbol24 = (name) => ({ symbol: name, square: 24 });
// A letter at the axis-letter place, or a sign centred in the box.
const letter = (text, size = 32) => ({ letter: text, size });
const sign = (text) => ({ sign: text, size: 32 });

// Key → drawing, in table order.
export const ICONS = [
  ['baseObjects', symbol('join')],
  ['objectsToSubtract', symbol('join_left')],
  ['objectsToIntersect', symbol('join_inner')],
  ['delete', symbol('delete')],
  ['copy', symbol('content_copy')],
  ['color', symbol('palette')],
  ['addfile', symbol('upload_file')],
  ['saveas', symbol('save_as')],
  ['download', symbol('download')],
  ['preview', symbol('preview')],
  ['close', symbol('close')],
  ['move', symbol('open_with')],
  ['rotate', symbol('3d_rotation')],
  ['scalex', symbol('arrow_range')],
  ['scaley', symbol('open_in_full')],
  ['scalez', symbol('height')],
  ['offset', symbol('padding')],
  ['cube', symbol('deployed_code')],
  ['cylinder', symbol('database')],
  ['sphere', symbol('sports_baseball')],
  ['triangle', symbol('change_history')],
  ['cone', symbol('filter_alt')],
  ['torus', symbol('donut_large')],
  ['stretch', symbol('zoom_out_map')],
  ['union', symbol('join')],
  ['subtract', symbol('join_left')],
  ['intersect', symbol('join_inner')],
  ['diameter', symbol('block')],
  ['majorDiameter', symbol('block')],
  ['tubeDiameter', symbol('adjust')],
  ['tapering', symbol('padding')],
  ['x', letter('X')],
  ['y', letter('Y')],
  ['z', letter('Z')],
  ['value', sign('=')],
  ['min', sign('-')],
  ['max', sign('+')],
  ['length', letter('Y')],
  ['height', letter('Z', 36)],
  ['depth', symbol('open_in_full')],
  ['width', symbol('arrow_range')],
  ['degree', symbol('rotate_right')],
  ['settings', symbol24('settings')],
  ['mp2', symbol('2mp')],
  ['mp3', symbol('3mp')],
  ['mp4', symbol('4mp')],
  ['mp5', symbol('5mp')],
  ['mp6', symbol('6mp')],
  ['mp7', symbol('7mp')],
  ['mp8', symbol('8mp')],
  ['mp9', symbol('9mp')],
  ['mp10', symbol('10mp')],
  ['circle', symbol('circle')],
  ['parameter', symbol('tune')],
  ['visible', symbol('visibility')],
  ['check', symbol('check')],
  ['invisible', symbol('visibility_off')],
  ['add', symbol('add')],
  ['save', symbol('save')],
  ['folder', symbol('folder')],
  ['sketch', symbol('draw')],
  ['project', symbol('inventory_2')],
  ['info', symbol('info')],
  ['link', symbol('link')],
  ['attachmentVids', symbol('link')],
  ['polygons', symbol('link')],
  ['segments', symbol('timeline')],
  ['qrcode', symbol('qr_code')],
  ['mirror', symbol('flip')],
  ['thread', symbol('reorder')],
  ['rows', symbol('table_rows')],
  ['columns', symbol('view_column')],
  ['instanceCount', symbol('tag')],
  ['CSG', symbol('category')],
  ['BREP', symbol('view_in_ar')],
  ['includepart', symbol('extension')],
  ['printbed', symbol('crop_landscape')],
  ['partvalues', symbol('list_alt')],
  ['part', symbol('widgets')],
  ['partgroup', symbol('workspaces')],
  ['translateX', symbol('arrow_range')],
  ['translateY', symbol('open_in_full')],
  ['translateZ', symbol('height')],
  ['rotateX', symbol('rotate_90_degrees_cw')],
  ['rotateY', symbol('rotate_90_degrees_ccw')],
  ['rotateZ', symbol('rotate_right')],
  ['hexagonalGrid', symbol('hive')],
  ['text', symbol('text_fields')],
  ['svg', symbol('shapes')],
  ['bumpmesh', symbol('landscape')],
  ['slice', symbol('layers')],
  ['corners', symbol('rounded_corner')],
  ['finish', symbol('texture')],
  ['rectangle', symbol('rectangle')],
  ['triangle2d', symbol('signal_cellular_0_bar')],
  ['radialArray', symbol('motion_photos_on')],
  ['rectangularGrid', symbol('grid_view')],
  ['gcode', symbol('code')],
  ['grid', symbol('grid_view')],
  ['inputstyle', symbol('style')],
  ['isimportant', symbol('star')],
  ['newfile', symbol('note_add')],
  ['openfile', symbol('folder_open')],
  ['import', symbol('move_to_inbox')],
  ['exportfile', symbol('ios_share')],
  ['savefile', symbol('file_save')],
  ['expert', symbol('psychology')],
  ['extruder', symbol('colorize')],
  ['slicing', symbol('stacks')],
  ['filament', symbol('gesture')],
  ['fdm', symbol('print')],
  ['factory', symbol('factory')],
  ['sendfile', symbol('send')],
  ['manufactory', symbol('precision_manufacturing')],
  ['firstlayer', symbol('counter_1')],
  ['support', symbol('foundation')],
  ['slicer', symbol('format_line_spacing')],
  ['firstLayerBedTemp', symbol('heat')],
  ['firstLayerFanSpeed', symbol('mode_fan')],
  ['firstLayerFillRate', symbol('speed')],
  ['firstLayerLineMult', symbol('line_weight')],
  ['firstLayerNozzleTemp', symbol('device_thermostat')],
  ['firstLayerPrintMult', symbol('percent')],
  ['firstLayerRate', symbol('fast_forward')],
  ['firstSliceHeight', symbol('vertical_distribute')],
  ['outputBedTemp', symbol('thermostat')],
  ['outputFanSpeed', symbol('air')],
  ['outputFeedrate', symbol('speed')],
  ['outputFinishrate', symbol('flag')],
  ['outputSeekrate', symbol('trending_flat')],
  ['outputTemp', symbol('local_fire_department')],
  ['sliceBottomLayers', symbol('border_bottom')],
  ['sliceFillAngle', symbol('architecture')],
  ['sliceFillOverlap', symbol('stack')],
  ['sliceFillSparse', symbol('blur_on')],
  ['sliceFillType', symbol('pattern')],
  ['sliceHeight', symbol('format_line_spacing')],
  ['sliceShells', symbol('border_outer')],
  ['sliceSupportAngle', symbol('text_rotation_angleup')],
  ['sliceSupportArea', symbol('square_foot')],
  ['sliceSupportDensity', symbol('grain')],
  ['sliceSupportEnable', symbol('toggle_on')],
  ['sliceSupportGap', symbol('space_bar')],
  ['sliceSupportOffset', symbol('format_indent_increase')],
  ['sliceSupportSize', symbol('photo_size_select_large')],
  ['sliceTopLayers', symbol('border_top')],
  ['SliceFillType', symbol('adjust')],
  ['base', symbol('horizontal_rule')],
  ['invert', symbol('invert_colors')],
  ['keepRatio', symbol('aspect_ratio')],
  ['lathe', symbol('autorenew')],
  ['loft', symbol('diamond')],
  ['merge2d', symbol('merge_type')],
  ['plate', symbol('crop_square')],
  ['bumpmeshCylinder', symbol('panorama_horizontal')],
  ['drehteil', symbol('cyclone')],
  ['drehteile', symbol('autorenew')],
  ['drillbit', symbol('tools_power_drill')],
  ['extrudetwist', symbol('tornado')],
  ['feed', symbol('fast_forward')],
  ['fraese', symbol('construction')],
  ['operation', symbol('build')],
  ['outershell', symbol('deployed_code')],
  ['plates', symbol('auto_awesome_mosaic')],
  ['stock', symbol('inventory')],
  ['tool', symbol('handyman')],
  ['toolbit', symbol('carpenter')],
  ['bottom', symbol('vertical_align_bottom')],
  ['innercuts', symbol('crop_free')],
  ['outcut', symbol('content_cut')],
  ['top', symbol('vertical_align_top')],
  ['cncLathe', symbol('engineering')],
];

// Keys that the parameter objects' icon picker does not offer.
export const HIDDEN = [
  'length', 'height', 'parameter', 'baseObjects', 'objectsToSubtract', 'objectsToIntersect',
  'attachmentVids', 'polygons', 'grid', 'translateX', 'translateY', 'translateZ', 'depth', 'width',
  'degree',
];

const SVG_NS = 'http://www.w3.org/2000/svg';

function readSymbolPath(name) {
  const file = path.join(SYMBOLS_DIR, 'outlined', name + '.svg');
  if (!fs.existsSync(file)) throw new Error(`make-icons: no symbol "${name}" in ${SYMBOLS_DIR}/outlined`);
  const text = fs.readFileSync(file, 'utf8');
  const paths = [...text.matchAll(/<path\b[^>]*\bd="([^"]+)"/g)];
  if (!text.includes('viewBox="0 -960 960 960"') || paths.length !== 1) {
    throw new Error(`make-icons: symbol "${name}" is not one path on the 960-unit square`);
  }
  return paths[0][1];
}

// Argument roles of each path command (x or y coordinates). Arcs are not handled: their flags may be
// written without separators, and no drawing in use has one.
const ARGUMENT_ROLES = { m: 'xy', l: 'xy', t: 'xy', h: 'x', v: 'y', q: 'xyxy', s: 'xyxy', c: 'xyxyxy', z: '' };

function formatNumber(value) {
  const rounded = Math.round(value * 1000) / 1000;
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

// Rescales path data from the 960-unit square (y from -960 to 0) to a square of `size` units with
// y from 0 to size. Absolute y coordinates move by 960 first; relative ones only scale (except the
// first pair of a path that opens with a relative move, which counts as absolute).
export function rescalePath(data, size) {
  const factor = size / 960;
  const tokens = data.match(/[a-zA-Z]|-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/g) || [];
  let out = '';
  let command = null;
  let roles = '';
  let index = 0;
  let numbersSeen = 0;
  for (const token of tokens) {
    if (/[a-zA-Z]/.test(token)) {
      command = token;
      roles = ARGUMENT_ROLES[token.toLowerCase()];
      if (roles === undefined) throw new Error(`make-icons: path command ${token} is not handled`);
      index = 0;
      out += token;
      continue;
    }
    if (!roles) throw new Error('make-icons: a number without a command in path data');
    const role = roles[index % roles.length];
    const absolute = command === command.toUpperCase() || numbersSeen < 2;
    let value = Number(token);
    value = (role === 'y' && absolute ? value + 960 : value) * factor;
    const text = formatNumber(value);
    const last = out.charAt(out.length - 1);
    out += (index === 0 || text.startsWith('-') || /[a-zA-Z]/.test(last) ? '' : ' ') + text;
    index++;
    numbersSeen++;
  }
  return out;
}

function pathIcon(data, square) {
  const viewBox = square === 24 ? '0 0 24 24' : '0 -960 960 960';
  return `<svg xmlns="${SVG_NS}" height="20px" viewBox="${viewBox}" width="20px" fill="currentColor"><path d="${data}"/></svg>`;
}

function textIcon({ letter: letterText, sign: signText, size }) {
  const font = 'font-family="Noto Sans JP, sans-serif" font-size="36" stroke-width="0" fill="currentColor"';
  const box = `width="${size}px" height="${size}px" viewBox="0 0 36 36"`;
  if (letterText !== undefined) {
    return `<svg xmlns="${SVG_NS}" ${box}><g><text x="7.56253" y="31.43735" ${font}>${letterText}</text></g></svg>`;
  }
  return `<svg xmlns="${SVG_NS}" ${box} style="margin-top: -8px;"><g><text x="18" y="20" text-anchor="middle" dominant-baseline="central" ${font}>${signText}</text></g></svg>`;
}

export function iconMarkup(drawing) {
  if (drawing.symbol === undefined) return textIcon(drawing);
  const data = readSymbolPath(drawing.symbol);
  return drawing.square ? pathIcon(rescalePath(data, drawing.square), drawing.square) : pathIcon(data);
}

const HEADER = `// The page's icon set: \`QUVO3D.icons\` (key → one SVG element as text, in table order),
// \`QUVO3D.icon\` (key → that text, "" for an unknown key) and \`QUVO3D.iconsHidden\` (the keys that
// the parameter objects' icon picker leaves out). Icons are filled with the current text colour,
// so every theme colours them.
//
// Generated by tools/make-icons.mjs; do not edit by hand. The drawings are Material Symbols
// (outlined, weight 400) from the npm package @material-symbols/svg-400, under the Apache License
// 2.0 (third_party/material-symbols/LICENSE); the letter icons are our own.
`;

export function buildIconBlock() {
  const keys = new Set();
  const lines = ICONS.map(([key, drawing]) => {
    if (keys.has(key)) throw new Error(`make-icons: key ${key} is listed twice`);
    keys.add(key);
    return `  ${JSON.stringify(key)}: ${JSON.stringify(iconMarkup(drawing))},`;
  });
  for (const key of HIDDEN) {
    if (!keys.has(key)) throw new Error(`make-icons: hidden key ${key} is not in the table`);
  }
  return HEADER + `
var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

QUVO3D.icons = {
${lines.join('\n')}
};

QUVO3D.iconsHidden = ${JSON.stringify(HIDDEN)};

QUVO3D.icon = function (key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(QUVO3D.icons, key) ? QUVO3D.icons[key] : '';
};
`;
}

export function licenseText() {
  return fs.readFileSync(path.join(SYMBOLS_DIR, 'LICENSE'), 'utf8');
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  for (const [file, text] of [[BLOCK_FILE, buildIconBlock()], [LICENSE_FILE, licenseText()]]) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}
