// The structure of every locale profile: which menus, categories, object types, default objects,
// field labels and maker buttons a profile holds, and every value that is the same in all languages
// (numbers, Choice lists, vids, keys). The words live in one text table per language beside this
// file (texts/<tag>.mjs); `text(...)` marks the places where a word of that table goes in.
// tools/generate-locales.mjs joins the two, so every language of a profile has the same structure
// by construction.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));

// A place for a word: the path of segments into a language's text table. Segments are separate
// because keys such as "tool.diameter" or "gcode.3mf" contain dots themselves.
export class TextRef {
  constructor(segments) {
    this.segments = segments;
  }
}
export function text(...segments) {
  return new TextRef(segments);
}

function gcodeLines(file) {
  return fs.readFileSync(path.join(HERE, 'gcode', file), 'utf8').replace(/\n$/, '').split('\n');
}

// The languages, in the order of the language switch's list; each has a text table. Every language
// gets the profiles that are offered in all languages; the others exist only in German and English.
export const LANGUAGE_TAGS = [
  'de-de', 'en-en', 'fr-fr', 'es-es', 'it-it', 'pt-pt', 'ca-ca', 'gl-gl', 'nl-nl', 'sv-sv', 'da-da', 'no-no', 'is-is',
  'fi-fi', 'el-el', 'ga-ga', 'cy-cy', 'eu-eu', 'lb-lb', 'zh-zh', 'hi-hi', 'ar-ar', 'bn-bn', 'ru-ru', 'ur-ur', 'id-id',
  'ja-ja', 'sw-sw', 'sk-sk',
];
export const GERMAN_AND_ENGLISH = ['de-de', 'en-en'];

export const MAIN_MENU_KEYS = ['preview', 'rename', 'new', 'open', 'import', 'importMerge', 'save', 'export'];

export const OPT_MENU_KEYS = [
  'resetLabel', 'defaults', 'uiColorSetterLabel', 'uiColorSetterOff', 'uiColorSetterOn', 'urlLabel',
  'urlPlaceholder', 'load', 'viewLabel', 'viewMatcapAuto', 'viewMatcap', 'viewMatcapLight', 'viewStandard',
  'viewWireframe', 'rotationLabel', 'rotSlow', 'rotMid', 'rotFast', 'autoRotateLabel', 'autoRotateStart',
  'autoRotateStop', 'designLabel', 'designLight', 'designDark', 'gridLabel', 'gridToggle', 'fullscreenLabel',
  'fullscreenToggle', 'lightMovementLabel', 'lightOff', 'lightCircular', 'lightSpherical', 'orderLabel',
  'orderNewest', 'orderOldest', 'localeUrlPlaceholder', 'localeUrlLabel', 'loadQuvo', 'loadMenu',
];
// Only the English profiles and every basis file carry the auto-centre texts; the page falls back to
// fixed German texts elsewhere.
export const AUTO_CENTRE_KEYS = ['autoCenterActiveLabel', 'autoCenterActiveOn', 'autoCenterActiveOff'];
export const AUTO_CENTRE_LANGUAGES = ['en-en'];

export const CATEGORY_KEYS = ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers'];

// Object types in the order of `objectTypes`. `params` names the field groups of the type; without
// it they are the placement groups and the own fields of its first default. The German and English
// files name one leading group more for two types than the files of the other languages
// (`paramsElsewhere`); the page reads none of these lists.
export const OBJECT_TYPES = [
  { type: 'cube' }, { type: 'cylinder' }, { type: 'sphere' }, { type: 'triangle' }, { type: 'cone' },
  { type: 'torus' }, { type: 'union' }, { type: 'subtract' }, { type: 'intersect' }, { type: 'stretch' },
  { type: 'mirror' }, { type: 'rectangle' }, { type: 'circle' }, { type: 'triangle2d' },
  { type: 'merge2d', params: ['move', 'union', 'subtract', 'intersect', 'size', 'mirror', 'copies'],
    paramsElsewhere: ['union', 'subtract', 'intersect', 'size', 'mirror', 'copies'] },
  { type: 'plate' }, { type: 'lathe' }, { type: 'loft' }, { type: 'extrudetwist' }, { type: 'thread' },
  { type: 'text' }, { type: 'svg' }, { type: 'bumpmesh' }, { type: 'bumpmeshCylinder' }, { type: 'slice' },
  { type: 'parameter', params: ['name', 'value', 'info'], paramsElsewhere: ['value', 'info'] },
  { type: 'polygons' }, { type: 'includepart' },
  { type: 'rectangularGrid' }, { type: 'radialArray' }, { type: 'hexagonalGrid' }, { type: 'slicer' },
  { type: 'fdm' }, { type: 'factory' }, { type: 'drillbit' }, { type: 'fraese' }, { type: 'toolbit' },
  { type: 'cncLathe' },
];
// The label of the printer's slicer reference, kept in `objectTypes` as a plain text beside the types.
export const PRINTER_SLICER_LABEL = 'fdm.slicer';

// Default objects, in list order. `id` names the entry's words in the text tables (`defaults.<id>`);
// `placement` is "3D" (move x, y, z and rotate), "flat" (move x, y, rotate) or absent (neither);
// `menuLabel` says whether the entry has an add-menu text of its own.
const EMPTY = '';
const SLICER_SHARED = {
  slicing: { layer_height: 0.2, wall_loops: 2, bottom_shell_layers: 3, top_shell_layers: 5, sparse_infill_density: 15,
    sparse_infill_pattern: '|*grid|gyroid|rectilinear|line|triangles|tri-hexagon|cubic|honeycomb|lightning|concentric' },
  support: { enable_support: true, support_type: '|normal(auto)|*tree(auto)|normal(manual)|tree(manual)', support_threshold_angle: 30 },
  expert: { spiral_mode: false, wall_generator: '|arachne|*classic', elefant_foot_compensation: 0.075, xy_contour_compensation: 0,
    xy_hole_compensation: 0, skirt_loops: 0, skirt_distance: 2 },
};
const FILAMENT_TYPES = ['PLA', 'PETG', 'TPU', 'ABS', 'ASA'];
const PRINTER_MODELS = ['Bambu Lab A1', 'Bambu Lab A1 Mini', 'Bambu Lab H2S', 'Bambu Lab A2L'];

// A Choice list of the options with the chosen one starred.
function choice(options, chosen) {
  return options.map((option) => '|' + (option === chosen ? '*' : '') + option).join('');
}

function slicer(variant, filament, firstlayerTemps) {
  return {
    id: 'slicer.' + variant, type: 'slicer', variant, menuLabel: true,
    fields: {
      slicing: SLICER_SHARED.slicing,
      filament: {
        filament_type: choice(FILAMENT_TYPES, variant), filament_colour: filament.colour,
        nozzle_temperature: filament.nozzle, bed_temperature: filament.bed, min_fan_speed: filament.minFan,
        max_fan_speed: filament.maxFan, filament_flow_ratio: filament.flow, pressure_advance: 0,
        retraction_length: filament.retraction, retraction_speed: 30, z_hop: 0.4, outer_wall_speed: 200,
        inner_wall_speed: 300, sparse_infill_speed: 270, travel_speed: 700,
      },
      firstlayer: {
        initial_layer_height: 0.2, initial_layer_nozzle_temp: firstlayerTemps.nozzle,
        initial_layer_bed_temp: firstlayerTemps.bed, initial_layer_speed: 50,
        brim_type: '|*no_brim|outer_only|inner_only|outer_and_inner', brim_width: 0,
      },
      support: SLICER_SHARED.support,
      expert: SLICER_SHARED.expert,
    },
  };
}

function printer({ id, variant, vid, model, bed, gcode }) {
  return {
    id, type: 'fdm', variant, vid, menuLabel: variant !== undefined,
    fields: {
      slicer: EMPTY,
      printbed: { deviceName: choice(PRINTER_MODELS, model), bedWidth: bed[0], bedDepth: bed[1], maxHeight: bed[2] },
      extruder: { nozzle_diameter: 0.4 },
      expert: { outputFormat: '|*gcode.3mf|gcode' },
      gcode: { machine_start_gcode: gcodeLines(gcode + '-start.gcode'), machine_end_gcode: gcodeLines(gcode + '-end.gcode') },
    },
  };
}

const MILLING_TOOL = { spindleDir: '|*cw|ccw', coolant: '|*off|flood|mist', entryMode: '|*plunge|helix|ramp' };

export const DEFAULTS = [
  { id: 'cube', type: 'cube', color: '#5ffa05ff', placement: '3D', fields: { size: { x: 20, y: 30, z: 10, offset: 0 } } },
  { id: 'cylinder', type: 'cylinder', color: '#e68619ff', placement: '3D', fields: { size: { diameter: 10, height: 40, tapering: 0, segments: 0 } } },
  { id: 'sphere', type: 'sphere', color: '#3814ebff', placement: '3D', fields: { size: { diameter: 30 } } },
  { id: 'triangle', type: 'triangle', color: '#ee1166ff', placement: '3D', fields: { size: { width: 30, height: 30, depth: 20 } } },
  { id: 'cone', type: 'cone', color: '#fb04ceff', placement: '3D', fields: { size: { diameter: 20, height: 30 } } },
  { id: 'torus', type: 'torus', color: '#ec1383ff', placement: '3D', fields: { size: { majorDiameter: 40, tubeDiameter: 10 } } },
  { id: 'union', type: 'union', color: '#17d7e8ff', placement: '3D', fields: { baseObjects: [] } },
  { id: 'subtract', type: 'subtract', color: '#1bcbafff', placement: '3D', fields: { baseObjects: [], subtractObjects: [] } },
  { id: 'intersect', type: 'intersect', color: '#d5e9b7ff', placement: '3D', fields: { baseObjects: [], intersectObjects: [] } },
  { id: 'stretch', type: 'stretch', color: '#200df2ff', placement: '3D', fields: { baseObjects: [], scale: { x: 100, y: 100, z: 100 } } },
  { id: 'mirror', type: 'mirror', color: '#a9a9a9ff', placement: '3D', fields: { baseObjects: [], mirror: { axis: 'x', offset: 0 } } },
  { id: 'rectangularGrid', type: 'rectangularGrid', color: '#ffffffff', placement: '3D', fields: { baseObjects: [], grid: { rows: 3, columns: 3, x: 100, y: 100 } } },
  { id: 'radialArray', type: 'radialArray', color: '#ffc0cbff', placement: '3D', fields: { baseObjects: [], grid: { instanceCount: 8, degree: 360, height: 0 } } },
  { id: 'hexagonalGrid', type: 'hexagonalGrid', color: '#ffd700ff', placement: '3D', fields: { baseObjects: [], grid: { rows: 4, columns: 4, x: 10, y: 10 } } },
  { id: 'parameter', type: 'parameter', color: '#ffa500ff',
    fields: { value: { value: 0, min: 0, max: 0 }, info: { icon: EMPTY, inputstyle: 'number', isimportant: 0 } } },
  { id: 'polygons', type: 'polygons', color: '#5ffa05ff', placement: '3D', fields: { attachmentVids: [] } },
  { id: 'includepart', type: 'includepart', color: '#5ffa05ff', placement: '3D', fields: { attachmentVid: null, partvalues: [] } },
  { id: 'factory', type: 'factory',
    fields: {
      sendfile: { url: EMPTY, format: 'stl', buttontext: text('defaults', 'factory', 'buttontext'),
        subtext: text('defaults', 'factory', 'subtext'), subimage: EMPTY },
      manufactory: { websiteurl: EMPTY, name: EMPTY, street: EMPTY, streetNumber: EMPTY, postalCode: EMPTY, city: EMPTY,
        country: EMPTY, phone: EMPTY, email: EMPTY, contactPerson: EMPTY, taxId: EMPTY },
    } },
  { id: 'rectangle', type: 'rectangle', color: '#FF5555ff', placement: 'flat', fields: { size: { x: 40, y: 50, corners: 3 } } },
  { id: 'circle', type: 'circle', color: '#55FF55ff', placement: 'flat', fields: { size: { diameter: 5, segments: 0 } } },
  { id: 'triangle2d', type: 'triangle2d', color: '#5555FFff', placement: 'flat', fields: { size: { x: 100, y: 50, width: 0 } } },
  { id: 'merge2d', type: 'merge2d', color: '#FFFF55ff', placement: 'flat',
    fields: { union: [], subtract: [], intersect: [],
      size: { offset: 0, scalex: 100, scaley: 100, mirror: '|*none|x|y', copies: '|*none|radial|grid|hex', copiesCount: 6,
        copiesDegree: 360, copiesRows: 3, copiesColumns: 3, copiesX: 10, copiesY: 10 } } },
  { id: 'plate', type: 'plate', color: '#FF9955ff', placement: '3D',
    fields: { outershell: EMPTY, innercuts: [], size: { depth: 3, offset: 0, faseTopOuter: 0, faseTopInner: 0 } } },
  { id: 'lathe', type: 'lathe', color: '#AA77FFff', placement: '3D', fields: { outcut: [], innercuts: [], size: { segments: 0 } } },
  { id: 'loft', type: 'loft', color: '#66CC99ff', placement: '3D', fields: { bottom: [], top: [], size: { height: 10, x: 0, y: 0, rotate: 0, wall: 0 } } },
  { id: 'extrudetwist', type: 'extrudetwist', color: '#9966CCff', placement: '3D', fields: { baseObjects: [], size: { height: 20, twist: 90, slices: 20 } } },
  { id: 'text', type: 'text', color: '#55CCFFff', placement: '3D',
    fields: { fontVid: EMPTY,
      text: { content: text('defaults', 'text', 'content'), fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: '|*left|center|right' },
      size: { z: 3, offset: 0 } } },
  { id: 'svg', type: 'svg', color: '#FF55AAff', placement: '3D', fields: { svgVid: EMPTY, size: { x: 100, y: 100, z: 3, offset: 0, keepRatio: true } } },
  { id: 'bumpmesh', type: 'bumpmesh', color: '#99AA55ff', placement: '3D',
    fields: { imageVid: EMPTY, size: { x: 100, y: 100, z: 5, base: 1, grid: 100, invert: '|*off|on' } } },
  { id: 'bumpmeshCylinder', type: 'bumpmeshCylinder', color: '#99AA55ff', placement: '3D',
    fields: { imageVid: EMPTY, size: { diameter: 50, height: 80, base: 10, segments: 32, grid: 100, invert: 'off' } } },
  { id: 'slice', type: 'slice', color: '#55FFAAff', placement: 'flat', fields: { outershell: EMPTY, size: { z: 0 } } },
  { id: 'thread', type: 'thread', color: '#CC8855ff', placement: '3D',
    fields: { size: { diameter: 5, screw: 0.8, height: 20, standard: '|custom|M3|M4|*M5|M6|M8|M10|M12|M16|M20',
      internal: '|*external|internal', segments: 0 } } },
  slicer('PLA', { colour: '#29B2B2', nozzle: 220, bed: 65, minFan: 60, maxFan: 80, flow: 0.98, retraction: 0.8 }, { nozzle: 220, bed: 65 }),
  slicer('PETG', { colour: '#FF8A00', nozzle: 255, bed: 80, minFan: 40, maxFan: 90, flow: 0.95, retraction: 0.8 }, { nozzle: 255, bed: 80 }),
  slicer('TPU', { colour: '#9C27B0', nozzle: 240, bed: 45, minFan: 100, maxFan: 100, flow: 1, retraction: 0.4 }, { nozzle: 240, bed: 45 }),
  printer({ id: 'fdm', model: 'Bambu Lab A1', bed: [256, 256, 256], gcode: 'a1' }),
  printer({ id: 'fdm.A1mini', variant: 'A1 mini', vid: 'vidTEMPLATE_fdm_A1mini', model: 'Bambu Lab A1 Mini', bed: [180, 180, 180], gcode: 'a1-mini' }),
  printer({ id: 'fdm.A2L', variant: 'A2L', vid: 'vidTEMPLATE_fdm_A2L', model: 'Bambu Lab A2L', bed: [330, 320, 325], gcode: 'a2l' }),
  { id: 'drillbit.flat', type: 'drillbit', variant: 'flat', menuLabel: true, color: '#b0b8c0ff',
    fields: {
      tool: { diameter: 6, cuttingAngle: 0, maxDepth: 30, flutes: 2, spindleRpm: 12000, spindleDir: MILLING_TOOL.spindleDir,
        coolant: MILLING_TOOL.coolant, entryMode: MILLING_TOOL.entryMode, helixRadius: 1.5, helixPitch: 0.8, rampLength: 5,
        trochoidal: '|*false|true', trochStepover: 1.2 },
      feed: { plunge: 100, zDown: 1500, horizontal: 800, travel: 3000, depthPerPass: 3, safety: 5, maxSideDepth: 3, sideAllowance: 0.5 },
    } },
  { id: 'drillbit.chamfer45', type: 'drillbit', variant: 'chamfer45', menuLabel: true, color: '#c0b090ff',
    fields: {
      tool: { diameter: 12, cuttingAngle: 45, maxDepth: 8, flutes: 4, spindleRpm: 8000, spindleDir: MILLING_TOOL.spindleDir,
        coolant: MILLING_TOOL.coolant, entryMode: MILLING_TOOL.entryMode, helixRadius: 3, helixPitch: 0.5, rampLength: 6 },
      feed: { plunge: 80, zDown: 1500, horizontal: 600, travel: 3000, depthPerPass: 2, safety: 5, maxSideDepth: 2, sideAllowance: 0.3 },
    } },
  { id: 'fraese', type: 'fraese', color: '#7f96b2ff',
    fields: { plates: [], drillbit: null,
      operation: { strategy: '|*pocket|profile|drill|face|engrave', direction: '|*climb|conventional' },
      finish: { sideStock: 0.5, floorStock: 0.5, tabCount: 2, tabWidth: 4, tabHeight: 0.5, tabOrient: '|*lr|fb', tabPos: '|*center|corner' },
      gcode: { gcodePre: [], gcodePost: [] } } },
  { id: 'toolbit', type: 'toolbit', color: '#c9a227ff', fields: { tool: { rpm: 2000, tipShape: '|*flat|round|pointed', tipWidth: 0.8, tipMaxDepth: 5 } } },
  { id: 'cncLathe', type: 'cncLathe', color: '#8c7ae6ff',
    fields: { drehteile: [], toolbit: null,
      stock: { stockDiameter: 50, stockLength: 100, stockMaterial: '|*steel|aluminum|brass|plastic|other' },
      finish: { sideStock: 0.5, floorStock: 0.5, tabCount: 0, tabWidth: 4, tabHeight: 1.5 },
      gcode: { gcodePre: [], gcodePost: [] } } },
];
export const TEMPLATE_VID = 'vidTEMPLATE';

// Field labels in file order. The profiles of every language carry the full set; the profiles that
// exist only in German and English trade the ten group labels for labels of further slicer fields.
export const PARAM_LABEL_KEYS = [
  'actionDelete', 'actionCopy', 'actionExportStl', 'actionExport3mf', 'actionExportSvg', 'actionExportStep', 'copies',
  'copiesCount', 'copiesDegree', 'copiesRows', 'copiesColumns', 'copiesX', 'copiesY', 'mirror', 'wall', 'tool.diameter',
  'tool.cuttingAngle', 'tool.maxDepth', 'tool.flutes', 'tool.spindleRpm', 'tool.spindleDir', 'tool.coolant', 'feed.plunge',
  'feed.zDown', 'feed.horizontal', 'feed.travel', 'feed.depthPerPass', 'feed.safety', 'feed.maxSideDepth',
  'feed.sideAllowance', 'tool.rpm', 'tool.tipShape', 'tool.tipWidth', 'tool.tipMaxDepth', 'plates', 'drillbit',
  'operation.strategy', 'operation.direction', 'finish.sideStock', 'finish.floorStock', 'finish.tabCount',
  'finish.tabWidth', 'finish.tabHeight', 'gcode', 'gcode.gcodePre', 'gcode.gcodePost', 'drehteile', 'toolbit',
  'stock.stockDiameter', 'stock.stockLength', 'stock.stockMaterial', 'rpm', 'diameter', 'slices', 'twist', 'slicing',
  'slicing.layer_height', 'slicing.wall_loops', 'slicing.bottom_shell_layers', 'slicing.top_shell_layers',
  'slicing.sparse_infill_density', 'slicing.sparse_infill_pattern', 'filament', 'filament.filament_type',
  'filament.filament_colour', 'filament.nozzle_temperature', 'filament.bed_temperature', 'filament.min_fan_speed',
  'filament.max_fan_speed', 'filament.filament_flow_ratio', 'filament.pressure_advance', 'filament.retraction_length',
  'filament.retraction_speed', 'filament.z_hop', 'filament.outer_wall_speed', 'filament.inner_wall_speed',
  'filament.sparse_infill_speed', 'filament.travel_speed', 'firstlayer', 'firstlayer.initial_layer_height',
  'firstlayer.initial_layer_nozzle_temp', 'firstlayer.initial_layer_bed_temp', 'firstlayer.initial_layer_speed',
  'firstlayer.brim_type', 'firstlayer.brim_width', 'support', 'support.enable_support', 'support.support_type',
  'support.support_threshold_angle', 'printbed', 'printbed.deviceName', 'printbed.bedWidth', 'printbed.bedDepth',
  'printbed.maxHeight', 'extruder', 'extruder.nozzle_diameter', 'expert', 'expert.spiral_mode', 'expert.wall_generator',
  'expert.elefant_foot_compensation', 'expert.xy_contour_compensation', 'expert.xy_hole_compensation',
  'expert.skirt_loops', 'expert.skirt_distance', 'gcode.machine_start_gcode', 'gcode.machine_end_gcode',
  'expert.outputFormat', 'base', 'height', 'makerButton.cncLathe', 'makerButton.factory', 'makerButton.fdm',
  'makerButton.fraese', 'thread.standard', 'thread.diameter', 'thread.screw', 'thread.height', 'thread.internal',
  'thread.segments', 'bed', 'brim',
];
const GROUP_LABEL_KEYS = ['gcode', 'slicing', 'filament', 'firstlayer', 'support', 'printbed', 'extruder', 'expert', 'bed', 'brim'];
// Where the further slicer labels go: after the key named first.
const SLICER_DETAIL_LABELS = [
  ['slicing.wall_loops', ['slicing.wall_sequence']],
  ['extruder.nozzle_diameter', ['extruder.filament_diameter']],
  ['expert.outputFormat', ['expert.sName', 'expert.new', 'expert.imageURL', 'expert.imageScale', 'expert.mode',
    'expert.noclone', 'expert.internal', 'expert.imageAnchor']],
];
export const PARAM_LABEL_KEYS_DETAILED = PARAM_LABEL_KEYS
  .filter((key) => !GROUP_LABEL_KEYS.includes(key))
  .flatMap((key) => {
    const after = SLICER_DETAIL_LABELS.find(([anchor]) => anchor === key);
    return after ? [key, ...after[1]] : [key];
  });

// Option labels: field → the options whose labels a profile carries, in order.
export const DROPDOWN_OPTIONS = [
  ['copies', ['none', 'radial', 'grid', 'hex']],
  ['mirror', ['none', 'x', 'y']],
  ['tool.tipShape', ['flat', 'round', 'pointed']],
  ['tool.spindleDir', ['cw', 'ccw']],
  ['tool.coolant', ['off', 'flood', 'mist']],
  ['stock.stockMaterial', ['steel', 'aluminum', 'brass', 'plastic', 'other']],
  ['operation.strategy', ['pocket', 'profile', 'drill', 'face', 'engrave']],
  ['operation.direction', ['climb', 'conventional']],
  ['slicing.sparse_infill_pattern', ['gyroid', 'rectilinear', 'grid', 'line', 'triangles', 'tri-hexagon', 'cubic',
    'honeycomb', 'lightning', 'concentric']],
  ['expert.wall_generator', ['arachne', 'classic']],
  ['filament.filament_type', FILAMENT_TYPES],
  ['firstlayer.brim_type', ['no_brim', 'outer_only', 'inner_only', 'outer_and_inner']],
  ['support.support_type', ['normal(auto)', 'tree(auto)', 'normal(manual)', 'tree(manual)']],
  ['printbed.deviceName', PRINTER_MODELS],
  ['expert.outputFormat', ['gcode.3mf', 'gcode']],
  ['thread.standard', ['custom', 'M3', 'M4', 'M5', 'M6', 'M8', 'M10', 'M12', 'M16', 'M20']],
  ['thread.internal', ['external', 'internal']],
];
const WALL_SEQUENCE_OPTIONS = ['slicing.wall_sequence', ['inner wall/outer wall', 'outer wall/inner wall', 'inner-outer-inner wall']];
export const DROPDOWN_OPTIONS_DETAILED = DROPDOWN_OPTIONS
  .map((entry) => (entry[0] === 'expert.wall_generator' ? WALL_SEQUENCE_OPTIONS : entry));

// The program's own texts beyond the menus and labels (row marks, notices, reasons, tooltips), which
// page code takes by key through `QUVO3D.locale.text` (app/tuvel/blocks/locale/quvo-texts.js): every
// profile carries all of them as `messages.<section>.<name>`, in the order given here. The section
// named by ENGINE_MESSAGES holds the reasons the geometry engine writes in German, word for word;
// the page puts them into the user's language where it shows them (`QUVO3D.locale.fromGerman`).
export const ENGINE_MESSAGES = 'engine';
export const MESSAGE_KEYS = {
  attachments: ['delete', 'download', 'upload'],
  editor: ['keys', 'label'],
  engine: ['stlCut', 'stlFile', 'stlFileUnnamed', 'stlInvalid', 'stlOpen', 'stlShort', 'stlUnusable'],
  exports: ['engineSilent', 'failed', 'hidden', 'noBody', 'noOutline', 'of', 'running', 'stillRunning', 'tooThin'],
  import: ['noClosedShapes', 'noShapes', 'noTriangles', 'notSvg', 'refused', 'unsupported'],
  maker: ['alreadySending', 'answerFrom', 'close', 'confirm', 'noAnswer', 'noReply', 'notHttp', 'notReached', 'sending', 'unreadableReply'],
  marks: ['empty', 'failed', 'leftOut', 'leftOutEmpty', 'leftOutFailed', 'noBody', 'outOfView', 'outside', 'tooLarge', 'unknownError'],
  notices: ['close', 'more'],
  numbers: ['unreadable'],
  pickers: ['onlyBodies', 'onlyKinds'],
  projectText: ['damaged', 'empty', 'notProject', 'notText', 'tooDeep', 'tooLarge', 'tooManyMerged', 'tooManyObjects', 'unreachable', 'unreadable'],
  rows: ['colour', 'list', 'properties', 'rename', 'visible'],
  save: ['notWritable'],
  stl: ['analyse', 'fillHoles', 'fixNormals', 'reducing', 'reducingNamed', 'removeDegenerates', 'repair', 'repairStep', 'save',
    'simplify', 'splitVertices', 'tooSlow', 'weld'],
  storage: ['diskFull', 'historyDamaged', 'historyMadeRoom', 'historyTooLarge', 'lost', 'notOpened', 'notRestored', 'notSaved', 'quota'],
  ui: ['add', 'menu', 'quoted', 'settings'],
  views: ['boundFailed', 'engineFailed', 'failed', 'modelComing', 'tooSlow', 'vidNoText'],
};

// Maker buttons. The three "remote" buttons upload to the build's upload address (a setting of the
// build, see tools/generate-locales.mjs).
export const MAKER_BUTTONS = [
  { key: 'fdm', types: ['fdm'], icon: 'fdm', labelKey: 'makerButton.fdm', target: 'remote', remoteTarget: 'fdm' },
  { key: 'fraese', types: ['fraese'], icon: 'mill', labelKey: 'makerButton.fraese', target: 'remote', remoteTarget: 'fraese' },
  { key: 'cncLathe', types: ['cncLathe'], icon: 'cncLathe', labelKey: 'makerButton.cncLathe', target: 'remote', remoteTarget: 'cncLathe' },
  { key: 'factory', types: ['factory'], icon: 'factory', labelKey: 'makerButton.factory', target: 'paramUrl', urlField: 'sendfile.url' },
];
export const UPLOAD_PATH = '/uploadexternal.php';

// The category lists of the full profile; the other profiles are built from its pieces. A category
// whose list is null shows an empty submenu.
const FULL = {
  '3d-basis': ['cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus'],
  modify: ['union', 'subtract', 'intersect', 'stretch', 'mirror'],
  '2d': ['rectangle', 'circle', 'triangle2d', 'merge2d', 'plate', 'lathe', 'loft', 'extrudetwist', 'thread'],
  engrave: ['text', 'svg', 'bumpmesh', 'bumpmeshCylinder', 'slice'],
  einfuegung: ['parameter', 'polygons', 'includepart', 'rectangularGrid', 'radialArray', 'hexagonalGrid'],
  makers: ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'],
};
const FLAT_SHAPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'plate'];
const INSERT_ONLY = ['parameter', 'polygons', 'includepart'];
const MACHINING = ['drillbit', 'fraese', 'toolbit', 'cncLathe'];
const ALL_BUTTONS = ['fdm', 'fraese', 'cncLathe', 'factory'];

// The German files of three profiles call a merged outline's hull out explicitly.
const EXPLICIT_HULL = { merge2d: { size: { hull: false } } };

// Profiles: category lists (in category order), maker buttons, languages (absent: all), extra
// members of defaults by type. The order is the order of the files' generation.
export const PROFILES = {
  '3d-full': { categories: FULL, buttons: ALL_BUTTONS },
  m1ni: { categories: { ...FULL, makers: ['slicer', 'fdm', 'factory'] }, buttons: ['fdm', 'factory'] },
  slabsmith: {
    categories: { '2d': FULL['2d'], engrave: FULL.engrave, einfuegung: FULL.einfuegung, makers: FULL.makers },
    buttons: ALL_BUTTONS,
  },
  '3d-kids': {
    categories: { '3d-basis': FULL['3d-basis'], modify: FULL.modify, '2d': [...FLAT_SHAPES, 'extrudetwist', 'thread'],
      engrave: ['text', 'svg', 'bumpmesh', 'bumpmeshCylinder'], einfuegung: FULL.einfuegung, makers: null },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH, defaultsExtra: EXPLICIT_HULL,
  },
  '5-axis-milling': {
    categories: { '3d-basis': FULL['3d-basis'], modify: FULL.modify, '2d': [...FLAT_SHAPES, 'lathe', 'loft', 'thread'],
      engrave: FULL.engrave, einfuegung: FULL.einfuegung, makers: MACHINING },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH,
  },
  'cnc-both': {
    categories: { '2d': [...FLAT_SHAPES, 'lathe', 'extrudetwist', 'thread'], einfuegung: INSERT_ONLY, makers: MACHINING },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH,
  },
  'cnc-plates': {
    categories: { '2d': [...FLAT_SHAPES, 'extrudetwist', 'thread'], einfuegung: INSERT_ONLY, makers: ['drillbit', 'fraese'] },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH,
  },
  'engraving-laser': {
    categories: { '2d': FULL['2d'], engrave: FULL.engrave, einfuegung: INSERT_ONLY, makers: null },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH, defaultsExtra: EXPLICIT_HULL,
  },
  lathe: {
    categories: { '2d': [...FLAT_SHAPES, 'lathe', 'thread'], einfuegung: INSERT_ONLY, makers: ['toolbit', 'cncLathe'] },
    buttons: ALL_BUTTONS, languages: GERMAN_AND_ENGLISH, defaultsExtra: EXPLICIT_HULL,
  },
};
// The profile whose German file the page embeds as its fallback.
export const EMBEDDED_PROFILE = 'm1ni';
export const EMBEDDED_LANGUAGE = 'de-de';
// The basis file lists everything: the full profile's menu with every type and default.
export const BASIS_PROFILE = '3d-full';
