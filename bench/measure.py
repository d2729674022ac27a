"""Running a command with its wall time, CPU time and peak memory; the trees measured."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TIME = "/usr/bin/time"  # GNU time, from the Debian package "time"
CORPUS_SCRIPT = Path(__file__).resolve().parent.parent.parent / "shared" / "make-profile-corpus.sh"


class CommandFailed(Exception):
    pass


def run_measured(argv, cwd=None):
    """Runs argv; returns wall seconds, CPU seconds (user + system), peak RSS in KiB and the output.
    The peak RSS comes from GNU time: a child forked from this Python process would report Python's
    own resident size as its peak, since the kernel keeps the larger of the sizes before and after exec."""
    with tempfile.NamedTemporaryFile(mode="r", prefix="bench-time-") as usage:
        start = time.perf_counter()
        proc = subprocess.run([TIME, "-f", "%U %S %M", "-o", usage.name, *map(str, argv)], cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        wall = time.perf_counter() - start
        output = proc.stdout.decode(errors="replace")
        if proc.returncode != 0:
            raise CommandFailed(f"{' '.join(map(str, argv))} failed ({proc.returncode}):\n{output}")
        user, system, rss_kib = usage.read().split()[-3:]
    return {"wall": wall, "cpu": float(user) + float(system), "rss_kib": int(rss_kib), "output": output}


def combined(*runs):
    """One measurement for commands run one after the other: times add up, memory is the largest."""
    return {"wall": sum(r["wall"] for r in runs), "cpu": sum(r["cpu"] for r in runs),
            "rss_kib": max(r["rss_kib"] for r in runs), "output": ""}


def regular_files(root):
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def tree_bytes(root):
    return sum(os.path.getsize(path) for path in regular_files(root))


def tree_listing(root):
    """Every entry below root (relative path -> size, None for folders), links not followed."""
    listing = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            listing[relative] = None if os.path.isdir(path) and not os.path.islink(path) else os.lstat(path).st_size
    return listing


def warm_cache(root):
    """Reads every file once so both tools start from the same warm page cache."""
    for path in regular_files(root):
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass


# The corpus script makes its largest file from one random draw, which cannot
# exceed 256 MiB; above this size a corpus is made of parts.
PART_MB = 1000


def corpus_part(target, size_mb, seed):
    subprocess.run(["bash", str(CORPUS_SCRIPT), str(target), "--size-mb", str(size_mb),
                    "--files", str(max(2000, size_mb * 30)), "--seed", str(seed)],
                   check=True, stdout=subprocess.DEVNULL)


def make_corpus(cache, size_mb):
    """The profile-shaped tree of about size_mb MB, made once and kept in cache. Larger than PART_MB it is
    a first part at the top and the others, each made with its own seed, in folders "Profile 2"... beside
    "Default", as a browser keeps more than one profile."""
    target = Path(cache) / f"corpus-{size_mb}mb"
    marker = target.with_name(target.name + ".complete")  # beside it: the tree holds the corpus only
    if not marker.exists():
        shutil.rmtree(target, ignore_errors=True)
        print(f"bench: making the {size_mb} MB corpus in {target}", file=sys.stderr)
        parts = -(-size_mb // PART_MB)
        corpus_part(target, size_mb // parts, 42)
        for part in range(1, parts):
            corpus_part(target / f"Profile {part + 1}", size_mb // parts, 42 + part)
        marker.touch()
    return target


def archive_size(path):
    """Size of an archive, all its volumes together."""
    path = Path(path)
    return sum(p.stat().st_size for p in path.parent.iterdir() if p.name.startswith(path.name))
