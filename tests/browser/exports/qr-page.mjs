// The QR transfer's browser pages: the projects the tests show as codes, and the code shown as a user
// shows it (the export menu's "QR-Code"), read back as the overlay canvas's pixels.
import { loadBlocksHere } from '../../support/page.mjs';
import { canvasPixels } from '../../support/qr-pixels.mjs';
import { objectOf, projectOf, openMenuEntry, ENTRY } from '../menu/menu-page.mjs';

export const { qrEncoder } = loadBlocksHere(['export-qrcode-encoder']);
export const OVERLAY_CANVAS = '.quvo-qr-overlay canvas';

export const SMALL = projectOf([objectOf('cube', 'vidA', { name: 'Würfel' })], { name: 'Klein' });

// A project whose text takes nearly all of version 40: a long parameter name pads it.
export function largestProject() {
  const project = projectOf([objectOf('cube', 'vidA'), objectOf('parameter', 'vidP', { name: '' })], { name: 'Gross' });
  const free = 2953 - Buffer.byteLength(JSON.stringify(project));
  project.objects[1].name = 'ä'.repeat(Math.floor((free - 1) / 2)) + 'x';
  return project;
}

export const exportEntries = async (page) => {
  await openMenuEntry(page, ENTRY.export);
  return page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent));
};

export async function showCode(page) {
  await openMenuEntry(page, ENTRY.export);
  await page.click('#wydropdown li:text-is("QR-Code")');
  await page.waitForSelector(OVERLAY_CANVAS);
  return canvasPixels(page, OVERLAY_CANVAS);
}

export const rootText = (page) => page.evaluate(() => JSON.stringify(QUVO3D.docnav.getRootFile()));
