// The grey map of a picture, as pure functions (Node tests load this block beside the helpers): one
// byte per pixel in row order from the top left, the pixel's luma composed over white, so that a
// transparent pixel reads as white. The relief objects raise their surface by it. Stored as
// standard base64 (QUVO3D.base64).

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var attachments = (panel.attachments = panel.attachments || {});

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

// The members a picture's attachment gains, in their stored order.
function grayMap(rgba, width, height) {
  return { grayWidth: width, grayHeight: height, grayBase64: QUVO3D.base64.fromBytes(grayBytes(rgba, width, height)) };
}

attachments.grayBytes = grayBytes;
attachments.grayMap = grayMap;
