// Where the tests find the repository and the relalg-check they drive: RELALG_CHECK, or the
// native build in build/.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const checkBinary = process.env.RELALG_CHECK || path.join(root, 'build', 'relalg-check');

// A detached tmux session driven as a person at the keyboard: `keys` types, `screen` reads the
// pane, `waitFor` polls a condition and fails with the screen when it does not come in time.
export function tmuxDriver(session) {
  const tmux = (...args) => execFileSync('tmux', args, { encoding: 'utf8' });
  const keys = (...k) => tmux('send-keys', '-t', session, ...k);
  const screen = () => tmux('capture-pane', '-p', '-t', session);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  async function waitFor(what, condition, ms = 15000) {
    const until = Date.now() + ms;
    for (;;) {
      const value = condition();
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}\nscreen:\n${screen()}`);
      await sleep(50);
    }
  }
  return { tmux, keys, screen, sleep, waitFor };
}
