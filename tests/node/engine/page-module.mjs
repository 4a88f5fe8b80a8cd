// The page helper module quvomanifold.js as the page serves it (from the assembled page folder),
// imported through a data URL so that Node takes it for the ES module it is; and a stand-in for the
// engine module object offering the engine's 3MF model bindings over the engine sources.
import fs from 'node:fs';
import path from 'node:path';

import { PAGE_DIR } from '../../support/page.mjs';
import { multiObjectModelXml } from '../../../engine/threemf/multiObjectXml.js';
import { modelXmlOfSolid } from '../../../engine/threemf/singleObjectXml.js';

const QUVOMANIFOLD_FILE = path.join(PAGE_DIR, 'addons/CSG_maniquvoinapp/js/quvomanifold.js');

export async function importQuvomanifold() {
  const source = fs.readFileSync(QUVOMANIFOLD_FILE);
  return import('data:text/javascript;base64,' + source.toString('base64'));
}

// buildSolid(document, vid) builds the solids of the multi-object model text.
export function engineWithModelXml(buildSolid) {
  return {
    _quvoModelXML: (solid, name) => modelXmlOfSolid(solid, name),
    _quvoMultiObjectXML: (projectJson, parts) => multiObjectModelXml(projectJson, parts, buildSolid),
  };
}
