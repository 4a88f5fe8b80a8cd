// `QUVO3D.ui.centerActiveInList`: scrolls the object list so that the active row stands in the
// middle of the part of the list that is really visible, after list changes, opened rows and
// committed values (only while `autoCenterActive` is on, unless forced). `QUVO3D.ui.revealInList`
// scrolls no further than it takes to bring an element of the list into that part, as the keys
// that walk the list move the focus.
//
// The visible band is the scroller's box less the sticky or fixed bars that cover its top or bottom
// edge (the header and the bottom bar of the panel column). A row too tall for the band is placed
// with its top edge a little below the band's top instead. The scroll waits two animation frames,
// so that the rows a refresh just built have their final sizes.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});

var EDGE_TOLERANCE_PX = 1.5;
var MIN_SHIFT_PX = 1;
var TALL_ROW_FACTOR = 1.1;
var TALL_ROW_TOP_GAP_PX = 4;

function activeRow(force) {
  var row = document.querySelector('#elementList .item.active');
  if (!row && force) row = document.querySelector('#elementList .item.lastactive');
  return row;
}

// The nearest ancestor of the list, below the body, that scrolls vertically and has more to show.
function scrollerOf(list) {
  for (var node = list.parentElement; node && node !== document.body; node = node.parentElement) {
    var overflow = window.getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

function visibleBand(scroller) {
  var box = scroller.getBoundingClientRect();
  var band = { top: box.top, bottom: box.bottom };
  Array.prototype.forEach.call(scroller.children, function (child) {
    var position = window.getComputedStyle(child).position;
    if (position !== 'sticky' && position !== 'fixed') return;
    var rect = child.getBoundingClientRect();
    var overlaps = rect.bottom > box.top - EDGE_TOLERANCE_PX && rect.top < box.bottom + EDGE_TOLERANCE_PX;
    if (!overlaps) return;
    if (rect.top <= box.top + EDGE_TOLERANCE_PX && rect.bottom > band.top) band.top = rect.bottom;
    if (rect.bottom >= box.bottom - EDGE_TOLERANCE_PX && rect.top < band.bottom) band.bottom = rect.top;
  });
  return band;
}

function targetLine(band, rowHeight) {
  var height = band.bottom - band.top;
  return height >= TALL_ROW_FACTOR * rowHeight ? band.top + height / 2 : band.top + rowHeight / 2 + TALL_ROW_TOP_GAP_PX;
}

ui.centerActiveInList = function (force) {
  if (!ui.autoCenterActive && !force) return;
  var row = activeRow(force);
  var list = document.getElementById('elementList');
  if (!row || !list) return;
  var scroller = scrollerOf(list);
  if (!scroller) return;
  var pane = scroller.closest('.right-pane');
  if (!pane && !force) return;
  var band = visibleBand(scroller);
  if (band.bottom - band.top <= 0) return;
  var rect = row.getBoundingClientRect();
  var shift = rect.top + rect.height / 2 - targetLine(band, rect.height);
  if (Math.abs(shift) < MIN_SHIFT_PX) return;
  var furthest = scroller.scrollHeight - scroller.clientHeight;
  var wanted = Math.min(Math.max(scroller.scrollTop + shift, 0), furthest);
  var amount = wanted - scroller.scrollTop;
  if (Math.abs(amount) < MIN_SHIFT_PX) return;
  window.requestAnimationFrame(function () {
    window.requestAnimationFrame(function () {
      scroller.scrollBy({ top: amount, behavior: 'smooth' });
    });
  });
};

ui.revealInList = function (element) {
  var list = element ? element.closest('#elementList') : null;
  var scroller = list ? scrollerOf(list) : null;
  if (!scroller) return;
  var band = visibleBand(scroller);
  var rect = element.getBoundingClientRect();
  var shift = 0;
  if (rect.top < band.top) shift = rect.top - band.top - TALL_ROW_TOP_GAP_PX;
  else if (rect.bottom > band.bottom) shift = Math.min(rect.bottom - band.bottom + TALL_ROW_TOP_GAP_PX, rect.top - band.top - TALL_ROW_TOP_GAP_PX);
  if (Math.abs(shift) >= MIN_SHIFT_PX) scroller.scrollTop += shift;
};
