// The two list types of the page interface. `Vector2_double` is a list of number lists (its
// elements are the library's `Vector_f64`), `Vector3_double` a list of `Vector2_double`. Both have
// the methods of the library's own list types, `push_back`, `resize`, `size`, `get` and `set`, and
// are iterable; unlike the library's lists they check their indices: `get` out of range gives
// undefined and `set` out of range gives false and changes nothing (the library's `set` writes
// past the end).
//
// Elements are held as copies. `get` hands out a fresh copy, which is the caller's to free like
// every object the interface returns; `push_back`, `resize` and `set` copy what they are given.
// The numbers live in script memory, so a list holds nothing of the heap.

import { BindingError, valueRepr } from './bindingErrors.js';

// An index as the bindings take an unsigned integer.
function indexOf(index) {
  if (typeof index !== 'number' && typeof index !== 'boolean') throw new TypeError(`Cannot convert ${valueRepr(index)} to unsigned int`);
  return Number(index) >>> 0;
}

function listClass(name, elementName, readElement, makeElement) {
  return class {
    static get name() {
      return name;
    }

    constructor() {
      this.items = [];
      this.deleted = false;
    }

    alive() {
      if (this.deleted) throw new BindingError(`${name} instance already deleted`);
    }

    copy(element) {
      const values = readElement(element);
      if (values === undefined) throw new BindingError(`Expected null or instance of ${elementName}, got ${valueRepr(element)}`);
      return values;
    }

    push_back(element) {
      this.alive();
      this.items.push(this.copy(element));
    }

    resize(count, element) {
      this.alive();
      const size = indexOf(count);
      const values = this.copy(element);
      if (size < this.items.length) this.items.length = size;
      while (this.items.length < size) this.items.push(deepCopy(values));
    }

    size() {
      this.alive();
      return this.items.length;
    }

    get(index) {
      this.alive();
      const at = indexOf(index);
      return at < this.items.length ? makeElement(this.items[at]) : undefined;
    }

    set(index, element) {
      this.alive();
      const at = indexOf(index);
      if (at >= this.items.length) return false;
      this.items[at] = this.copy(element);
      return true;
    }

    *[Symbol.iterator]() {
      for (let i = 0; i < this.size(); i++) yield this.get(i);
    }

    isDeleted() {
      return this.deleted;
    }

    delete() {
      this.alive();
      this.deleted = true;
      this.items = [];
    }
  };
}

const deepCopy = (values) => values.map((value) => (Array.isArray(value) ? deepCopy(value) : value));

// The two classes for one loaded module, whose `Vector_f64` they use for the inner number lists.
export function vectorClasses(wasm) {
  const readNumbers = (element) => {
    if (!(element instanceof wasm.Vector_f64) || element.isDeleted()) return undefined;
    const numbers = new Array(element.size());
    for (let i = 0; i < numbers.length; i++) numbers[i] = element.get(i);
    return numbers;
  };
  const makeNumbers = (numbers) => {
    const element = new wasm.Vector_f64();
    for (const number of numbers) element.push_back(number);
    return element;
  };
  const Vector2_double = listClass('Vector2_double', 'Vector_f64', readNumbers, makeNumbers);
  const fromLists = (lists) => {
    const vector = new Vector2_double();
    vector.items = deepCopy(lists);
    return vector;
  };
  const readLists = (element) => (element instanceof Vector2_double && !element.isDeleted() ? deepCopy(element.items) : undefined);
  const Vector3_double = listClass('Vector3_double', 'Vector2_double', readLists, fromLists);
  return { Vector2_double, Vector3_double, fromLists };
}
