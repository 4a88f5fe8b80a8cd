// What the program's own title bars share (the desktop one of "UI_wintitlebar" and the Android one
// of "UI_andtitlebar"): the product label, the icon button's content and the style sheet, whose
// widths follow the page layout so that a bar spans the 3D view and leaves out the object panel
// (clamp(320px, 32vw, 430px) wide, 40vw in landscape up to 1100px, on the left when the app
// carries "switched", below the view in portrait).
(function () {
  var quvo = (window.QUVO3D = window.QUVO3D || {});
  if (quvo.titleBarParts) return;

  function productLabel() {
    var build = window.QUVO3D_buildName;
    return typeof build === 'string' && build !== '' && build !== 'web' ? 'ZARNI3D ' + build : 'ZARNI3D';
  }

  // Fills `button` with the page's own icon at 16 px, or with a dash when the page has none.
  function fillIcon(button) {
    var link = document.querySelector('link[rel="icon"]');
    var href = link ? link.getAttribute('href') : '';
    if (!href) {
      button.textContent = '–';
      return;
    }
    var image = document.createElement('img');
    image.src = href;
    image.alt = '';
    image.width = 16;
    image.height = 16;
    image.draggable = false;
    button.appendChild(image);
  }

  function button(className, title, fill) {
    var element = document.createElement('button');
    element.type = 'button';
    element.className = className;
    element.title = title;
    if (typeof fill === 'function') fill(element);
    else element.textContent = fill;
    return element;
  }

  // names: {bar, icon, name, close?, drag?} (ids and classes); touch: the Android form, whose empty
  // parts let touches through to the view and whose buttons show the pressed state.
  function styleText(names, touch) {
    var bar = '#' + names.bar;
    var switched = 'body:has(.app.switched) ' + bar;
    var rules = [
      bar + '{position:fixed;top:0;left:0;height:28px;width:calc(100% - clamp(320px,32vw,430px));z-index:9998;' +
        'display:flex;align-items:center;gap:2px;padding:0 4px;box-sizing:border-box;-webkit-user-select:none;' +
        'user-select:none;font:12px/1 system-ui,-apple-system,"Segoe UI",sans-serif;color:var(--text-color,#e8e8e8)' +
        (touch ? ';pointer-events:none' : '') + '}',
      switched + '{left:clamp(320px,32vw,430px);right:0;width:auto}',
      '@media (orientation:portrait){' + bar + ',' + switched + '{left:0;right:0;width:auto}}',
      '@media (orientation:landscape) and (max-width:1100px){' + bar + '{width:calc(100% - clamp(320px,40vw,430px))}' +
        switched + '{left:clamp(320px,40vw,430px)}}',
      bar + ' button{-webkit-appearance:none;appearance:none;border:0;margin:0;background:transparent;color:inherit;' +
        'height:24px;min-width:28px;padding:0 6px;border-radius:4px;cursor:' + (touch ? 'pointer' : 'default') +
        ';font:inherit;display:flex;align-items:center;justify-content:center;gap:6px;flex:none' +
        (touch ? ';pointer-events:auto;outline:none;-webkit-tap-highlight-color:transparent;-webkit-touch-callout:none' : '') + '}',
      bar + ' button:' + (touch ? 'active' : 'hover') + '{background:rgba(128,128,128,.28)}',
      bar + ' .' + names.icon + ' img{width:16px;height:16px;display:block;border-radius:3px}',
      bar + ' .' + names.name + '{font-weight:600;letter-spacing:.02em;text-shadow:0 1px 2px rgba(0,0,0,.35)}',
    ];
    if (names.close) {
      rules.push(bar + ' .' + names.close + '{opacity:.45;font-size:13px}');
      rules.push(bar + ' .' + names.close + ':hover{opacity:1;background:rgba(232,17,35,.85);color:#fff}');
    }
    if (names.drag) rules.push(bar + ' .' + names.drag + '{flex:1 1 auto;height:100%}');
    return rules.join('\n');
  }

  function styleElement(names, touch) {
    var style = document.createElement('style');
    style.textContent = styleText(names, touch);
    return style;
  }

  quvo.titleBarParts = { productLabel: productLabel, fillIcon: fillIcon, button: button, styleElement: styleElement };
})();
