// Files for the attachment tests: a small ASCII STL and a PNG of given pixels drawn by the page's own
// canvas.
// A tetrahedron with its corner at the origin and three edges of the given length along the axes.
export function tetrahedronStl(size) {
  const corners = [[0, 0, 0], [size, 0, 0], [0, size, 0], [0, 0, size]];
  const faces = [[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3]];
  const facets = faces.map((face) => ' facet normal 0 0 0\n  outer loop\n' +
    face.map((index) => `   vertex ${corners[index].join(' ')}\n`).join('') + '  endloop\n endfacet\n');
  return `solid tetra\n${facets.join('')}endsolid tetra\n`;
}

// The base64 text of a PNG of width × height pixels given as [r, g, b, a] in rows from the top left.
export function pngOfPixels(page, width, height, pixels) {
  return page.evaluate(({ width, height, pixels }) => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.putImageData(new ImageData(Uint8ClampedArray.from(pixels.flat()), width, height), 0, 0);
    return canvas.toDataURL('image/png').split(',')[1];
  }, { width, height, pixels });
}
