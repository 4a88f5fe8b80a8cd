// A stand-in for a page's local storage with a quota, for tests of what a page keeps there.
// It counts the quota in characters of keys and values, as browsers count it; a write that
// would pass it throws as theirs do and changes nothing.
export class QuotaStorage {
  constructor(quota = Infinity) {
    this.quota = quota;
    this.items = new Map();
    this.writes = [];
  }
  used(items = this.items) {
    let total = 0;
    for (const [key, value] of items) total += key.length + value.length;
    return total;
  }
  getItem(key) { return this.items.has(key) ? this.items.get(key) : null; }
  setItem(key, value) {
    const next = new Map(this.items);
    next.set(key, String(value));
    if (this.used(next) > this.quota) {
      const error = new Error('The quota has been exceeded.');
      error.name = 'QuotaExceededError';
      throw error;
    }
    this.items = next;
    this.writes.push(key);
  }
  removeItem(key) { this.items.delete(key); }
}
