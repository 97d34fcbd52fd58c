// Where the tests find the repository and the relalg-check they drive: RELALG_CHECK, or the
// native build in build/.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const checkBinary = process.env.RELALG_CHECK || path.join(root, 'build', 'relalg-check');
