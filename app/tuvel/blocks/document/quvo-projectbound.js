// How large a project the program opens, `QUVO3D.projectBound`: the one rule that every road asks
// before a project file becomes the open project or is brought into it (opening, merging, an
// included project, a handed-over file, an address, the remembered project). A file over the bound
// is refused at once, while the open project is untouched, instead of being built until memory runs
// out behind a page that no longer answers.
//
// Two figures, each checked as early as its road allows:
// - `MOST_BYTES`, the file's size, asked before the text is read or parsed. Attachments (meshes and
//   pictures kept in the project as base64) make a project of few objects large, so this bound is
//   far above any object count: it only keeps the page from reading and parsing a file whose text
//   alone would take hundreds of megabytes and seconds to minutes (the parsed document costs a few
//   times the text again). A text's length in characters is at most its size in UTF-8 bytes, so a
//   text is held to the same figure by its length.
// - `MOST_OBJECTS`, the objects of the project's list, asked once the text is parsed and before the
//   open sequence starts. Measured on the desktop, the program and its children take about 600 MiB
//   at 100 cubes and grow by about 60 KB for each further object (917 MiB at 5,000, 1,781 MiB at
//   20,000); 20,000 objects must keep opening. 50,000 objects come to about 3.5 GiB, what a laptop of
//   8 GiB can still give; 200,000 would need about 12 GiB, and in the browser 100,000 already stop
//   the page.
// The shell's reading of a handed-over file takes both figures from this file at build time
// (src/CMakeLists.txt), so that they are written once: they stay plain numbers on lines of their own.
//
// Pure logic: needs no page, and loads in Node.

var globalScope = typeof window !== 'undefined' ? window : typeof self !== 'undefined' ? self : globalThis;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var MOST_OBJECTS = 50000;
var MOST_BYTES = 134217728;

var BYTES_PER_MB = 1024 * 1024;

// Megabytes as the user reads them: whole ones, a file just over the bound never rounded down to it.
function megabytes(bytes) {
  return Math.ceil(bytes / BYTES_PER_MB);
}

// {reason: 'tooLarge', values} for a file of `bytes` over the bound, else null. A size that is no
// number (a file whose size is not known) passes: its text is held to the bound by its length.
function sizeProblem(bytes) {
  if (typeof bytes !== 'number' || !(bytes > MOST_BYTES)) return null;
  return { reason: 'tooLarge', values: { size: megabytes(bytes), most: megabytes(MOST_BYTES) } };
}

// The objects of a document's list; a document without a list has none.
function objectCount(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects.length : 0;
}

// {reason, values} for a list of `count` objects over the bound, else null. `merged` names the
// project that an import would make of the open one and the file.
function countProblem(count, merged) {
  if (!(count > MOST_OBJECTS)) return null;
  return { reason: merged ? 'tooManyMerged' : 'tooManyObjects', values: { count: count, most: MOST_OBJECTS } };
}

// What merging `imported` into `target` would break, or null.
function mergeProblem(target, imported) {
  return countProblem(objectCount(target) + objectCount(imported), true);
}

QUVO3D.projectBound = {
  MOST_OBJECTS: MOST_OBJECTS,
  MOST_BYTES: MOST_BYTES,
  sizeProblem: sizeProblem,
  objectCount: objectCount,
  countProblem: countProblem,
  mergeProblem: mergeProblem,
};
