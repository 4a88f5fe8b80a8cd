// Argument checks of the page interface, the way the library's script bindings check theirs: a
// function called with another number of arguments than it declares fails, and each argument is
// converted by its declared type before the engine sees it:
//
//   'double'  a number (a boolean as 1 or 0)        'int'   the same, truncated to 32 bits
//   'bool'    any value, by its truth               'text'  a string
//   'value'   any value as it is                    a class  an object of it that is not deleted
//
// A declared type without a registration (`unbound(name)`) makes every call fail with an
// UnboundTypeError that names it, before any argument is read.

import { BindingError, UnboundTypeError, valueRepr } from './bindingErrors.js';

function numberArgument(value, typeName) {
  if (typeof value !== 'number' && typeof value !== 'boolean') throw new TypeError(`Cannot convert ${valueRepr(value)} to ${typeName}`);
  return Number(value);
}

const CONVERSIONS = {
  double: (value) => numberArgument(value, 'double'),
  int: (value) => numberArgument(value, 'int') | 0,
  bool: (value) => Boolean(value),
  text: (value) => {
    if (typeof value !== 'string') throw new BindingError('Cannot pass non-string to std::string');
    return value;
  },
  value: (value) => value,
};

// A class argument type: `classType(name, Class)`.
export function classType(name, Class) {
  return { name, Class };
}

// A type the interface has no registration for.
export function unbound(name) {
  return { name, unbound: true };
}

function converter(type) {
  if (typeof type === 'string') return CONVERSIONS[type];
  return (value) => {
    if (!(value instanceof type.Class)) throw new BindingError(`Expected null or instance of ${type.name}, got ${valueRepr(value)}`);
    if (value.isDeleted()) throw new BindingError(`Cannot pass deleted object as a pointer of type ${type.name}`);
    return value;
  };
}

// `fn` behind the checks of its argument types; `what` names it in messages.
export function checked(what, types, fn) {
  const missing = types.filter((type) => type.unbound).map((type) => type.name);
  const converters = types.map((type) => (type.unbound ? null : converter(type)));
  return function (...args) {
    if (missing.length > 0) throw new UnboundTypeError(`Cannot call ${what} due to unbound types: ${missing.join(', ')}`);
    if (args.length !== types.length) throw new BindingError(`function ${what} called with ${args.length} arguments, expected ${types.length}`);
    return fn(...args.map((arg, i) => converters[i](arg)));
  };
}
