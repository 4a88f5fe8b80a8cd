// Repainting what a tooltip covered. Without a compositing window manager (a plain X server) the
// area a tooltip leaves goes back to the window below it, which is asked to draw that area again; the
// web view then draws nothing there, so an idle page kept a blank box (the window's background) in
// the tooltip's place until something there changed. When a tooltip of the program goes away,
// the program's other windows are drawn again whole.
#pragma once

namespace ravik::gtk {

// Installs the watch once for the process; later calls do nothing. Call after gtk_init.
void repaint_after_tooltips();

}  // namespace ravik::gtk
