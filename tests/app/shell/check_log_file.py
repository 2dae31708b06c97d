#!/usr/bin/python3
"""Checks the log file that the log probe writes, with pathlib, re and datetime.

Usage: check_log_file.py <logfile_probe>
"""
import datetime
import os
import pathlib
import re
import subprocess
import sys
import tempfile

START = "2026-03-05T14:25:01"
NAME = "20260305_142501_log.txt"
failures = []


def expect(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def run(probe, directory, maximum=1, keep_all=False, move=None):
    with tempfile.TemporaryDirectory() as config_home:
        args = [probe, START, str(directory), str(maximum), "1" if keep_all else "0"]
        if move is not None:
            args.append(str(move))
        env = dict(os.environ, XDG_CONFIG_HOME=config_home)
        result = subprocess.run(args, env=env, check=True, capture_output=True, text=True)
        return pathlib.Path(result.stdout.strip()), result.stderr


def touch(folder, *names):
    folder.mkdir(parents=True, exist_ok=True)
    for name in names:
        (folder / name).write_text("old\n")


def check_contents(probe, tmp):
    path, stderr = run(probe, tmp / "home")
    expect("log path", path, tmp / "home" / "Lumaset_logs" / NAME)
    expect("name from the start", datetime.datetime.strptime(path.name[:15], "%Y%m%d_%H%M%S"),
           datetime.datetime(2026, 3, 5, 14, 25, 1))
    expect("name pattern", bool(re.fullmatch(r"\d{8}_\d{6}_log\.txt", path.name)), True)
    lines = path.read_text(encoding="utf-8").split("\n")
    expect("first line", bool(re.fullmatch(r"Lumaset v\.2\.2\.0 \d+-[0-9a-f]{7} ", lines[0])), True)
    expect("first line ends in a blank", lines[0].endswith(" "), True)
    started = re.fullmatch(r"Started: (.*)", lines[1])
    expect("second line", bool(started), True)
    if started:
        expect("start time", datetime.datetime.strptime(started.group(1), "%a %b %d %H:%M:%S %Y"),
               datetime.datetime(2026, 3, 5, 14, 25, 1))
    expect("message lines", lines[2:], ["info quoted text", "warning line", "critical line", ""])
    expect("no debug line", any("debug" in line for line in lines), False)
    # The previous handler still gets every message as it was.
    expect("debug passed on", "debug line" in stderr, True)
    expect("quotes passed on", 'info "quoted" text' in stderr, True)


def check_purge(probe, tmp):
    old4 = ["20250101_000000_log.txt", "20250102_000000_log.txt", "20250103_000000_log.txt",
            "20250104_000000_log.txt"]
    cases = [
        # (name, maximum, keep all, old files, names left besides the new one)
        ("max 3, four older", 3, False, old4, old4[2:]),
        ("max 3, two older", 3, False, old4[:2], old4[:2]),
        ("keep all", 1, True, old4, old4),
        ("max 1", 1, False, old4, []),
        ("max 0 counts as 1", 0, False, old4, []),
        ("negative counts as 1", -5, False, old4[:1], []),
        ("notes sorts last", 2, False, old4[:2] + ["notes_log.txt"], ["notes_log.txt"]),
        ("other names stay", 1, False, old4[:1] + ["readme.txt", "log.txt"], ["log.txt", "readme.txt"]),
    ]
    for index, (what, maximum, keep_all, old, left) in enumerate(cases):
        home = tmp / ("purge%d" % index)
        folder = home / "Lumaset_logs"
        touch(folder, *old)
        path, _ = run(probe, home, maximum, keep_all)
        names = sorted(p.name for p in folder.iterdir())
        expect(what, names, sorted(left + [NAME]))
        expect(what + ": new log", path.parent, folder)

    # Folders are not purged, whatever their name.
    home = tmp / "purge-folder"
    (home / "Lumaset_logs" / "20240101_000000_log.txt").mkdir(parents=True)
    run(probe, home, 1)
    expect("folder kept", (home / "Lumaset_logs" / "20240101_000000_log.txt").is_dir(), True)


def check_no_log_folder(probe, tmp):
    # A file in the way of "Lumaset_logs": the log goes into the configured
    # directory, and nothing there is purged.
    home = tmp / "blocked"
    touch(home, "Lumaset_logs", "other_program_log.txt", "20250101_000000_log.txt")
    path, _ = run(probe, home, 1)
    expect("log in the directory", path, home / NAME)
    expect("nothing purged", sorted(p.name for p in home.iterdir()),
           sorted(["Lumaset_logs", "other_program_log.txt", "20250101_000000_log.txt", NAME]))
    expect("log written", path.read_text(encoding="utf-8").startswith("Lumaset v.2.2.0"), True)


def check_move(probe, tmp):
    home = tmp / "before"
    target = tmp / "after"
    path, _ = run(probe, home, 1, move=target)
    old = home / "Lumaset_logs" / NAME
    expect("moved path", path, target / "Lumaset_logs" / NAME)
    expect("old file stays", old.exists(), True)
    expect("old file has no later line", "after move" in old.read_text(encoding="utf-8"), False)
    moved = path.read_text(encoding="utf-8").split("\n")
    expect("copy then append", moved[2:], ["info quoted text", "warning line", "critical line", "after move", ""])


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        check_contents(probe, tmp)
        check_purge(probe, tmp)
        check_no_log_folder(probe, tmp)
        check_move(probe, tmp)
    for line in failures:
        print("FAIL", line)
    print("log file: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
