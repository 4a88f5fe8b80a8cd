// Medians of the engraving module's heavy paths: a paragraph of text set in the default font and
// engraved, the nesting of a long text's rings into letters with holes, an SVG drawing of many
// shapes, relief plates and cylinders at the largest grid, and the cross-section of a solid with many
// faces.
import { loadBlocksHere } from '../tests/support/page.mjs';
import { report } from './timing.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const { csgOps } = QUVO3D;

const paragraph = 'Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich.\n'.repeat(4).trim();
const textDoc = { objects: [{ vid: 't', type: 'text', text: { content: paragraph, fontSize: 8, align: 'center' }, size: { z: 2 } }] };
report('text of 4 lines, 256 characters, engraved', 5, () => csgOps(textDoc, 't', 32));

// The rings that a text of 1024 characters hands to the nesting, caught on their way.
const longDoc = { objects: [{ vid: 't', type: 'text', text: { content: (paragraph + '\n').repeat(4).trim(), fontSize: 8 } }] };
const nestRings = QUVO3D._nestRings;
let longRings = [];
QUVO3D._nestRings = (rings) => nestRings((longRings = rings));
csgOps(longDoc, 't', 32, '2d');
QUVO3D._nestRings = nestRings;
report(`nesting the ${longRings.length} rings of a text of 1024 characters`, 5, () => nestRings(longRings));

const shapes = [];
for (let i = 0; i < 20; i++) {
  for (let j = 0; j < 20; j++) shapes.push(`<circle cx="${i * 10 + 5}" cy="${j * 10 + 5}" r="4"/><rect x="${i * 10 + 3}" y="${j * 10 + 3}" width="4" height="4" rx="1"/>`);
}
const svg = Buffer.from(`<svg viewBox="0 0 200 200"><path d="M0 0 H200 V200 H0 Z"/>${shapes.join('')}</svg>`).toString('base64');
const svgDoc = { objects: [{ vid: 's', type: 'svg', svgVid: 'a', size: { x: 100, y: 100 } }], attachments: [{ vid: 'a', filetype: 'image/svg+xml', content: svg }] };
report('SVG of 801 shapes, flat outline', 5, () => csgOps(svgDoc, 's', 32, '2d'));

const grey = Buffer.alloc(400 * 400);
for (let y = 0; y < 400; y++) for (let x = 0; x < 400; x++) grey[y * 400 + x] = Math.round(127.5 + 127.5 * Math.sin(x / 20) * Math.cos(y / 30));
const image = { vid: 'img', filetype: 'image/png', content: '', grayWidth: 400, grayHeight: 400, grayBase64: grey.toString('base64') };
const reliefDoc = {
  objects: [
    { vid: 'plate', type: 'bumpmesh', imageVid: 'img', size: { x: 100, y: 100, z: 5, base: 2, grid: 200, smooth: 1 } },
    { vid: 'roll', type: 'bumpmeshCylinder', imageVid: 'img', size: { diameter: 50, height: 80, base: 40, grid: 200, segments: 64 } },
  ],
  attachments: [image],
};
report('relief plate, 200 x 200 cells', 3, () => csgOps(reliefDoc, 'plate', 32));
report('relief cylinder, 200 x 200 cells', 3, () => csgOps(reliefDoc, 'roll', 32));

const sphere = CSG.sphere({ radius: 20, resolution: 128 });
report('cross-section of a 128-segment sphere', 10, () => QUVO3D.engrave.sliceToCAG(sphere, 3));
