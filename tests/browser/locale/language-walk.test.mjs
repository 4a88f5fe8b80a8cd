// Every language of the language switch's list in Chromium, chosen as a user chooses it: the
// language entry of the main menu, then the language's name in the list; each one loads its
// profile file and relabels the page in place, the top bar's tooltips among it. A file of its own, since it clicks through all 29.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { CORE_ENTRIES, openLanguageList, openMainMenu, openPage, profileOf, shownTexts } from './switch-page.mjs';

let session;
before(async () => {
  session = await openBrowser();
});
after(async () => session && session.close());

// Each language costs the user two clicks: the language entry, then the language's name in the list.
test('every language of the list loads and relabels the page when clicked', async () => {
  // A smaller window: the 3D view renders in software here, and every click waits for its frames.
  const page = await session.newPage({ locale: 'de-DE', viewport: { width: 800, height: 600 } });
  await openPage(session, page);
  const first = await openLanguageList(page);
  const tags = await page.evaluate(() => [...document.querySelectorAll('#wydropdown li')].slice(1)
    .map((item) => /select\('(.*)'\)/.exec(item.getAttribute('onclick'))[1]));
  assert.equal(tags.length, 29);
  const names = first.slice(1).map((text) => text.slice(2));
  await page.keyboard.press('Escape');

  for (const [index, tag] of tags.entries()) {
    await openMainMenu(page);
    await page.click('#langswitch-item');
    await page.locator('#wydropdown li').nth(index + 1).click();
    const shown = await shownTexts(page, tag);
    if (index > 0) assert.equal(shown.list[index], '✓ ' + names[index - 1], 'the language chosen before is ticked');
    assert.equal(shown.list[index + 1], '  ' + names[index], 'the clicked entry names the language');

    const profile = profileOf(tag);
    assert.deepEqual(shown.entries, [...CORE_ENTRIES.map((key) => profile.mainMenu[key]), 'Letzte Dateien ▶', 'App Cache',
      tag === 'de-de' ? 'Sprache ▶' : 'Language ▶'], tag);
    assert.equal(shown.resetLabel, profile.optMenu.resetLabel, tag);
    assert.equal(shown.wireframe, profile.optMenu.viewWireframe, tag);
    assert.equal(shown.gridButton, profile.optMenu.gridToggle, tag);
    assert.deepEqual(shown.tooltips, [profile.messages.ui.menu, profile.messages.ui.add], `${tag}: the top bar's tooltips`);
    assert.equal(shown.stored, tag);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
