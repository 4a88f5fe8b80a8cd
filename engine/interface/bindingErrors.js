// The errors of the page interface's binding layer, named as the script bindings of the library
// name theirs: a call with the wrong number of arguments or with a deleted object is a
// BindingError, a value of the wrong kind a TypeError, and a function whose argument type has no
// registration at all an UnboundTypeError.

export class BindingError extends Error {
  constructor(message) {
    super(message);
    this.name = 'BindingError';
  }
}

export class UnboundTypeError extends Error {
  constructor(message) {
    super(message);
    this.name = 'UnboundTypeError';
  }
}

// The repr of a value in binding messages: texts quoted, everything else as the script writes it.
export function valueRepr(value) {
  if (typeof value === 'string') return `"${value}"`;
  if (value === null) return 'null';
  if (typeof value === 'object' || typeof value === 'function') return `[object ${value.constructor?.name ?? 'Object'}]`;
  return String(value);
}
