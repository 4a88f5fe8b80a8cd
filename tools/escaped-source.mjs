// Script source with every UTF-16 code unit above a bound written as its \u escape (a pair of them
// for a character beyond the first plane, which is how such an escape is written). JavaScript
// engines keep a source with any character beyond Latin-1 as 16-bit text, twice the memory, and
// read it slower; the escaped source is 8-bit text that means the same.
//
// An escape means what its character means in strings, templates, regular expressions, names and
// comments. A character that was itself escaped with a backslash (`\→`, which stands for the
// character) loses that backslash, since `\\u2192` would be a backslash and "u2192"; whether a
// backslash escapes the character is told by the length of the run of backslashes before it.

export function escapedAbove(text, highestKept) {
  const beyond = new RegExp(`(\\\\*)([^\\x00-\\x${highestKept.toString(16)}])`, 'g');
  return text.replace(beyond, (whole, backslashes, unit) => {
    const kept = backslashes.length % 2 === 1 ? backslashes.slice(1) : backslashes;
    return `${kept}\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`;
  });
}
