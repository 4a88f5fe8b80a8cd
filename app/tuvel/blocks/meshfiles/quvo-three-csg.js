// The bridge from solids to the 3D view: `THREE.CSG.fromCSG` turns a solid (`CSG`) into the
// coloured three.js meshes the view shows. Every polygon becomes a fan of flat-shaded triangles
// carrying the polygon's colour as vertex colours; polygons are grouped by their alpha, one Phong
// material per distinct alpha, so that see-through parts of a model blend while opaque ones write
// depth.
//
// Page only: needs three.js when it loads and the CSG library when it is called.

var THREE = window.THREE;

var DEFAULT_COLOR = [0, 1, 0, 1];
var EMPTY_COLOR = [0.5, 0.5, 0.5];

function samePosition(a, b) {
  return a.x === b.x && a.y === b.y && a.z === b.z;
}

// The triangle lists of a solid: positions, normals and colours per vertex, the index list and the
// material groups, one per run of triangles with the same alpha.
function triangleLists(csg, defaultColor) {
  var lists = { positions: [], normals: [], colors: [], indices: [], groups: [], alphas: [] };
  var vertexCount = 0;
  csg.polygons.forEach(function (polygon) {
    var color = (polygon.shared && polygon.shared.color) || defaultColor;
    var alpha = color.length > 3 ? color[3] : 1;
    var material = lists.alphas.indexOf(alpha);
    if (material === -1) material = lists.alphas.push(alpha) - 1;
    var vertices = polygon.vertices;
    var count = vertices.length;
    // Some producers close a polygon by repeating its first corner, which would give a flat triangle.
    if (count > 1 && samePosition(vertices[0].pos, vertices[count - 1].pos)) count--;
    var normal = polygon.plane.normal;
    for (var i = 0; i < count; i++) {
      var pos = vertices[i].pos;
      lists.positions.push(pos.x, pos.y, pos.z);
      lists.normals.push(normal.x, normal.y, normal.z);
      lists.colors.push(color[0], color[1], color[2]);
    }
    for (var k = 2; k < count; k++) {
      lists.indices.push(vertexCount, vertexCount + k - 1, vertexCount + k);
      var last = lists.groups[lists.groups.length - 1];
      if (last && last.material === material) {
        last.triangles++;
      } else {
        lists.groups.push({ first: lists.indices.length / 3 - 1, triangles: 1, material: material });
      }
    }
    vertexCount += count;
  });
  return lists;
}

function fromCSG(csg, defaultColor) {
  if (typeof CSG === 'undefined') throw new Error('THREE.CSG.fromCSG: the CSG library is not loaded');
  var lists = triangleLists(csg, defaultColor || DEFAULT_COLOR);
  var geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(lists.positions, 3));
  geometry.setAttribute('normal', new THREE.Float32BufferAttribute(lists.normals, 3));
  geometry.setAttribute('color', new THREE.Float32BufferAttribute(lists.colors, 3));
  geometry.setIndex(lists.indices);
  lists.groups.forEach(function (group) {
    geometry.addGroup(3 * group.first, 3 * group.triangles, group.material);
  });
  geometry.computeBoundingSphere();

  var base = lists.colors.length > 0 ? lists.colors.slice(0, 3) : EMPTY_COLOR;
  var baseColor = new THREE.Color(base[0], base[1], base[2]);
  var materials = lists.alphas.map(function (alpha) {
    return new THREE.MeshPhongMaterial({
      color: baseColor,
      vertexColors: true,
      shininess: 20,
      specular: 0xcccccc,
      opacity: alpha === 0 ? 1 : alpha,
      transparent: alpha !== 1 && alpha !== 0,
      depthWrite: alpha === 1,
    });
  });
  var sphere = geometry.boundingSphere;
  return {
    colorMesh: new THREE.Mesh(geometry, materials),
    wireframe: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial({ color: 0x000000, wireframe: true })),
    boundLen: lists.positions.length > 0 ? sphere.radius + sphere.center.length() : 0,
  };
}

THREE.CSG = THREE.CSG || {};
THREE.CSG.fromCSG = fromCSG;
