// The SQL tab: the query of the last run as one SQL script, as relalg-sql writes it, in the
// dialect chosen, with a Copy button. The script is asked of the engine only when the tab is on
// show (a large input makes a large script, and most runs never look at it), and asked again
// after each run and each change of dialect.
const kShownChars = 1000000;  // longer scripts are shown cut; Copy SQL copies them whole

export class SqlTab {
  // `ask` sends a question to the engine's worker and resolves with its answer.
  constructor(ask) {
    this.ask = ask;
    this.view = document.getElementById('sql-view');
    this.pre = document.getElementById('sql');
    this.note = document.getElementById('sql-note');
    this.dialect = document.getElementById('sql-dialect');
    this.copyButton = document.getElementById('copy-sql');
    this.input = null;    // the text of the last run; null before the first
    this.script = null;   // the script on show
    this.asked = null;    // the input and dialect of the last question
    this.generation = 0;  // answers to older questions are dropped
    this.dialect.addEventListener('change', () => this.refresh());
    this.copyButton.addEventListener('click', () => this.copy());
    // The tabs show a view by clearing its hidden attribute, with the mouse or the keyboard.
    new MutationObserver(() => this.refresh()).observe(this.view, {attributes: true,
                                                                   attributeFilter: ['hidden']});
  }

  // A run of `input` is over: its script replaces the one on show.
  ranWith(input) {
    this.input = input;
    this.refresh();
  }

  clear() {
    this.generation += 1;
    this.input = null;
    this.asked = null;
    this.show(null, '');
  }

  async refresh() {
    if (this.view.hidden || this.input === null) return;
    const question = {input: this.input, dialect: this.dialect.value};
    if (this.asked && this.asked.input === question.input &&
        this.asked.dialect === question.dialect) {
      return;
    }
    this.asked = question;
    const generation = ++this.generation;
    this.note.textContent = 'Writing the SQL…';
    let answer;
    try {
      answer = await this.ask({kind: 'sql', ...question});
    } catch (error) {
      if (generation === this.generation) {
        this.asked = null;
        this.show(null, `The engine stopped: ${error && error.message || error}`);
      }
      return;
    }
    if (generation !== this.generation) return;
    if (answer.sql === null) {
      this.show(null, `No SQL: ${answer.reason}.`);
    } else {
      this.show(answer.sql, answer.sql.length > kShownChars ?
          `The script has ${answer.sql.length.toLocaleString('en-US')} characters; the first ` +
          `${kShownChars.toLocaleString('en-US')} are shown, and Copy SQL copies it whole.` : '');
    }
  }

  show(script, note) {
    this.script = script;
    this.pre.textContent = script === null ? '' : script.slice(0, kShownChars);
    this.pre.hidden = script === null;
    this.note.textContent = note;
    this.copyButton.disabled = script === null;
  }

  // A page opened from disk may not reach the clipboard: the script then stays selected, for
  // the keyboard's copy.
  async copy() {
    if (this.script === null) return;
    try {
      await navigator.clipboard.writeText(this.script);
      this.note.textContent = 'Copied the script to the clipboard.';
    } catch {
      const range = document.createRange();
      range.selectNodeContents(this.pre);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      this.note.textContent = 'The browser keeps the clipboard closed: the script is selected, ' +
          'for Ctrl+C.';
    }
  }
}
