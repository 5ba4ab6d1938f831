#!/usr/bin/env python3
"""Plays the shipped tuning with the person model at each skill and with the
perfect autopilot over many seeds, and reports how the climb goes: per level,
the share of runs that fall there and the median time a level takes, then the
targets the tuning is held to. Writes a chart (PNG) and a Markdown report when
asked to."""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

FPS = 60
SKILLS = ("novice", "casual", "skilled")
# Median first-fall level each skill is held to: (lowest, highest or None).
FIRST_FALL_TARGETS = {"novice": (2, 4), "casual": (4, 9), "skilled": (10, None)}
TIME_BAND = (10, 60)     # seconds a level takes (median), up to level 20
CLIFF_LEVELS = range(1, 16)
LOST_EARLY = 10          # s after the first touch
LOST_EARLY_MAX = 2       # casual first runs of 40
PERFECT_LEVEL = 20
PERFECT_MINUTES = 20
PERFECT_SHARE = 36 / 40


def play(binary, seed, frames, pilot, work, extra):
    data = os.path.join(work, f"{pilot.replace(':', '-')}-{seed}")
    summary = data + ".json"
    cmd = [binary, "--headless", "--seed", str(seed), "--frames", str(frames),
           "--data-dir", data, "--summary", summary, "--autoplay", pilot] + extra
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit(f"seed {seed}: {' '.join(cmd)} exited {done.returncode}")
    with open(summary) as f:
        return [r for r in json.load(f)["runs"] if r["touchAt"] >= 0]


def level_times(run):
    """Seconds spent in each level the run completed."""
    starts = [run["touchAt"]] + run["levelAt"]
    return [b - a for a, b in zip(starts, starts[1:])]


def climb(sessions, levels):
    """Per-level figures over every run of the sessions, and the first runs' falls."""
    runs = [r for s in sessions for r in s]
    rows = []
    for level in range(levels + 1):
        reached = sum(1 for r in runs if len(r["levelAt"]) >= level)
        falls = sum(1 for r in runs if r["fellAt"] is not None and r["fellAtLevel"] == level)
        times = [level_times(r)[level] for r in runs if level < len(r["levelAt"])]
        rows.append({"level": level, "reached": reached, "falls": falls,
                     "fallRate": falls / reached if reached else None,
                     "medianSeconds": statistics.median(times) if times else None, "timed": len(times)})
    first = [s[0] for s in sessions if s]
    fell = sorted(r["fellAtLevel"] if r["fellAt"] is not None else 10 ** 6 for r in first)
    early = sum(1 for r in first if r["fellAt"] is not None and r["fellAt"] - r["touchAt"] <= LOST_EARLY)
    return {"runs": len(runs), "levels": rows, "medianFirstFall": statistics.median(fell) if fell else None,
            "firstRunsLostEarly": early, "seeds": len(first)}


def cliffs(rows):
    """Levels whose fall rate is more than twice the level before's plus 5 points."""
    out = []
    for level in CLIFF_LEVELS:
        prev, cur = rows[level - 1]["fallRate"], rows[level]["fallRate"]
        if prev is not None and cur is not None and cur > 2 * prev + 0.05:
            out.append(level)
    return out


def perfect_reached(sessions):
    """Sessions in which some run completed PERFECT_LEVEL levels within PERFECT_MINUTES of play."""
    return sum(1 for s in sessions
               if any(len(r["levelAt"]) >= PERFECT_LEVEL and r["levelAt"][PERFECT_LEVEL - 1] <= PERFECT_MINUTES * 60
                      for r in s))


def fmt(v, spec):
    return format(v, spec) if v is not None else "-"


def targets(report):
    """(target, measured, met) rows."""
    rows = []
    medians = {k: report[k]["medianFirstFall"] for k in SKILLS if k in report}
    for skill, (lo, hi) in FIRST_FALL_TARGETS.items():
        if skill not in medians:
            continue
        m = medians[skill]
        ok = m is not None and m >= lo and (hi is None or m <= hi)
        rows.append((f"median first-fall level, {skill}: {lo}" + (f" to {hi}" if hi else " or more"), f"{m:g}", ok))
    if all(k in medians for k in SKILLS):
        ordered = medians["novice"] < medians["casual"] < medians["skilled"]
        rows.append(("in that order (novice < casual < skilled)",
                     " < ".join(f"{medians[k]:g}" for k in SKILLS), ordered))
    if "casual" in report:
        c = report["casual"]
        rows.append((f"casual first runs lost within {LOST_EARLY} s of the first touch: at most {LOST_EARLY_MAX} of 40",
                     f"{c['firstRunsLostEarly']}/{c['seeds']}",
                     c["firstRunsLostEarly"] <= LOST_EARLY_MAX * c["seeds"] / 40))
        bad = cliffs(c["levels"])
        rows.append(("no cliff, casual, levels 1-15: a level's fall rate at most 2x the level before's + 5 points",
                     f"cliffs at {bad}" if bad else "none", not bad))
    for skill in SKILLS:
        if skill not in report:
            continue
        slow = [r["level"] for r in report[skill]["levels"][:21]
                if r["medianSeconds"] is not None and not TIME_BAND[0] <= r["medianSeconds"] <= TIME_BAND[1]]
        untimed = [r["level"] for r in report[skill]["levels"][:21] if r["medianSeconds"] is None]
        rows.append((f"a level takes {TIME_BAND[0]}-{TIME_BAND[1]} s (median) up to level 20, {skill}",
                     (f"outside at {slow}" if slow else "none outside") + (f", never timed past level {untimed[0] - 1}" if untimed else ""),
                     not slow))
    if "perfect" in report:
        p = report["perfect"]
        rows.append((f"perfect autopilot at level {PERFECT_LEVEL} within {PERFECT_MINUTES} min in {PERFECT_SHARE:.0%} of seeds",
                     f"{p['reachedLevel20']}/{p['seeds']}", p["reachedLevel20"] >= PERFECT_SHARE * p["seeds"]))
    return rows


def markdown(report, args):
    names = [k for k in SKILLS + ("perfect",) if k in report]
    out = [f"Seeds {args.first_seed} to {args.first_seed + args.seeds - 1}; sessions of {args.minutes:g} min of game"
           f" time for each skill, {args.perfect_minutes:g} min for the perfect autopilot. Fall rate: runs that fell"
           " at a level over runs that reached it, over every run of the sessions; time: the median time a level"
           " took, over the runs that completed it.", ""]
    head = "| level | " + " | ".join(f"{n} fall rate | {n} median s" for n in names) + " |"
    out += [head, "|---" * (1 + 2 * len(names)) + "|"]
    for level in range(args.levels + 1):
        cells = []
        for n in names:
            r = report[n]["levels"][level]
            cells += [fmt(r["fallRate"] * 100 if r["fallRate"] is not None else None, ".0f") + " %"
                      if r["fallRate"] is not None else "-", fmt(r["medianSeconds"], ".1f")]
        out.append(f"| {level} | " + " | ".join(cells) + " |")
    out += ["", "| | runs | median first-fall level | first runs lost within 10 s |", "|---|---|---|---|"]
    for n in names:
        r = report[n]
        out.append(f"| {n} | {r['runs']} | {fmt(r['medianFirstFall'], 'g')} | {r['firstRunsLostEarly']}/{r['seeds']} |")
    out += ["", "| target | measured | met |", "|---|---|---|"]
    out += [f"| {t} | {m} | {'yes' if ok else 'NO'} |" for t, m, ok in targets(report)]
    return "\n".join(out) + "\n"


def chart(report, args, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    names = [k for k in SKILLS + ("perfect",) if k in report]
    colors = {"novice": "tab:orange", "casual": "tab:blue", "skilled": "tab:green", "perfect": "tab:gray"}
    levels = list(range(args.levels + 1))
    fig, (rate_ax, time_ax) = plt.subplots(2, 1, figsize=(10, 9), sharex=True)
    for n in names:
        rows = report[n]["levels"]
        rates = [r["fallRate"] * 100 if r["fallRate"] is not None else float("nan") for r in rows]
        times = [r["medianSeconds"] if r["medianSeconds"] is not None else float("nan") for r in rows]
        label = n + (f" (median first fall: level {report[n]['medianFirstFall']:g})" if n != "perfect" else "")
        rate_ax.plot(levels, rates, marker="o", color=colors[n], label=label)
        time_ax.plot(levels, times, marker="o", color=colors[n], label=n)
    if "casual" in report:
        rows = report["casual"]["levels"]
        limit = [float("nan")] + [min(100, (2 * rows[l - 1]["fallRate"] + 0.05) * 100)
                                  if l in CLIFF_LEVELS and rows[l - 1]["fallRate"] is not None else float("nan")
                                  for l in levels[1:]]
        rate_ax.plot(levels, limit, linestyle=":", color=colors["casual"], label="casual cliff limit (2x before + 5 points)")
    for n, (lo, hi) in FIRST_FALL_TARGETS.items():
        if n in report:
            rate_ax.axvspan(lo - 0.45, (hi if hi else args.levels) + 0.45, ymin=0.96 - 0.04 * SKILLS.index(n),
                            ymax=1.0 - 0.04 * SKILLS.index(n), color=colors[n], alpha=0.5)
    rate_ax.set_ylabel("runs falling at the level (%)")
    rate_ax.set_title("Fall rate per level (bars at the top: target range of each skill's median first-fall level)")
    rate_ax.legend(fontsize=8, loc="upper right", bbox_to_anchor=(1, 0.9))
    rate_ax.grid(alpha=0.3)
    time_ax.axhspan(*TIME_BAND, color="tab:green", alpha=0.08, label=f"target: {TIME_BAND[0]}-{TIME_BAND[1]} s")
    time_ax.set_ylabel("median time in the level (s)")
    time_ax.set_xlabel("level")
    time_ax.set_title("Median time a level takes")
    time_ax.set_xticks(levels)
    time_ax.legend(fontsize=8)
    time_ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--minutes", type=float, default=30, help="length of each skill's session")
    ap.add_argument("--perfect-minutes", type=float, default=PERFECT_MINUTES)
    ap.add_argument("--skills", default=",".join(SKILLS + ("perfect",)),
                    help="which to play, of novice, casual, skilled and perfect")
    ap.add_argument("--levels", type=int, default=20, help="levels shown")
    ap.add_argument("--jobs", type=int, default=min(5, os.cpu_count() or 2))
    ap.add_argument("--reaction", metavar="MIN,MAX", help="the person model's reaction delay, seconds (every skill)")
    ap.add_argument("--aim-error", metavar="SIGMA", help="... the spread of its aim, world units")
    ap.add_argument("--apex-error", metavar="K", help="... the spread of where it expects a rise to end, per unit of rise")
    ap.add_argument("--finger-speed", metavar="W", help="... its finger's speed, screen widths a second")
    ap.add_argument("--chart", help="write the chart here (PNG)")
    ap.add_argument("--markdown", help="write the report here (Markdown)")
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("extra", nargs="*", help="more options for the game (after --)")
    a = ap.parse_args()

    model = []
    for flag in ("reaction", "aim_error", "apex_error", "finger_speed"):
        if getattr(a, flag) is not None:
            model += ["--" + flag.replace("_", "-"), getattr(a, flag)]
    wanted = [s.strip() for s in a.skills.split(",") if s.strip()]
    for s in wanted:
        if s not in SKILLS + ("perfect",):
            sys.exit(f"--skills: unknown '{s}'")
    seeds = range(a.first_seed, a.first_seed + a.seeds)
    report = {}
    with tempfile.TemporaryDirectory(prefix="skybounce-tuning-") as work, \
            concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for skill in wanted:
            perfect = skill == "perfect"
            frames = int((a.perfect_minutes if perfect else a.minutes) * 60 * FPS)
            pilot = "perfect" if perfect else "human:" + skill
            extra = a.extra + ([] if perfect else model)
            sessions = list(pool.map(lambda s: play(a.binary, s, frames, pilot, work, extra), seeds))
            report[skill] = climb(sessions, a.levels)
            if perfect:
                report[skill]["reachedLevel20"] = perfect_reached(sessions)

    text = markdown(report, a)
    print(text)
    if a.markdown:
        with open(a.markdown, "w") as f:
            f.write(text)
    if a.chart:
        chart(report, a, a.chart)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
