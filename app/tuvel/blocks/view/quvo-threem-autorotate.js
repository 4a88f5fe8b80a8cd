// The camera's auto-rotation about the vertical axis and its speed, with the fragment keys
// `autorotate` and `rotationspeed`. While the camera turns, the orbit controls are off, so the
// user's drag does not fight the rotation.
//
// Starting and stopping are silent: a click or tap on the view stops the rotation without touching
// the options button or the fragment, which keeps saying what the next page start does. Only the
// toggle, the explicit setter and the applier change the button's text and the key.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var view = threem._view;

var SPEED_LEVELS = QUVO3D.hash.keys.rotationspeed;
var RADIANS_PER_LEVEL = 0.00025;

function showButton(on) {
  var button = document.getElementById('opt-camera-rotate-btn');
  if (button) button.textContent = on ? 'Stop' : 'Start';
}

threem.startCameraAutoRotate = function () {
  view.autoRotating = true;
  if (view.controls) view.controls.enabled = false;
  threem.requestRender();
};

threem.stopCameraAutoRotate = function () {
  view.autoRotating = false;
  if (view.controls) view.controls.enabled = true;
};

// Shows the state on the button and keeps it in the fragment; turns nothing.
threem.setCameraAutoRotate = function (on) {
  showButton(on);
  QUVO3D.hash.set('autorotate', on ? '1' : '0');
};

threem.toggleCameraAutoRotate = function () {
  var on = !view.autoRotating;
  if (on) threem.startCameraAutoRotate();
  else threem.stopCameraAutoRotate();
  threem.setCameraAutoRotate(on);
};

// Without a key (or with an unknown value) the camera rotates, and the fragment stays as it is.
threem.applyCameraAutoRotateFromHash = function () {
  var value = QUVO3D.hash.get('autorotate');
  if (value === '0') {
    threem.stopCameraAutoRotate();
    threem.setCameraAutoRotate(false);
    return;
  }
  threem.startCameraAutoRotate();
  if (value === '1') threem.setCameraAutoRotate(true);
  else showButton(true);
};

// A level from 0 to 10, as text or number; other values change nothing.
threem.setCameraRotationSpeed = function (level) {
  var text = String(level);
  if (SPEED_LEVELS.indexOf(text) === -1) return;
  view.autoRotateStep = RADIANS_PER_LEVEL * Number(text);
  QUVO3D.hash.set('rotationspeed', text);
};

threem.applyRotationSpeedFromHash = function () {
  var text = QUVO3D.hash.get('rotationspeed');
  if (SPEED_LEVELS.indexOf(text) === -1) return;
  view.autoRotateStep = RADIANS_PER_LEVEL * Number(text);
  threem._selectValue('opt-camera-rotate-speed', text);
};
