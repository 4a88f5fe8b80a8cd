// The working state of one document while a top-level call evaluates it: the solid and outline
// caches, keyed by vid, and the vids being built or resolved right now, which cut reference cycles.
//
// The caches memoise results within the call: each object is built at most once however often it
// is referenced. A cache owns one handle per vid and hands out copies (handles sharing the same
// library object), so callers free what they get as usual; `free()` releases everything the
// caches hold. An included project is evaluated in an Evaluation of its own.

class HandleCache {
  constructor() {
    this.handles = new Map();
  }

  // A copy of the cached handle, or undefined.
  get(vid) {
    const handle = this.handles.get(vid);
    return handle === undefined ? undefined : handle.clone();
  }

  // Keeps a copy of the handle under the vid and gives the handle back.
  put(vid, handle) {
    const previous = this.handles.get(vid);
    if (previous !== undefined) previous.delete();
    this.handles.set(vid, handle.clone());
    return handle;
  }

  free() {
    for (const handle of this.handles.values()) handle.delete();
    this.handles.clear();
  }
}

export class Evaluation {
  constructor() {
    this.solids = new HandleCache();
    this.outlines = new HandleCache();
    this.building = new Set();
    this.resolving = new Set();
  }

  free() {
    this.solids.free();
    this.outlines.free();
  }
}
