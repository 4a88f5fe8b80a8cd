// Costs of the extra exports' pure work: the QR encoder on the largest symbol (version 40, eight
// masks scored) and a middle one, jsQR reading them at 4 pixels per module, the scan's analysed
// square of a Full HD frame, and the mesh writers on a sphere of about 65,000 triangles (weld,
// normals, OBJ, PLY and AMF texts). Prints the median of five runs of each.
import jsQR from 'jsqr';
import { report } from './timing.mjs';
import { loadBlocksHere } from '../tests/support/page.mjs';
import { symbolPixels } from '../tests/support/qr-pixels.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'export-qrcode-encoder', 'export-mesh-formats']);
const { qrEncoder, meshFormats } = QUVO3D;

for (const version of [20, 40]) {
  const bytes = new TextEncoder().encode('{"objects":[]}'.padEnd(qrEncoder.byteCapacity(version), 'ä'));
  const cut = bytes.subarray(0, qrEncoder.byteCapacity(version));
  report(`QR encode, version ${version}`, 5, () => qrEncoder.encode(cut));
  const pixels = symbolPixels(qrEncoder.encode(cut), 4);
  report(`jsQR read, version ${version} at ${pixels.width} px`, 5, () => jsQR(pixels.data, pixels.width, pixels.height));
}
const frame = symbolPixels(qrEncoder.encode(new Uint8Array(2953).fill(65)), 5);
report(`jsQR read, version 40 at ${frame.width} px (a Full HD camera's square)`, 5, () => jsQR(frame.data, frame.width, frame.height));

const sphere = globalThis.CSG.sphere({ radius: 20, resolution: 256 });
const polygons = sphere.polygons.map((polygon) => polygon.vertices.map((vertex) => vertex.pos));
const mesh = meshFormats.buildMesh(polygons, { colorHex: 'ff8800', name: 'Kugel', vid: 'v', axisMap: meshFormats.AXIS_MAPS.yUp });
console.log(`sphere: ${mesh.faces.length} triangles, ${mesh.vertices.length} vertices`);
report('weld and normals', 5, () => meshFormats.buildMesh(polygons, { colorHex: 'ff8800', vid: 'v' }));
report('OBJ text', 5, () => meshFormats.objText([mesh], 'k.mtl'));
report('PLY text', 5, () => meshFormats.plyText([mesh]));
report('AMF text', 5, () => meshFormats.amfText([mesh], '1.0.0'));
