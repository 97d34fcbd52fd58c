// The TextMate grammar of editors/vscode loaded into the engine VS Code runs it with
// (vscode-textmate on vscode-oniguruma), for the tests that read its scopes.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import textmate from 'vscode-textmate';
import oniguruma from 'vscode-oniguruma';
import { root } from './support.mjs';

const require = createRequire(import.meta.url);
const wasm = readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async () => textmate.parseRawGrammar(
    readFileSync(path.join(root, 'editors/vscode/syntaxes/relalg.tmLanguage.json'), 'utf8'),
    'relalg.tmLanguage.json'),
});
const grammar = await registry.loadGrammar('source.relalg');

// Every line of `text` as [piece, innermost scope] pairs.
export function tokenize(text) {
  let stack = textmate.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    return result.tokens.map((token) => [
      line.slice(token.startIndex, token.endIndex), token.scopes[token.scopes.length - 1]]);
  });
}
