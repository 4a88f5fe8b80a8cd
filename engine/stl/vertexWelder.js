// Welds the corners of an STL file into shared vertices. Two corners are one vertex when their
// coordinates agree to 1e-5 (each coordinate, as a 32-bit float, times 100000, rounded half away
// from zero, saturated to a 32-bit integer, gives the key). The first corner seen with a key keeps
// its coordinates and gets the next index. The keys live in an open-addressing hash table, since
// large files weld millions of corners.

const INT_MAX = 2147483647;
const INT_MIN = -2147483648;

function weldKey(coordinate) {
  const scaled = Math.fround(coordinate) * 100000;
  if (Number.isNaN(scaled)) return 0;
  const rounded = Math.sign(scaled) * Math.round(Math.abs(scaled));
  return rounded > INT_MAX ? INT_MAX : rounded < INT_MIN ? INT_MIN : rounded;
}

export class VertexWelder {
  constructor(expectedVertices = 1024) {
    const capacity = Math.max(16, Math.ceil(expectedVertices));
    this.count = 0;
    this.positions = new Float32Array(3 * capacity);
    this.keys = new Int32Array(3 * capacity);
    this.slots = new Int32Array(0);
    this.resize(2 ** Math.ceil(Math.log2(2 * capacity)));
  }

  resize(capacity) {
    const oldSlots = this.slots;
    this.slots = new Int32Array(capacity).fill(-1);
    this.mask = capacity - 1;
    for (const index of oldSlots) if (index !== -1) this.slots[this.findSlot(index * 3)] = index;
  }

  // The slot holding the key at keys[keyAt..keyAt+2], or the empty slot where it belongs.
  findSlot(keyAt) {
    const keys = this.keys;
    let hash = Math.imul(keys[keyAt], 0x9e3779b1) ^ Math.imul(keys[keyAt + 1], 0x85ebca77) ^ Math.imul(keys[keyAt + 2], 0xc2b2ae3d);
    hash ^= hash >>> 15;
    for (let slot = hash & this.mask; ; slot = (slot + 1) & this.mask) {
      const index = this.slots[slot];
      if (index === -1) return slot;
      const at = index * 3;
      if (keys[at] === keys[keyAt] && keys[at + 1] === keys[keyAt + 1] && keys[at + 2] === keys[keyAt + 2]) return slot;
    }
  }

  grow() {
    const capacity = (this.positions.length / 3) * 2;
    const positions = new Float32Array(3 * capacity);
    positions.set(this.positions);
    this.positions = positions;
    const keys = new Int32Array(3 * capacity);
    keys.set(this.keys);
    this.keys = keys;
  }

  // The index of the vertex at (x, y, z), added when its key is new.
  weld(x, y, z) {
    if (3 * this.count === this.keys.length) this.grow();
    const at = 3 * this.count;
    this.keys[at] = weldKey(x);
    this.keys[at + 1] = weldKey(y);
    this.keys[at + 2] = weldKey(z);
    const slot = this.findSlot(at);
    if (this.slots[slot] !== -1) return this.slots[slot];
    this.positions[at] = x;
    this.positions[at + 1] = y;
    this.positions[at + 2] = z;
    this.slots[slot] = this.count;
    this.count++;
    if (2 * this.count > this.slots.length) this.resize(this.slots.length * 2);
    return this.count - 1;
  }

  vertProperties() {
    return this.positions.slice(0, 3 * this.count);
  }
}
