// The grey map of a picture, as pure functions (Node tests load this block alone): one byte per
// pixel in row order from the top left, the pixel's luma composed over white, so that a transparent
// pixel reads as white. The relief objects raise their surface by it. Stored as standard base64,
// built in slices so that a large picture never passes one huge argument list to the encoder.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var attachments = (panel.attachments = panel.attachments || {});

var SLICE_BYTES = 8192;

// RGBA bytes (as a canvas gives them) of width × height pixels → one grey byte per pixel.
function grayBytes(rgba, width, height) {
  var count = width * height;
  var grey = new Uint8Array(count);
  for (var i = 0; i < count; i++) {
    var r = rgba[4 * i];
    var g = rgba[4 * i + 1];
    var b = rgba[4 * i + 2];
    var a = rgba[4 * i + 3] / 255;
    grey[i] = Math.round((0.299 * r + 0.587 * g + 0.114 * b) * a + 255 * (1 - a));
  }
  return grey;
}

function bytesToBase64(bytes) {
  var text = '';
  for (var start = 0; start < bytes.length; start += SLICE_BYTES) {
    text += String.fromCharCode.apply(null, bytes.subarray(start, Math.min(bytes.length, start + SLICE_BYTES)));
  }
  return globalScope.btoa(text);
}

// The members a picture's attachment gains, in their stored order.
function grayMap(rgba, width, height) {
  return { grayWidth: width, grayHeight: height, grayBase64: bytesToBase64(grayBytes(rgba, width, height)) };
}

attachments.grayBytes = grayBytes;
attachments.bytesToBase64 = bytesToBase64;
attachments.grayMap = grayMap;
