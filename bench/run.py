#!/usr/bin/env python3
"""Times quor-backup against the 7z command line of the same engine, side by side.

Each pair runs ours and the reference alternately, each into a fresh output
folder, on a warm page cache; the report gives the median of the per-run
ratios (ours / 7z), their spread, archive size ratio, peak RSS and MB/s.
Writes bench/results/latest.{md,json,png}.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
CORPUS_SCRIPT = SOURCE.parent / "shared" / "make-profile-corpus.sh"


def run_measured(argv, cwd=None):
    """Runs argv and returns wall seconds, CPU seconds and peak RSS in KiB."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(map(str, argv))} failed ({code}):\n{output.decode(errors='replace')}")
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss_kib": usage.ru_maxrss,
            "output": output.decode(errors="replace")}


def tree_bytes(root):
    total = 0
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                total += os.path.getsize(path)
    return total


def warm_cache(root):
    """Reads every file once so both tools start from the same warm page cache."""
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    while f.read(1 << 20):
                        pass


def make_corpus(cache, size_mb):
    target = cache / f"corpus-{size_mb}mb"
    if not (target / ".complete").exists():
        shutil.rmtree(target, ignore_errors=True)
        files = max(2000, int(size_mb * 30))
        subprocess.run(["bash", str(CORPUS_SCRIPT), str(target), "--size-mb", str(size_mb),
                        "--files", str(files)], check=True, stdout=subprocess.DEVNULL)
        (target / ".complete").touch()
    return target


def archive_size(path):
    """Size of an archive, all its volumes together."""
    parent = Path(path).parent
    name = Path(path).name
    return sum(p.stat().st_size for p in parent.iterdir() if p.name.startswith(name))


def summarize(name, size_mb, input_bytes, ours, ref, ours_size=None, ref_size=None, extra=None):
    ratios = [o["wall"] / r["wall"] for o, r in zip(ours, ref)]
    med = lambda runs, key: statistics.median(run[key] for run in runs)
    row = {
        "name": name,
        "size_mb": size_mb,
        "runs": len(ratios),
        "ratio_median": statistics.median(ratios),
        "ratio_min": min(ratios),
        "ratio_max": max(ratios),
        "ours_s": med(ours, "wall"),
        "ref_s": med(ref, "wall"),
        "ours_mb_s": input_bytes / 1e6 / med(ours, "wall"),
        "ref_mb_s": input_bytes / 1e6 / med(ref, "wall"),
        "ours_cpu_use": med(ours, "cpu") / med(ours, "wall"),
        "ref_cpu_use": med(ref, "cpu") / med(ref, "wall"),
        "ours_rss_mib": max(run["rss_kib"] for run in ours) / 1024,
        "ref_rss_mib": max(run["rss_kib"] for run in ref) / 1024,
    }
    if ours_size and ref_size:
        row["size_ratio"] = ours_size / ref_size
    if extra:
        row.update(extra)
    return row


class Bench:
    def __init__(self, args):
        self.args = args
        self.cli = str(Path(args.build, "cli", "quor-backup").resolve())
        self.window = Path(args.build, "bench", "quor-bench-window").resolve()
        self.work = Path(tempfile.mkdtemp(prefix="quor-bench-", dir=args.scratch))
        self.rows = []

    def fresh(self, label):
        folder = self.work / label
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        return folder

    def pair(self, runs, ours_fn, ref_fn):
        ours, ref = [], []
        for _ in range(runs):
            ours.append(ours_fn())
            ref.append(ref_fn())
        return ours, ref

    def backup_pair(self, corpus, size_mb, level, runs):
        input_bytes = tree_bytes(corpus)
        sizes = {}

        def ours():
            out = self.fresh("ours") / "backup.7z"
            result = run_measured([self.cli, "backup", str(corpus), str(out), "--level", str(level)])
            sizes["ours"] = archive_size(out)
            return result

        def ref():
            out = self.fresh("ref") / "backup.7z"
            result = run_measured(["7z", "a", "-t7z", f"-mx={level}", "-ms=on", str(out), "."], cwd=corpus)
            sizes["ref"] = archive_size(out)
            return result

        o, r = self.pair(runs, ours, ref)
        self.rows.append(summarize(f"backup -mx={level}", size_mb, input_bytes, o, r, sizes["ours"], sizes["ref"]))

    def reference_archive(self, corpus, level):
        archive = self.work / f"input-{corpus.name}-mx{level}.7z"
        if not archive.exists():
            run_measured(["7z", "a", "-t7z", f"-mx={level}", "-ms=on", str(archive), "."], cwd=corpus)
        return archive

    def restore_and_test_pairs(self, corpus, size_mb, runs):
        input_bytes = tree_bytes(corpus)
        archive = self.reference_archive(corpus, 5)

        def ours_restore():
            return run_measured([self.cli, "restore", str(archive), str(self.fresh("ours") / "Profile")])

        def ref_restore():
            return run_measured(["7z", "x", "-y", f"-o{self.fresh('ref') / 'Profile'}", str(archive)])

        o, r = self.pair(runs, ours_restore, ref_restore)
        self.rows.append(summarize("restore", size_mb, input_bytes, o, r))
        o, r = self.pair(runs, lambda: run_measured([self.cli, "test", str(archive)]),
                         lambda: run_measured(["7z", "t", str(archive)]))
        self.rows.append(summarize("test", size_mb, input_bytes, o, r))

    def window_pair(self, corpus, size_mb, level, runs):
        if not self.window.exists():
            print(f"bench: {self.window} not built; skipping the window's backup path", file=sys.stderr)
            return
        input_bytes = tree_bytes(corpus)
        gaps = []

        def window():
            out = self.fresh("ours") / "backup.7z"
            result = run_measured([str(self.window), str(corpus), str(out), str(level)])
            gaps.append(json.loads(result["output"].strip().splitlines()[-1])["max_gap_ms"])
            return result

        def cli():
            out = self.fresh("ref") / "backup.7z"
            return run_measured([self.cli, "backup", str(corpus), str(out), "--level", str(level)])

        o, r = self.pair(runs, window, cli)
        row = summarize(f"window backup -mx={level} vs quor-backup", size_mb, input_bytes, o, r,
                        extra={"max_event_gap_ms": max(gaps)})
        self.rows.append(row)

    def run(self):
        a = self.args
        corpora = {}
        for size in sorted(set(a.level_size_mb and [a.level_size_mb] or []) | set(a.sizes)):
            corpora[size] = make_corpus(Path(a.cache), size)
        if a.profile:
            corpora[f"profile:{a.profile}"] = Path(a.profile)
        for corpus in corpora.values():
            warm_cache(corpus)

        small = corpora[a.level_size_mb]
        for level in a.levels:
            print(f"bench: backup -mx={level} on {a.level_size_mb} MB", file=sys.stderr)
            self.backup_pair(small, a.level_size_mb, level, a.runs)
        print("bench: restore and test", file=sys.stderr)
        self.restore_and_test_pairs(small, a.level_size_mb, a.runs)
        self.window_pair(small, a.level_size_mb, a.window_level, a.runs)

        for size in a.sizes:
            print(f"bench: growth at {size} MB", file=sys.stderr)
            self.backup_pair(corpora[size], size, a.growth_level, a.growth_runs)
            self.restore_and_test_pairs(corpora[size], size, a.growth_runs)
            if size == max(a.sizes):
                self.window_pair(corpora[size], size, a.growth_level, 1)
        if a.profile:
            name = f"profile:{a.profile}"
            self.backup_pair(corpora[name], name, a.window_level, a.growth_runs)
            self.restore_and_test_pairs(corpora[name], name, a.growth_runs)
        shutil.rmtree(self.work, ignore_errors=True)


def machine_description():
    cpu = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem_gib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    engine = subprocess.run(["7z"], capture_output=True, text=True).stdout.strip().splitlines()
    return f"{os.cpu_count()} cores ({cpu}), {mem_gib:.0f} GiB, {platform.platform()}, {engine[0] if engine else '7z'}"


def markdown(rows, machine):
    lines = [f"Measured on {machine}.", "",
             "| case | input | runs | time ours/7z (median) | spread | size ours/7z | CPU use ours / 7z "
             "| peak RSS ours / 7z (MiB) | MB/s ours / 7z |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        size = f"{r['size_ratio']:.3f}" if "size_ratio" in r else "–"
        name = r["name"] + (f" (longest event gap {r['max_event_gap_ms']:.0f} ms)" if "max_event_gap_ms" in r else "")
        input_label = f"{r['size_mb']} MB" if isinstance(r["size_mb"], int) else r["size_mb"]
        lines.append(
            f"| {name} | {input_label} | {r['runs']} | {r['ratio_median']:.3f} | "
            f"{r['ratio_min']:.2f}–{r['ratio_max']:.2f} | {size} | "
            f"{r['ours_cpu_use']:.2f} / {r['ref_cpu_use']:.2f} | "
            f"{r['ours_rss_mib']:.0f} / {r['ref_rss_mib']:.0f} | "
            f"{r['ours_mb_s']:.1f} / {r['ref_mb_s']:.1f} |")
    return "\n".join(lines) + "\n"


def plot(rows, growth_level, png):
    if not shutil.which("gnuplot"):
        print("bench: gnuplot not found; no plot", file=sys.stderr)
        return
    series = {}
    for r in rows:
        if isinstance(r["size_mb"], int) and r["name"] in (f"backup -mx={growth_level}", "restore", "test"):
            series.setdefault(r["name"], []).append((r["size_mb"], r["ours_s"], r["ref_s"]))
    if not any(len(points) > 1 for points in series.values()):
        return
    with tempfile.TemporaryDirectory() as tmp:
        plots = []
        for i, (name, points) in enumerate(sorted(series.items())):
            data = Path(tmp, f"{i}.dat")
            data.write_text("".join(f"{s} {o} {r}\n" for s, o, r in sorted(points)))
            plots.append(f"'{data}' using 1:2 with linespoints title '{name} quor-backup'")
            plots.append(f"'{data}' using 1:3 with linespoints dashtype 2 title '{name} 7z'")
        script = "\n".join([
            "set terminal pngcairo size 900,560" if "pngcairo" in subprocess.run(
                ["gnuplot", "-e", "set terminal"], capture_output=True, text=True).stderr else
            "set terminal png size 900,560",
            f"set output '{png}'",
            "set title 'Time against profile size'",
            "set xlabel 'profile size (MB)'", "set ylabel 'seconds (median)'",
            "set key left top", "set grid",
            "plot " + ", ".join(plots)])
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=10, help="pairs per case at the level size")
    parser.add_argument("--levels", type=int, nargs="+", default=[0, 3, 5, 7])
    parser.add_argument("--level-size-mb", type=int, default=20,
                        help="corpus size for the per-level, restore, test and window pairs")
    parser.add_argument("--sizes", type=int, nargs="*", default=[100, 500, 2000],
                        help="corpus sizes of the growth curve")
    parser.add_argument("--growth-level", type=int, default=0)
    parser.add_argument("--growth-runs", type=int, default=3)
    parser.add_argument("--window-level", type=int, default=5)
    parser.add_argument("--profile", help="a real profile folder to measure as well")
    parser.add_argument("--cache", default=os.environ.get("QUOR_BENCH_CACHE", "build/bench-corpus"))
    parser.add_argument("--scratch", default=None, help="folder for archives and restores")
    parser.add_argument("--results", default=str(HERE / "results"))
    args = parser.parse_args()

    Path(args.cache).mkdir(parents=True, exist_ok=True)
    bench = Bench(args)
    bench.run()
    machine = machine_description()
    results = Path(args.results)
    results.mkdir(parents=True, exist_ok=True)
    table = markdown(bench.rows, machine)
    (results / "latest.md").write_text(table)
    (results / "latest.json").write_text(json.dumps({"machine": machine, "rows": bench.rows}, indent=2) + "\n")
    plot(bench.rows, args.growth_level, results / "latest.png")
    print(table)


if __name__ == "__main__":
    main()
