// Which part of a camera frame the QR scan addon "scan_qr" analyses, `QUVO3D.qrScanFrame`: the
// centred square of the frame's shorter side, at the camera's own resolution. A code held in front
// of the camera fills the middle of the picture, and its modules keep every pixel the camera gives
// them, so that the largest symbols of the QR export are read too. Only squares beyond a bound are
// scaled down, to keep each decode short. Nothing here touches the page.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var LARGEST_ANALYSED_SIDE = 1080;

// For a frame of width x height pixels: the square {x, y, side} taken from it and the size
// {width, height} it is analysed at; null while the frame has no size yet.
function analysedRegion(width, height) {
  if (!(width > 0) || !(height > 0)) return null;
  var side = Math.min(width, height);
  var analysed = Math.max(1, Math.round(side * Math.min(1, LARGEST_ANALYSED_SIDE / side)));
  return {
    x: Math.floor((width - side) / 2),
    y: Math.floor((height - side) / 2),
    side: side,
    width: analysed,
    height: analysed,
  };
}

QUVO3D.qrScanFrame = { LARGEST_ANALYSED_SIDE: LARGEST_ANALYSED_SIDE, analysedRegion: analysedRegion };
