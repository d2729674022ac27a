#!/usr/bin/env python3
"""Times quor-backup and the window's backup path against the 7z command line of the same engine.

Pairs of runs, ours and 7z alternately, each into a fresh output folder on a
warm page cache; the report gives the median of the per-pair ratios (ours / 7z),
their spread, the archive size ratio, peak RSS, MB/s and CPU use, and checks the
goals. Every case gets --min-pairs pairs; more, up to --runs, while the time
budget lasts. Writes bench/results/latest.{md,json,png}.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

from cases import Backup, Restore, Test, Tools, WindowBackup
from measure import CommandFailed, make_corpus, tree_bytes, warm_cache
from report import machine_description, markdown, plot

HERE = Path(__file__).resolve().parent


def plan(args, tools, corpora, profiles):
    """The cases, each once: the levels at one size, then the growth curve over the sizes, then the
    real profiles given (backup at the growth and the window's level, restore and test)."""
    cases = {}

    def add(kind, size, level, min_pairs, max_pairs, growth=False, profile=None):
        case = kind(tools, profile or corpora[size], size, level, min_pairs, max_pairs)
        if profile:
            case.input_label = f"{profile.name} ({size} MB)"
        case = cases.setdefault(case.key, case)
        case.growth = case.growth or growth

    for level in args.levels:
        add(Backup, args.level_size_mb, level, args.min_pairs, args.runs)
    for kind in (Restore, Test):
        add(kind, args.level_size_mb, args.read_level, args.min_pairs, args.runs)
    add(WindowBackup, args.level_size_mb, args.window_level, args.min_pairs, args.runs)
    for size in args.sizes:
        for kind in (Backup, Restore, Test):
            add(kind, size, args.growth_level, args.growth_pairs, args.runs, growth=True)
    if args.sizes:
        add(WindowBackup, max(args.sizes), args.growth_level, 1, args.growth_pairs)
    for profile, size in profiles.items():
        for level in sorted({args.growth_level, args.window_level}):
            add(Backup, size, level, args.growth_pairs, args.runs, profile=profile)
        for kind in (Restore, Test):
            add(kind, size, args.read_level, args.growth_pairs, args.runs, profile=profile)
    return list(cases.values())


def run_pair(case):
    start = time.perf_counter()
    case.run_pair()
    case.seconds += time.perf_counter() - start


def schedule(cases, deadline):
    """Every case its minimum of pairs; then one more pair at a time to the case with the fewest
    that still fits before the deadline."""
    for case in cases:
        print(f"bench: {case.name} on {case.input_label}", file=sys.stderr)
        while len(case.ours) < case.min_pairs:
            run_pair(case)
    if time.monotonic() > deadline:
        print("bench: the minimum pairs took longer than the budget", file=sys.stderr)
    while True:
        left = deadline - time.monotonic()
        open_cases = [c for c in cases if len(c.ours) < c.max_pairs and c.pair_cost() < left]
        if not open_cases:
            return
        run_pair(min(open_cases, key=lambda c: (len(c.ours), c.pair_cost())))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("profiles", nargs="*", type=Path, help="real profile folders to measure as well")
    parser.add_argument("--build", default="build", help="the build folder holding cli/ and bench/")
    parser.add_argument("--budget-minutes", type=float, default=18,
                        help="time for everything, making the corpora included (default 18)")
    parser.add_argument("--runs", type=int, default=10, help="most pairs per case (default 10)")
    parser.add_argument("--min-pairs", type=int, default=3, help="fewest pairs per case at the level size")
    parser.add_argument("--levels", type=int, nargs="+", default=[0, 3, 5, 7])
    parser.add_argument("--level-size-mb", type=int, default=20,
                        help="corpus size for the per-level, restore, test and window cases (default 20)")
    parser.add_argument("--read-level", type=int, default=5, help="level of the archive restored and tested")
    parser.add_argument("--window-level", type=int, default=5)
    parser.add_argument("--sizes", type=int, nargs="*", default=[100, 500, 2000],
                        help="corpus sizes in MB of the growth curve (default 100 500 2000)")
    parser.add_argument("--growth-level", type=int, default=0, help="level of the growth curve (default 0)")
    parser.add_argument("--growth-pairs", type=int, default=3, help="fewest pairs per growth case (default 3)")
    parser.add_argument("--cache", help="where the corpora are kept (default BUILD/bench-corpus)")
    parser.add_argument("--scratch", help="folder for archives and restores (default BUILD/bench-work)")
    parser.add_argument("--results", default=str(HERE / "results"))
    args = parser.parse_args()

    started = time.monotonic()
    deadline = started + args.budget_minutes * 60
    load_before = os.getloadavg()[0]
    build = Path(args.build).resolve()
    tools = Tools(build / "cli" / "quor-backup", build / "bench" / "quor-bench-window", None)
    for program in (tools.cli, tools.window):
        if not program.exists():
            sys.exit(f"bench: {program} is not built")
    cache = Path(args.cache or build / "bench-corpus")
    cache.mkdir(parents=True, exist_ok=True)
    scratch = Path(args.scratch or build / "bench-work")
    scratch.mkdir(parents=True, exist_ok=True)
    tools.work = Path(tempfile.mkdtemp(prefix="run-", dir=scratch))

    corpora = {size: make_corpus(cache, size) for size in sorted({args.level_size_mb, *args.sizes})}
    for profile in args.profiles:
        if not profile.is_dir():
            sys.exit(f"bench: {profile} is not a folder")
    profiles = {profile.resolve(): round(tree_bytes(profile) / 1e6) for profile in args.profiles}
    for tree in [*corpora.values(), *profiles]:
        warm_cache(tree)
    try:
        cases = plan(args, tools, corpora, profiles)
        schedule(cases, deadline)
    except CommandFailed as failure:
        sys.exit(f"bench: {failure}")
    finally:
        shutil.rmtree(tools.work, ignore_errors=True)

    rows = []
    for case in cases:
        row = case.summary()
        row["growth"] = case.growth
        rows.append(row)
    run = {"machine": machine_description(), "load_before": load_before, "load_after": os.getloadavg()[0],
           "minutes": (time.monotonic() - started) / 60, "arguments": sys.argv[1:]}
    results = Path(args.results)
    results.mkdir(parents=True, exist_ok=True)
    text = markdown(rows, run)
    (results / "latest.md").write_text(text)
    (results / "latest.json").write_text(json.dumps({**run, "rows": rows}, indent=2) + "\n")
    plot(rows, results / "latest.png")
    print(text)


if __name__ == "__main__":
    main()
