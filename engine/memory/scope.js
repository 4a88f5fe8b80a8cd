// Ownership of library objects inside one operation. Every solid, outline and list the Manifold
// library hands out lives in the WebAssembly heap until its `delete()` is called; the script's
// garbage collector knows nothing of that heap and frees such objects late or never. An operation registers each temporary with `scope.add(handle)` as it
// makes it and returns only its result; `scoped(fn)` frees everything registered when `fn` ends,
// whether it returns or throws. A handle that becomes the result after all is taken back out with
// `scope.keep(handle)`.

class Scope {
  constructor() {
    this.owned = [];
  }

  add(handle) {
    this.owned.push(handle);
    return handle;
  }

  // Every handle of a list, registered; the list itself is returned.
  addAll(handles) {
    for (const handle of handles) this.owned.push(handle);
    return handles;
  }

  keep(handle) {
    this.owned = this.owned.filter((owned) => owned !== handle);
    return handle;
  }

  free() {
    const owned = this.owned;
    this.owned = [];
    // The same handle may have been registered twice (an operand that was also a step's result).
    for (const handle of new Set(owned)) {
      if (!handle.isDeleted()) handle.delete();
    }
  }
}

export function scoped(fn) {
  const scope = new Scope();
  try {
    return fn(scope);
  } finally {
    scope.free();
  }
}

// Frees a handle that may be missing or already freed.
export function release(handle) {
  if (handle && !handle.isDeleted()) handle.delete();
}
