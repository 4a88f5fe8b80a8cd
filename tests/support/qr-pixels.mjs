// QR symbols as pictures for tests: a symbol of the page's encoder ({size, modules}) as RGBA pixels
// with its quiet zone, and the pixels of a canvas of a page, fetched as bytes.

// The symbol with a light quiet zone of 4 modules, `scale` pixels per module: {data, width, height}.
export function symbolPixels(symbol, scale = 4) {
  const side = (symbol.size + 8) * scale;
  const data = new Uint8ClampedArray(side * side * 4).fill(255);
  symbol.modules.forEach((row, y) => row.forEach((dark, x) => {
    if (!dark) return;
    for (let dy = 0; dy < scale; dy++) {
      for (let dx = 0; dx < scale; dx++) {
        const at = (((4 + y) * scale + dy) * side + (4 + x) * scale + dx) * 4;
        data[at] = data[at + 1] = data[at + 2] = 0;
      }
    }
  }));
  return { data, width: side, height: side };
}

// The RGBA pixels of the first canvas that matches the selector: {data, width, height}.
export async function canvasPixels(page, selector) {
  const { base64, width, height } = await page.$eval(selector, (canvas) => {
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return { base64: btoa(binary), width: canvas.width, height: canvas.height };
  });
  return { data: new Uint8ClampedArray(Buffer.from(base64, 'base64')), width, height };
}
