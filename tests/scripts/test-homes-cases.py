#!/usr/bin/env python3
"""The tests leave the user's own files alone.

- Every test of the build (as ctest lists it) runs with HOME and the XDG
  folders set to folders of its own under the build tree's test-homes.
- Tests that store things for "the user" (the file dialogs' history, the
  registry store), run as ctest runs them but under a fresh HOME and
  XDG_CONFIG_HOME, leave both empty and write into their own folders instead.
  Their folders are moved to a folder of this check, so the same tests of the
  surrounding run are not disturbed.

    test-homes-cases.py CTEST BUILD_DIR TEST...
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR")


def environment(test):
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            return dict(entry.split("=", 1) for entry in prop["value"])
    return {}


def limit(test):
    for prop in test.get("properties", []):
        if prop["name"] == "TIMEOUT":
            return float(prop["value"])
    return None


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)


def listed_tests(ctest, build, tmp):
    """The tests as ctest lists them. ctest is asked in a copy of the build's
    test files: asked in the build itself it would write over the log of the
    run this check is part of."""
    copy = os.path.join(tmp, "listing")
    for folder, dirs, names in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("test-homes", "Testing", "CMakeFiles")]
        if "CTestTestfile.cmake" in names:
            target = os.path.join(copy, os.path.relpath(folder, build))
            os.makedirs(target, exist_ok=True)
            shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=copy, capture_output=True, text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    for test in tests:
        for prop in test.get("properties", []):
            if prop["name"] == "WORKING_DIRECTORY" and prop["value"].startswith(copy):
                prop["value"] = build + prop["value"][len(copy):]
    return {t["name"]: t for t in tests}


def main():
    ctest, build, representative = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3:]
    homes = os.path.join(build, "test-homes") + os.sep
    with tempfile.TemporaryDirectory() as tmp:
        tests = listed_tests(ctest, build, tmp)
    failures = []

    own_homes = {}
    for name, test in tests.items():
        env = environment(test)
        for var in FOLDERS:
            if not env.get(var, "").startswith(homes):
                failures.append(f"{name}: {var} is not a folder under {homes}: {env.get(var)!r}")
        home = env.get("HOME")
        if home and home in own_homes:
            failures.append(f"{name}: shares its HOME with {own_homes[home]}")
        own_homes[home] = name

    with tempfile.TemporaryDirectory() as tmp:
        moved = os.path.join(tmp, "test-homes") + os.sep
        os.makedirs(os.path.join(moved, "run"), mode=0o700)
        # The tests run side by side, each in its own folders.
        runs = {}
        for name in representative:
            if name not in tests:
                failures.append(f"{name}: no such test")
                continue
            user_home, user_config = os.path.join(tmp, "user", name), os.path.join(tmp, "user-config", name)
            os.makedirs(user_home)
            os.makedirs(user_config)
            env = dict(os.environ, HOME=user_home, XDG_CONFIG_HOME=user_config)
            for var, value in environment(tests[name]).items():
                env[var] = moved + value[len(homes):] if value.startswith(homes) else value
            test = tests[name]
            cwd = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), build)
            out = tempfile.TemporaryFile(mode="w+")
            runs[name] = (subprocess.Popen(test["command"], cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT,
                                           text=True), out, user_home, user_config)
        for name, (run, out, user_home, user_config) in runs.items():
            try:
                # The test's own limit, as ctest gives it (scaled by the build and the user's factor).
                returncode = run.wait(timeout=limit(tests[name]))
            except subprocess.TimeoutExpired:
                run.kill()
                returncode = run.wait()
            out.seek(0)
            if returncode != 0:
                failures.append(f"{name}: failed ({returncode}):\n{out.read()[-6000:]}")
            out.close()
            left = files_under(user_home) + files_under(user_config)
            if left:
                failures.append(f"{name}: wrote into the user's folders: {left}")
            # The test still stores something for the user, so the check above is not empty.
            if not files_under(moved + name):
                failures.append(f"{name}: wrote nothing into its own folders; pick a test that does")

    for f in failures:
        print("FAILED", f)
    if not failures:
        print(f"all cases passed ({len(tests)} tests listed, {len(representative)} run)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
