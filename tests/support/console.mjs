// What code under test writes to the console, for tests that assert on the messages a fault leaves
// for the user instead of letting them scroll past in the test output.

// Runs fn with console.error collected instead of printed: { result, messages }, one text a call.
export function consoleErrors(fn) {
  const original = console.error;
  const messages = [];
  console.error = (...parts) => messages.push(parts.map(String).join(' '));
  try {
    return { result: fn(), messages };
  } finally {
    console.error = original;
  }
}
