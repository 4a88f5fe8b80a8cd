// printf("%02X", n): upper-case hexadecimal, at least two digits (more for values above 0xFF, as C
// prints them). n is a non-negative integer.

export function formatHex2(n) {
  return n.toString(16).toUpperCase().padStart(2, '0');
}
