// The model text of one solid: its mesh as one object named by the caller. A mesh with colour
// properties gets one colour group (id 1) of the distinct triangle colours and the object id 2; one
// colour for the whole mesh becomes the object's colour, several become per-triangle colours.
// Without colours the object has id 1 and no colour group. A mesh without a triangle (with area)
// gives "".

import { closedMesh } from '../solid/closedMesh.js';
import { escapeXmlText } from './xmlText.js';
import { modelXml } from './modelXml.js';
import { ColourList, allEqual, triangleColourNumbers } from './triangleColours.js';

export function modelXmlOfMesh(mesh, name) {
  const length = mesh.vertProperties.length;
  let stride = mesh.numProp >= 3 ? mesh.numProp : 3;
  if (length % stride !== 0) stride = 3;
  if (mesh.triVerts.length < 3 || length < stride) return '';
  const closed = closedMesh(mesh, stride);
  if (closed.triangles.length === 0) return '';
  const object = {
    id: 1,
    attributes: [['type', 'model'], ['name', escapeXmlText(name)]],
    mesh,
    stride,
    closed,
    trianglePid: 1,
    triangleColours: null,
  };
  const groups = [];
  if (stride >= 6) {
    const list = new ColourList();
    const numbers = triangleColourNumbers(mesh, stride, closed.triangles, list);
    groups.push({ id: 1, colours: list.texts });
    object.id = 2;
    object.attributes.push(['pid', 1], ['pindex', numbers[0]]);
    if (!allEqual(numbers)) object.triangleColours = numbers;
  }
  return modelXml(groups, [object]);
}

// The model text of an engine solid (a Manifold), read without normals.
export function modelXmlOfSolid(solid, name) {
  return modelXmlOfMesh(solid.getMesh(), typeof name === 'string' ? name : '');
}
