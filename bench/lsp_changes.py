#!/usr/bin/env python3
# The language server's cost per change, two builds side by side: one document of ROWS rows is
# opened and its query line edited CHANGES times, each version's diagnostics awaited; each pair
# prints the CPU seconds (user + system) that each server spent, and their ratio.
#
#   bench/lsp_changes.py RELALG_CHECK_A RELALG_CHECK_B [ROWS [CHANGES [PAIRS]]]
import json, os, subprocess, sys, time, resource
def frame(obj):
    b = json.dumps(obj).encode(); return b"Content-Length: %d\r\n\r\n" % len(b) + b
def read_msg(f):
    n = 0
    while True:
        line = f.readline()
        if line in (b"\r\n", b""): break
        if line.lower().startswith(b"content-length:"): n = int(line.split(b":")[1])
    return json.loads(f.read(n))
def run(binary, rows, changes):
    text = "select(Student, GT(age, 20))\n\nStudent(id int, name, age int)\n" + "".join(
        "%d,'n%d',%d\n" % (i, i, i % 50) for i in range(rows))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen([binary, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    send = lambda o: (p.stdin.write(frame(o)), p.stdin.flush())
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    read_msg(p.stdout)
    uri = "file:///bench.txt"
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": uri, "languageId": "relalg", "version": 0, "text": text}}})
    def wait(version):
        while True:
            m = read_msg(p.stdout)
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"].get("version") == version: return
    wait(0)
    for v in range(1, changes + 1):
        q = "select(Student, GT(age, %d))" % (v % 40)
        send({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": uri, "version": v}, "contentChanges": [{"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 28}}, "text": q}]}})
        wait(v)
    send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}); read_msg(p.stdout)
    send({"jsonrpc": "2.0", "method": "exit"}); p.wait()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
a, b = sys.argv[1], sys.argv[2]
rows = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
changes = int(sys.argv[4]) if len(sys.argv) > 4 else 10
for i in range(int(sys.argv[5]) if len(sys.argv) > 5 else 3):
    ta = run(a, rows, changes); tb = run(b, rows, changes)
    print("pair %d: A %.3f s CPU, B %.3f s CPU, A/B %.2f" % (i + 1, ta, tb, ta / tb), flush=True)
