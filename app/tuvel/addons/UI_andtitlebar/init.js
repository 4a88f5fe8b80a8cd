// The Android title-bar addon "UI_andtitlebar": under the shell on Android a 28 px bar at the top
// with the icon, which sends the app to the background, and the product name, which toggles the
// split screen, both through the program's own commands. The bar's empty parts let touches through
// to the view below. Elsewhere it adds nothing.

var ADDON_NAME = 'UI_andtitlebar';
var BAR_ID = 'quvo-andtitlebar';
var NAMES = { bar: BAR_ID, icon: 'quvo-at-icon', name: 'quvo-at-name' };

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
var record = (registry[ADDON_NAME] = { status: 'loading', version: '1.0.0' });

var bridge = window.__RAVIK__;
var isAndroid = /Android/i.test(String((window.navigator && window.navigator.userAgent) || ''));
var parts = window.QUVO3D && window.QUVO3D.titleBarParts;
if (!bridge || !isAndroid || !parts) {
  record.status = 'inactive';
  return;
}
if (document.getElementById(BAR_ID)) {
  record.status = 'active';
  return;
}

function command(name) {
  return function () {
    if (!bridge.core || typeof bridge.core.invoke !== 'function') return;
    function report(error) {
      console.error('[' + ADDON_NAME + '] ' + name + ':', error);
    }
    try {
      var result = bridge.core.invoke(name, {});
      if (result && typeof result.catch === 'function') result.catch(report);
    } catch (error) {
      report(error);
    }
  };
}

var bar = document.createElement('div');
bar.id = BAR_ID;
var icon = parts.button(NAMES.icon, 'Minimieren', parts.fillIcon);
var name = parts.button(NAMES.name, 'Split-Screen umschalten', parts.productLabel());
bar.appendChild(icon);
bar.appendChild(name);
icon.addEventListener('click', command('android_app_to_background'));
name.addEventListener('click', command('android_toggle_split_screen'));

document.body.appendChild(parts.styleElement(NAMES, true));
document.body.appendChild(bar);
record.status = 'active';
