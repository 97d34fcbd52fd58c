// The VS Code side of relalg: starts `relalg-check --lsp` for relalg files and hands findings,
// quick fixes, completion and hover to the editor through the standard language client.
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('relalg').get('checkPath') || 'relalg-check';
  const server = { command, args: ['--lsp'], transport: TransportKind.stdio };
  client = new LanguageClient('relalg', 'relalg-check', server, {
    documentSelector: [{ language: 'relalg' }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
