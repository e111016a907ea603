#!/usr/bin/env python3
"""Runs a Python check on many cases in one interpreter, as its command line would.

CASES holds one case a line: its name and the check's arguments, separated by
tabs. For each, what the check printed (standard output and error) goes to
OUT/<name>.out and its exit status to OUT/<name>.rc.
  run-in-one-process.py SCRIPT CASES OUT
"""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys


def main():
    script, cases, out_dir = sys.argv[1:4]
    loader = importlib.machinery.SourceFileLoader("check", script)
    spec = importlib.util.spec_from_loader("check", loader)
    check = importlib.util.module_from_spec(spec)
    loader.exec_module(check)
    with open(cases, encoding="utf-8") as f:
        for line in f:
            name, *args = line.rstrip("\n").split("\t")
            out = io.StringIO()
            sys.argv = [script, *args]
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                try:
                    rc = check.main()
                except SystemExit as e:
                    rc = e.code if isinstance(e.code, int) else 1
            with open(os.path.join(out_dir, name + ".out"), "w", encoding="utf-8") as o:
                o.write(out.getvalue())
            with open(os.path.join(out_dir, name + ".rc"), "w", encoding="utf-8") as o:
                o.write(f"{rc or 0}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
