#!/usr/bin/env python3
"""Plays the shipped tuning with both autopilots over many seeds and prints how
the climb goes: per level, how many first runs reach it, how long people spend
in it and where they fall, then the targets the tuning is held to."""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

FPS = 60


def play(binary, seed, frames, human, work, extra):
    data = os.path.join(work, f"{'human' if human else 'perfect'}-{seed}")
    summary = data + ".json"
    cmd = [binary, "--headless", "--seed", str(seed), "--frames", str(frames),
           "--data-dir", data, "--summary", summary, "--autoplay"]
    if human:
        cmd.append("human")
    cmd += extra
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit(f"seed {seed}: {' '.join(cmd)} exited {done.returncode}")
    with open(summary) as f:
        runs = json.load(f)["runs"]
    # The last run may have been cut off by the end of the session.
    return [r for r in runs if r["touchAt"] >= 0]


def level_times(run):
    """Seconds spent in each level the run completed."""
    starts = [run["touchAt"]] + run["levelAt"]
    return [b - a for a, b in zip(starts, starts[1:])]


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--human-seeds", type=int, default=40)
    ap.add_argument("--perfect-seeds", type=int, default=20)
    ap.add_argument("--minutes", type=float, default=60, help="length of each session played")
    ap.add_argument("--levels", type=int, default=20, help="levels shown")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("extra", nargs="*", help="more options for the game (after --)")
    a = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="skybounce-tuning-") as work, \
            concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        frames = int(a.minutes * 60 * FPS)
        humans = list(pool.map(lambda s: play(a.binary, s, frames, True, work, a.extra),
                               range(a.first_seed, a.first_seed + a.human_seeds)))
        perfect = list(pool.map(lambda s: play(a.binary, s, 120 * FPS + 240, False, work, a.extra),
                                range(a.first_seed, a.first_seed + a.perfect_seeds)))

    sessions = humans
    humans = [s[0] for s in sessions]
    every_run = [r for s in sessions for r in s]
    perfect = [s[0] for s in perfect]
    n = len(humans)
    fell = [r["fellAtLevel"] if r["fellAt"] is not None else None for r in humans]
    rows = []
    print(f"Human-like autopilot, {n} seeds, sessions of {a.minutes:g} min of game time; first runs with no continue:")
    print()
    print("Time in a level: median over every run of the sessions that completed it"
          f" ({len(every_run)} runs); the other columns count first runs only.")
    print()
    print("| level | first runs reaching it | median time in it (s) | levels timed | first falls there | share of first falls |")
    print("|---|---|---|---|---|")
    falls_total = sum(1 for f in fell if f is not None)
    for level in range(a.levels + 1):
        times = [level_times(r)[level] for r in every_run if level < len(r["levelAt"])]
        reached = sum(1 for r in humans if len(r["levelAt"]) >= level)
        falls = sum(1 for f in fell if f == level)
        med = statistics.median(times) if times else None
        rows.append({"level": level, "reached": reached, "medianSeconds": med, "timed": len(times), "falls": falls})
        share = f"{100 * falls / falls_total:.0f} %" if falls_total else "-"
        shown = f"{med:.1f}" if med is not None else "-"
        print(f"| {level} | {reached} | {shown} | {len(times)} | {falls} | {share} |")
    falls_sorted = sorted(f if f is not None else 10**6 for f in fell)
    median_fall = statistics.median(falls_sorted)
    past15 = sum(1 for r in humans if len(r["levelAt"]) > 15)
    before2 = sum(1 for f in fell if f is not None and f < 2)
    perfect5 = sum(1 for r in perfect if len(r["levelAt"]) >= 5 and r["levelAt"][4] - r["touchAt"] <= 120)
    perfect_fell = sum(1 for r in perfect if r["fellAt"] is not None and r["fellAt"] <= 120)
    slow = [r["level"] for r in rows if r["level"] <= 20 and
            (r["medianSeconds"] is None or not 10 <= r["medianSeconds"] <= 60)]

    def verdict(ok):
        return "yes" if ok else "NO"

    print()
    print("| target | measured | met |")
    print("|---|---|---|")
    print(f"| median first-fall level 4 to 9 | {median_fall:g} | {verdict(4 <= median_fall <= 9)} |")
    print(f"| under 10 % of runs pass level 15 | {past15}/{n} | {verdict(past15 < 0.1 * n)} |")
    print(f"| under 10 % fall before level 2 | {before2}/{n} | {verdict(before2 < 0.1 * n)} |")
    print(f"| perfect autopilot at level 5 within 2 min in 80 % of seeds | {perfect5}/{len(perfect)}"
          f" (falls in 2 min: {perfect_fell}) | {verdict(perfect5 >= 0.8 * len(perfect))} |")
    print(f"| a level takes people 10 to 60 s (median), up to level 20 | outside or untimed: {slow or 'none'}"
          f" | {verdict(not slow)} |")
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"levels": rows, "medianFirstFall": median_fall, "past15": past15,
                       "before2": before2, "perfectLevel5In2Min": perfect5, "seeds": n}, f, indent=1)


if __name__ == "__main__":
    main()
