// Texts from outside (object names, colour texts) inside attribute values of the model XML: the five
// markup characters become entity references, and characters that XML 1.0 does not allow at all,
// not even as character references (control characters other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF), become U+FFFD, so that strict readers of the
// format accept the file. Everything else, non-ASCII text included, is copied unchanged.

const ENTITIES = { '"': '&quot;', '&': '&amp;', "'": '&apos;', '<': '&lt;', '>': '&gt;' };

const SPECIAL = /["&'<>]|[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]|[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g;

export function escapeXmlText(text) {
  return text.replace(SPECIAL, (found) => {
    if (found.length === 2) return found;
    return ENTITIES[found] || '\uFFFD';
  });
}
