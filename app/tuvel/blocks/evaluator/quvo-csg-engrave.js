// The object types built by the engraving module: text and SVG drawings (flat outlines in mode
// "2d", else solids standing on z = 0) and the reliefs of grey maps on plates and cylinders. Each
// is empty when the module is not loaded.
//
// A text's glyph outline comes in the font's frame, y pointing down; it is mirrored in y once,
// here, for every use: its flat outline, its solid and its outline as an operand of other objects
// (merges, plates, lofts) all read the same way from above, so an engraving never comes out
// mirrored. SVG outlines already point up.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

var DEFAULT_HEIGHT = 3;
var MIN_HEIGHT = 0.001;

var record = csgOps.asRecord;

function engraveMember(member) {
  var engrave = QUVO3D.engrave;
  return engrave && typeof engrave[member] === 'function' ? engrave[member] : null;
}

function numberRule(ev) {
  return function (value) { return ev.num(value); };
}

// The outline of a text or SVG object before its placement, readable from above, or null when
// the module is not loaded.
function textOutline(object, ev) {
  var textToCAG = engraveMember('textToCAG');
  return textToCAG ? textToCAG(object, ev.file, numberRule(ev)).mirroredY() : null;
}

function svgOutline(object, ev) {
  var svgToCAG = engraveMember('svgToCAG');
  return svgToCAG ? svgToCAG(object, ev.file, numberRule(ev)) : null;
}

// Offset by `size.offset`; in mode "2d" placed as a flat outline without a stacking height,
// otherwise extruded from z = 0 to `size.z`. An empty outline is an empty solid in every mode.
function engravingBranch(outlineOf) {
  return function (object, ev) {
    var size = record(object.size);
    var outline = outlineOf(object, ev);
    var offset = ev.num(size.offset);
    if (outline && outline.sides.length > 0 && offset !== 0) outline = QUVO3D.bridge2d.offsetCAG(outline, offset, ev.resolution);
    if (!outline || outline.sides.length === 0) return ev.finished(new CSG());
    if (ev.mode === '2d') return ev.placeFlat(outline);
    var height = size.z === undefined || size.z === null ? DEFAULT_HEIGHT : Math.max(ev.num(size.z), MIN_HEIGHT);
    return outline.extrude({ offset: [0, 0, height] });
  };
}

function reliefBranch(member) {
  return function (object, ev) {
    var build = engraveMember(member);
    var png = csgOps.findAttachment(ev.file, object.imageVid, 'image/png');
    return build && png ? build(png, object, ev.file, numberRule(ev)) : new CSG();
  };
}

csgOps.registerOperandOutline('text', textOutline);
csgOps.registerOperandOutline('svg', svgOutline);
csgOps.register('text', engravingBranch(textOutline));
csgOps.register('svg', engravingBranch(svgOutline));

csgOps.register('bumpmesh', reliefBranch('heightmapToCSG'));
csgOps.register('bumpmeshCylinder', function (object, ev) {
  // Refuses segment counts beyond the evaluator's limit before the mesh is built.
  ev.segments(record(object.size).segments);
  return reliefBranch('heightmapToCylinderCSG')(object, ev);
});
