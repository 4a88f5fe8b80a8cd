// Keyboard-only rounds in the browser: moving the focus with Tab or another key until it reaches an
// element, and reading where the focus is, so that a test drives the page as a user without a mouse
// does and says where the focus went astray when it does.

// A short description of the focused element, for failure messages.
export function focusDescription(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'the page itself';
    const name = (element.getAttribute('aria-label') || element.textContent || element.value || '').trim().slice(0, 40);
    return `<${element.tagName.toLowerCase()}${element.id ? ' id=' + element.id : ''} class="${element.className}"> "${name}"`;
  });
}

export function focusMatches(page, selector) {
  return page.evaluate((wanted) => document.activeElement !== null && document.activeElement.matches(wanted), selector);
}

// Presses `key` (Tab by default) until the focused element matches the selector; fails after
// `limit` presses.
export async function pressUntil(page, selector, { key = 'Tab', limit = 80 } = {}) {
  for (let press = 0; press < limit; press++) {
    await page.keyboard.press(key);
    if (await focusMatches(page, selector)) return press + 1;
  }
  throw new Error(`${key} did not reach ${selector} in ${limit} presses; the focus is on ${await focusDescription(page)}`);
}

// Fails unless the focus is on an element that matches the selector.
export async function expectFocus(page, selector, what = selector) {
  if (!(await focusMatches(page, selector))) throw new Error(`the focus should be on ${what}, but is on ${await focusDescription(page)}`);
}

// The keys of a round counted as a user counts them: every press, every typed character, every
// press of `until` (pressUntil).
export function countingKeys(page) {
  const keys = {
    count: 0,
    async press(key) {
      keys.count++;
      await page.keyboard.press(key);
    },
    async type(text) {
      keys.count += [...text].length;
      await page.keyboard.type(text);
    },
    async until(selector, options) {
      keys.count += await pressUntil(page, selector, options);
    },
  };
  return keys;
}
