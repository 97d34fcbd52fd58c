#!/usr/bin/env python3
"""The manual's picture of findings in an editor (docs/editors.md): Neovim with relalg-check --lsp
in a detached tmux session, its screen captured with colours (tmux capture-pane -e), turned into
HTML and photographed by headless Chromium.

    python3 tools/screenshot/editor_screenshot.py build/relalg-check editors/neovim/findings.png
"""
import html
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COLUMNS, ROWS = 112, 15
TEXT = ("select(Student, AND(EQ(city, 'Szeged'),GT(id,1)))\n\n"
        "Student(id int, name char(20), city char(12))\n1,'Kiss Anna','Szeged'\n"
        "2,'Nagy Bence','Budapest'\n3,'Toth Csilla','Szeged'\n\n"
        "Course(code char(6), credits int)\n'MAT1',5\n'INF2',4\n")
BASIC = ["#1d1f21", "#cc6666", "#b5bd68", "#f0c674", "#81a2be", "#b294bb", "#8abeb7", "#c5c8c6"]
BRIGHT = ["#666666", "#d54e53", "#b9ca4a", "#e7c547", "#7aa6da", "#c397d8", "#70c0b1", "#eaeaea"]


def color256(n):
    if n < 8:
        return BASIC[n]
    if n < 16:
        return BRIGHT[n - 8]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    level = 8 + (n - 232) * 10
    return "#%02x%02x%02x" % (level, level, level)


def to_html(screen):
    """The ANSI screen as HTML spans: colours, bold, reverse, underline."""
    out, state = [], {}
    for part in re.split(r"(\x1b\[[0-9;]*m)", screen):
        match = re.fullmatch(r"\x1b\[([0-9;]*)m", part)
        if not match:
            if part:
                fg, bg = state.get("fg", "#c5c8c6"), state.get("bg", "#1d1f21")
                if state.get("reverse"):
                    fg, bg = bg, fg
                style = f"color:{fg};background:{bg}"
                if state.get("bold"):
                    style += ";font-weight:bold"
                if state.get("underline"):
                    style += ";text-decoration:underline"
                out.append(f'<span style="{style}">{html.escape(part)}</span>')
            continue
        codes = [int(c) if c else 0 for c in match.group(1).split(";")]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                state = {}
            elif code == 1:
                state["bold"] = True
            elif code in (4, 21):
                state["underline"] = True
            elif code == 7:
                state["reverse"] = True
            elif code == 22:
                state.pop("bold", None)
            elif code == 24:
                state.pop("underline", None)
            elif code == 27:
                state.pop("reverse", None)
            elif 30 <= code <= 37:
                state["fg"] = BASIC[code - 30]
            elif 90 <= code <= 97:
                state["fg"] = BRIGHT[code - 90]
            elif 40 <= code <= 47:
                state["bg"] = BASIC[code - 40]
            elif 100 <= code <= 107:
                state["bg"] = BRIGHT[code - 100]
            elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                state["fg" if code == 38 else "bg"] = color256(codes[i + 2])
                i += 2
            elif code in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
                state["fg" if code == 38 else "bg"] = "#%02x%02x%02x" % tuple(codes[i + 2:i + 5])
                i += 4
            elif code == 39:
                state.pop("fg", None)
            elif code == 49:
                state.pop("bg", None)
            i += 1
    return ("<!doctype html><meta charset=utf-8><body style='margin:0;background:#1d1f21'>"
            "<pre style='margin:8px;font:14px/1.25 DejaVu Sans Mono,monospace;color:#c5c8c6'>"
            + "".join(out) + "</pre>")


def main():
    check, png = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    session = f"relalg-shot-{os.getpid()}"
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "school.relalg")
        with open(source, "w") as out:
            out.write(TEXT)
        log = os.path.join(work, "log")
        env = (f"RELALG_NVIM_LOG='{log}' RELALG_ROOT='{ROOT}' RELALG_CHECK='{check}' "
               "TERM=xterm-256color")
        init = os.path.join(ROOT, "tests", "lsp", "neovim_init.lua")
        subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", str(COLUMNS), "-y",
                        str(ROWS), f"env {env} nvim --clean -u '{init}' -c 'set termguicolors' "
                        f"-c 'colorscheme desert' -c 'hi NormalFloat guibg=#303840' '{source}'"], check=True)
        try:
            for _ in range(200):
                if os.path.exists(log) and "diagnostic" in open(log).read():
                    break
                time.sleep(0.05)
            time.sleep(0.5)
            # The cursor on the literal, and the finding opened in full with its note.
            subprocess.run(["tmux", "send-keys", "-t", session, "g", "g", "0", "2", "9", "l",
                            ":lua vim.diagnostic.open_float()", "Enter"], check=True)
            time.sleep(0.3)
            screen = subprocess.run(["tmux", "capture-pane", "-e", "-p", "-t", session],
                                    check=True, capture_output=True, text=True).stdout
        finally:
            subprocess.run(["tmux", "kill-session", "-t", session])
        page = os.path.join(work, "screen.html")
        with open(page, "w") as out:
            out.write(to_html(screen))
        chromium = os.environ.get("CHROMIUM", "chromium")
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        f"--screenshot={png}", "--window-size=1010,290", f"file://{page}"],
                       check=True, capture_output=True)
    print(png)


if __name__ == "__main__":
    main()
