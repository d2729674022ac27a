"""The results as a Markdown table with the goals checked, and a plot of time and memory against size."""

import os
import platform
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# The goals: ours against the 7z command line doing the same work.
TIME_GOAL = 1.05
CPU_GOAL = 0.9
SIZE_GOAL = 1.01
RSS_GOAL = 1.2
EVENT_GAP_GOAL_MS = 100


def machine_description():
    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem_gib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    banner = subprocess.run(["7z"], capture_output=True, text=True).stdout.strip().splitlines()
    return f"{os.cpu_count()} cores ({cpu}), {mem_gib:.0f} GiB, {platform.platform()}, {banner[0] if banner else '7z'}"


def command_line_twin(row, rows):
    """The command line's backup of the same input at the same level as a window backup row."""
    return next((r for r in rows if r["kind"] == "backup" and r["input"] == row["input"]
                 and r["level"] == row["level"]), None)


def notes_of(row, rows):
    notes = []
    twin = command_line_twin(row, rows) if row["kind"] == "window backup" else None
    if twin:
        # Each against its own 7z pairs: medians of separate cases would carry the disk's drift between them.
        notes.append(f"window/quor-backup {row['ratio_median'] / twin['ratio_median']:.2f}")
    if "ratio_vs_add_median" in row:
        notes.append(f"7z a {row['ref_add_s']:.2f} s + 7z t {row['ref_test_s']:.2f} s; "
                     f"ours/7z a alone {row['ratio_vs_add_median']:.2f}")
    if "ratio_vs_durable_median" in row:
        flush = "sync -f" if row["kind"] == "restore" else "sync"
        notes.append(f"with the same flush ({flush}, {row['ref_flush_s']:.2f} s): {row['ratio_vs_durable_median']:.2f}")
    if "write_ratio_median" in row:
        notes.append(f"write {row['write_ratio_median']:.2f}× 7z a, test {row['verify_ratio_median']:.2f}× 7z t")
    if "max_event_gap_ms" in row:
        notes.append(f"longest event-loop gap {row['max_event_gap_ms']:.0f} ms, {row['max_event_gap_stage']}")
    if "progress_reports" in row:
        notes.append(f"{row['progress_reports']} progress reports relayed to the window")
    return "; ".join(notes)


def table(rows):
    lines = ["| case | input | pairs | time ours/7z (median) | spread | archive size ours/7z "
             "| CPU use ours / 7z | peak RSS ours / 7z (MiB) | MB/s ours / 7z | notes |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        size = f"{r['size_ratio']:.3f}" if "size_ratio" in r else "–"
        lines.append(
            f"| {r['name']} | {r['input']} | {r['runs']} | {r['ratio_median']:.3f} | "
            f"{r['ratio_min']:.2f}–{r['ratio_max']:.2f} | {size} | "
            f"{r['ours_cpu_use']:.2f} / {r['ref_cpu_use']:.2f} | "
            f"{r['ours_rss_mib']:.0f} / {r['ref_rss_mib']:.0f} | "
            f"{r['ours_mb_s']:.1f} / {r['ref_mb_s']:.1f} | {notes_of(r, rows)} |")
    return lines


def missed(rows, test, describe):
    misses = [describe(r) for r in rows if not test(r)]
    return "met" if not misses else "missed: " + ", ".join(misses)


def rss_growth(rows):
    """How much the peak memory of each tool grows from the smallest to the largest input, per kind."""
    lines = []
    for kind in ("backup", "restore", "test"):
        series = sorted((r["size_mb"], r) for r in rows if r["kind"] == kind and r.get("growth"))
        if len(series) > 1:
            (small, first), (large, last) = series[0], series[-1]
            lines.append(f"{kind} {small}→{large} MB: ours ×{last['ours_rss_mib'] / first['ours_rss_mib']:.2f}, "
                         f"7z ×{last['ref_rss_mib'] / first['ref_rss_mib']:.2f}")
    return "; ".join(lines) or "no growth curve measured"


def goals(rows):
    label = lambda r: f"{r['name']} at {r['input']} ({r['ratio_median']:.2f})"
    writing = [r for r in rows if r["kind"] in ("backup", "window backup")]
    windows = [r for r in rows if "max_event_gap_ms" in r]
    return [
        f"- backup time ≤ {TIME_GOAL}× of 7z a + 7z t: "
        + missed([r for r in rows if r["kind"] == "backup"], lambda r: r["ratio_median"] <= TIME_GOAL, label),
        f"- restore time ≤ {TIME_GOAL}× of 7z x: "
        + missed([r for r in rows if r["kind"] == "restore"], lambda r: r["ratio_median"] <= TIME_GOAL, label),
        f"- test time ≤ {TIME_GOAL}× of 7z t: "
        + missed([r for r in rows if r["kind"] == "test"], lambda r: r["ratio_median"] <= TIME_GOAL, label),
        f"- backup CPU use ≥ {CPU_GOAL}× of 7z's: "
        + missed(writing, lambda r: r["ours_cpu_use"] >= CPU_GOAL * r["ref_cpu_use"],
                 lambda r: f"{r['name']} at {r['input']} ({r['ours_cpu_use']:.2f} vs {r['ref_cpu_use']:.2f})"),
        f"- archive size ≤ {SIZE_GOAL}× of 7z's: "
        + missed(writing, lambda r: r["size_ratio"] <= SIZE_GOAL,
                 lambda r: f"{r['name']} at {r['input']} ({r['size_ratio']:.3f})"),
        f"- peak RSS of quor-backup ≤ {RSS_GOAL}× of 7z's: "
        + missed([r for r in rows if r["kind"] != "window backup"],
                 lambda r: r["ours_rss_mib"] <= RSS_GOAL * r["ref_rss_mib"],
                 lambda r: f"{r['name']} at {r['input']} ({r['ours_rss_mib']:.0f} vs {r['ref_rss_mib']:.0f} MiB)"),
        f"- peak RSS against input size: {rss_growth(rows)}",
        f"- window's longest event-loop gap < {EVENT_GAP_GOAL_MS} ms: "
        + missed(windows, lambda r: r["max_event_gap_ms"] < EVENT_GAP_GOAL_MS,
                 lambda r: f"at {r['input']} ({r['max_event_gap_ms']:.0f} ms)"),
    ]


def markdown(rows, run):
    lines = [f"Measured on {run['machine']}, load average {run['load_before']:.1f} before and "
             f"{run['load_after']:.1f} after, in {run['minutes']:.1f} minutes.", "",
             "Each pair runs ours and the 7z command line one after the other into fresh folders, on a warm page "
             "cache; times are the median of the per-pair ratios. A backup writes the archive and then tests it "
             "before it is kept, so its reference is `7z a -t7z -mx=N -ms=on` followed by `7z t`; a restore "
             "unpacks into a staging folder, flushes it to disk, checks and swaps it in, against `7z x` into an empty "
             "folder. The window's peak RSS includes Qt's; the memory goal is checked for quor-backup.", ""]
    lines += table(rows)
    lines += ["", "Goals:", ""] + goals(rows)
    return "\n".join(lines) + "\n"


def plot(rows, png):
    """Time and peak memory against input size for the growth curve, ours solid and 7z dashed."""
    if not shutil.which("gnuplot"):
        print("bench: gnuplot not found; no plot", file=sys.stderr)
        return
    series = {}
    for r in rows:
        if r.get("growth"):
            series.setdefault(r["name"], []).append(r)
    series = {name: sorted(points, key=lambda r: r["size_mb"]) for name, points in series.items() if len(points) > 1}
    if not series:
        return
    sizes = [r["size_mb"] for points in series.values() for r in points]
    terminals = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True, text=True)
    terminal = "pngcairo" if "pngcairo" in terminals.stdout + terminals.stderr else "png"
    with tempfile.TemporaryDirectory() as tmp:
        time_plots, rss_plots = [], []
        for i, (name, points) in enumerate(sorted(series.items())):
            data = Path(tmp, f"{i}.dat")
            data.write_text("".join(f"{r['size_mb']} {r['ours_s']} {r['ref_s']} {r['ours_rss_mib']} "
                                    f"{r['ref_rss_mib']}\n" for r in points))
            for column, plots in ((2, time_plots), (4, rss_plots)):
                plots.append(f"'{data}' using 1:{column} with linespoints linecolor {i + 1} title '{name}, quor-backup'")
                plots.append(f"'{data}' using 1:{column + 1} with linespoints linecolor {i + 1} dashtype 2 "
                             f"title '{name}, 7z'")
        script = "\n".join([
            f"set terminal {terminal} size 1200,640", f"set output '{png}'",
            "set multiplot layout 1,2", "set key below", "set grid", "set logscale x",
            "set xlabel 'profile size (MB)'", "set yrange [0:*]",
            f"set xrange [{min(sizes) * 0.8}:{max(sizes) * 1.25}]",
            "set title 'Time against profile size'", "set ylabel 'seconds (median)'",
            "plot " + ", ".join(time_plots),
            "set title 'Peak memory against profile size'", "set ylabel 'peak RSS (MiB)'",
            "plot " + ", ".join(rss_plots),
            "unset multiplot"])
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
