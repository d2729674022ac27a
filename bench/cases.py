"""The measured cases: each runs pairs of ours against the 7z command line into fresh folders."""

import hashlib
import json
import os
import shutil
import statistics

from measure import CommandFailed, archive_size, combined, run_measured, tree_bytes, tree_listing


def durable_ratio(ours, ref, flushes):
    """Ours against the reference followed by the flush that makes its output as durable as ours."""
    return {"ratio_vs_durable_median": statistics.median(
                o["wall"] / (r["wall"] + f["wall"]) for o, r, f in zip(ours, ref, flushes)),
            "ref_flush_s": statistics.median(f["wall"] for f in flushes)}


BROWSER_LOCK_NAMES = {"SingletonLock", "SingletonSocket", "SingletonCookie", "lockfile"}


class Case:
    """One comparison; run_pair() adds a pair of runs, summary() reports them."""

    kind = ""

    def __init__(self, tools, corpus, size_mb, level, min_pairs, max_pairs):
        self.tools = tools
        self.corpus = corpus
        self.size_mb = size_mb
        self.input_label = f"{size_mb} MB"  # a real profile's gets its name too
        self.level = level
        self.min_pairs = min_pairs
        self.max_pairs = max_pairs
        self.input_bytes = tree_bytes(corpus)
        self.ours, self.ref, self.extra = [], [], []
        self.seconds = 0.0  # spent on the pairs, preparation and clean-up included
        self.growth = False  # a point of the curve against input size

    @property
    def key(self):
        return self.kind, self.level, str(self.corpus)

    @property
    def name(self):
        return f"{self.kind} -mx={self.level}"

    def pair_cost(self):
        return self.seconds / max(len(self.ours), 1)

    def run_pair(self):
        # Alternate which goes first, so neither always finds the other's leftovers in the cache.
        if len(self.ours) % 2 == 0:
            ours, ref = self.run_ours(), self.run_ref()
        else:
            ref, ours = self.run_ref(), self.run_ours()
        self.ours.append(ours)
        self.ref.append(ref)
        if len(self.ours) == 1:
            self.check_first_pair()

    def check_first_pair(self):
        pass

    def notes(self):
        return {}

    def summary(self):
        ratios = [o["wall"] / r["wall"] for o, r in zip(self.ours, self.ref)]
        wall = lambda runs: statistics.median(r["wall"] for r in runs)
        cpu_use = lambda runs: statistics.median(r["cpu"] / r["wall"] for r in runs)
        row = {
            "name": self.name, "kind": self.kind, "level": self.level, "size_mb": self.size_mb,
            "input": self.input_label,
            "input_bytes": self.input_bytes, "runs": len(ratios),
            "ratio_median": statistics.median(ratios), "ratio_min": min(ratios), "ratio_max": max(ratios),
            "ours_s": wall(self.ours), "ref_s": wall(self.ref),
            "ours_mb_s": self.input_bytes / 1e6 / wall(self.ours),
            "ref_mb_s": self.input_bytes / 1e6 / wall(self.ref),
            "ours_cpu_use": cpu_use(self.ours), "ref_cpu_use": cpu_use(self.ref),
            "ours_rss_mib": max(r["rss_kib"] for r in self.ours) / 1024,
            "ref_rss_mib": max(r["rss_kib"] for r in self.ref) / 1024,
        }
        row.update(self.notes())
        return row


class ArchiveWriting(Case):
    """Ours writes and tests an archive, then flushes it to disk before it takes the archive's name; the
    reference is 7z a followed by 7z t, the same work. The flush 7z would need for the same durability
    (sync of the archive) is measured beside it, outside the pair."""

    def __init__(self, *args):
        super().__init__(*args)
        self.ours_sizes, self.ref_sizes = [], []
        self.ref_add, self.ref_test, self.ref_flush = [], [], []

    def run_ours(self):
        out = self.tools.fresh("ours") / "backup.7z"
        result = run_measured(self.command(out))
        self.ours_sizes.append(archive_size(out))
        return result

    def run_ref(self):
        out = self.tools.fresh("ref") / "backup.7z"
        add = run_measured(["7z", "a", "-t7z", f"-mx={self.level}", "-ms=on", out, "."], cwd=self.corpus)
        test = run_measured(["7z", "t", out])
        self.ref_flush.append(run_measured(["sync", out]))
        self.ref_add.append(add)
        self.ref_test.append(test)
        self.ref_sizes.append(archive_size(out))
        return combined(add, test)

    def notes(self):
        return {"size_ratio": statistics.median(self.ours_sizes) / statistics.median(self.ref_sizes),
                "ratio_vs_add_median":
                    statistics.median(o["wall"] / a["wall"] for o, a in zip(self.ours, self.ref_add)),
                "ref_add_s": statistics.median(a["wall"] for a in self.ref_add),
                "ref_test_s": statistics.median(t["wall"] for t in self.ref_test),
                **durable_ratio(self.ours, self.ref, self.ref_flush)}


class Backup(ArchiveWriting):
    kind = "backup"

    def command(self, out):
        return [self.tools.cli, "backup", self.corpus, out, "--level", self.level]


class WindowBackup(ArchiveWriting):
    kind = "window backup"

    def command(self, out):
        return [self.tools.window, self.corpus, out, self.level]

    def run_ours(self):
        result = super().run_ours()
        self.extra.append(json.loads(result["output"].strip().splitlines()[-1]))
        return result

    def notes(self):
        notes = super().notes()
        write = [e["write_s"] / a["wall"] for e, a in zip(self.extra, self.ref_add)]
        verify = [e["verify_s"] / t["wall"] for e, t in zip(self.extra, self.ref_test)]
        notes.update({
            "max_event_gap_ms": max(e["max_gap_ms"] for e in self.extra),
            "max_event_gap_stage": max(self.extra, key=lambda e: e["max_gap_ms"])["max_gap_stage"],
            "progress_reports": max(e["progress_reports"] for e in self.extra),
            "write_ratio_median": statistics.median(write),
            "verify_ratio_median": statistics.median(verify),
        })
        return notes


class ArchiveReading(Case):
    """Reads an archive the 7z command line made of the corpus at this level."""

    def __init__(self, *args):
        super().__init__(*args)
        self.archive = self.tools.reference_archive(self.corpus, self.level)

    @property
    def name(self):
        return f"{self.kind} (-mx={self.level} archive)"


class Restore(ArchiveReading):
    """Ours flushes the unpacked profile to disk before the old one goes; 7z x leaves it in the page
    cache. The flush 7z x would need for the same (sync -f) is measured beside it, outside the pair."""

    kind = "restore"

    def __init__(self, *args):
        super().__init__(*args)
        self.ref_flush = []

    def run_ours(self):
        return run_measured([self.tools.cli, "restore", self.archive, self.tools.fresh("ours") / "Profile"])

    def run_ref(self):
        target = self.tools.fresh("ref") / "Profile"
        result = run_measured(["7z", "x", "-y", f"-o{target}", self.archive])
        self.ref_flush.append(run_measured(["sync", "-f", target]))
        return result

    def notes(self):
        return durable_ratio(self.ours, self.ref, self.ref_flush)

    def check_first_pair(self):
        # The browser's lock entries are never backed up or restored by ours; 7z keeps them.
        ours = tree_listing(self.tools.work / "ours" / "Profile")
        ref = {path: size for path, size in tree_listing(self.tools.work / "ref" / "Profile").items()
               if os.path.basename(path) not in BROWSER_LOCK_NAMES}
        if ours != ref:
            differing = sorted(set(ours.items()) ^ set(ref.items()))[:5]
            raise CommandFailed(f"the restored profile differs from what 7z x unpacked: {differing}")


class Test(ArchiveReading):
    kind = "test"

    def run_ours(self):
        return run_measured([self.tools.cli, "test", self.archive])

    def run_ref(self):
        return run_measured(["7z", "t", self.archive])


class Tools:
    """The programs measured and the scratch folder their outputs go to."""

    def __init__(self, cli, window, work):
        self.cli = cli
        self.window = window
        self.work = work

    def fresh(self, label):
        folder = self.work / label
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        return folder

    def reference_archive(self, corpus, level):
        tag = hashlib.sha1(str(corpus).encode()).hexdigest()[:8]  # two inputs may share a name
        archive = self.work / "inputs" / f"{corpus.name}-{tag}-mx{level}.7z"
        if not archive.exists():
            archive.parent.mkdir(parents=True, exist_ok=True)
            run_measured(["7z", "a", "-t7z", f"-mx={level}", "-ms=on", archive, "."], cwd=corpus)
        return archive
