#!/usr/bin/env python3
"""Counts what `pairwick-scan --json` reports found, against what is known about the files.

    detection_count.py kinds [--by-set] MANIFEST ROOT LEVEL=REPORT...
    detection_count.py pairs [--by-folder] [--sources SOURCES] ROOT LEVEL=REPORT...

Each REPORT is the JSON report of one scan of ROOT at LEVEL; the levels become the table's columns.

kinds: MANIFEST has one line per file, "path<TAB>original<TAB>kind", the path relative to ROOT, the
number of the original it was made from, and the kind of copy ("original" for the original itself).
For each kind it prints, per level, "dup/review/of": how many copies ended in the same duplicate
group as their original (groups joined through their kept files, so a copy displaced by a better one
still counts), how many were linked to it only as a review pair, and how many copies there are; a
last column gives the largest distances ("p/d") between a copy and its original among the pairs of
the last level's scan. Then the false pairs: a duplicate (master and a moved file) or a review pair
that links files made from different originals. With --by-set, each of the two false counts is
also given per set, a set being a top-level folder of ROOT, and for the pairs that link two sets.

pairs: every file is a picture of its own, or with --by-folder the files of one folder are one
picture (shots of one burst). Prints, per level, the files found as duplicates and as review
candidates within their picture, then the false pairs, and lists each false pair once, with its
distances and the levels that make it. SOURCES has a line per file, "path<TAB>photograph<TAB>left
top right bottom<TAB>flip": the part of the photograph it was cut from and how it was turned
("upright", "mirrored", "upside-down" or "rotated"). It adds how many false pairs are overlapping
cuts (one photograph, turned alike, one covering at least half of the other), and to each listed
pair its photographs, how much their parts overlap, and their turns when they differ."""

import json
import os
import sys

LEVELS = ("strict", "balanced", "similar", "broad")


def text(path):
    # A name that is not UTF-8 comes as an object; the benchmarks' names always are, but stay safe.
    return path["text"] if isinstance(path, dict) else path


class Report:
    def __init__(self, report_path, root):
        with open(report_path, encoding="utf-8") as f:
            data = json.load(f)
        self.root = root
        self.parent = {}
        self.reviews = set()
        self.links = []  # (kind, a, b, p, d): a duplicate's master and moved file, or a review pair
        for group in data["dup_groups"]:
            master = self.rel(group["master"])
            self.union(master, self.rel(group["kept"]))
            for moved, distance in zip(group["moved"], group["distances"]):
                moved = self.rel(moved)
                self.union(master, moved)
                self.links.append(("duplicate", master, moved, distance["p"], distance["d"]))
        for pair in data["review_pairs"]:
            candidate, reference = self.rel(pair["candidate"]), self.rel(pair["reference"])
            self.links.append(("review", candidate, reference, pair["p"], pair["d"]))
        # Review pairs between duplicate groups, once the groups are complete.
        for kind, candidate, reference, _, _ in self.links:
            if kind == "review":
                self.reviews.add((self.find(candidate), self.find(reference)))

    def rel(self, path):
        return os.path.relpath(text(path), self.root)

    def find(self, path):
        while self.parent.get(path, path) != path:
            path = self.parent[path]
        return path

    def union(self, a, b):
        a, b = self.find(a), self.find(b)
        if a != b:
            self.parent[b] = a

    def duplicate_of(self, a, b):
        return self.find(a) == self.find(b)

    def reviewed_with(self, a, b):
        a, b = self.find(a), self.find(b)
        return (a, b) in self.reviews or (b, a) in self.reviews

    def false_links(self, picture_of):
        return [link for link in self.links if picture_of(link[1]) != picture_of(link[2])]


def parse_reports(args, root):
    reports = {}
    for arg in args:
        level, path = arg.split("=", 1)
        reports[level] = Report(path, root)
    return [(level, reports[level]) for level in LEVELS if level in reports]


def print_row(label, cells):
    print(f"{label:<20}" + "".join(f"{cell:>14}" for cell in cells))


def top_folder(path):
    return path.split(os.sep, 1)[0] if os.sep in path else "."


def set_of(link):
    """The top-level folder both files of a link lie in, or "across sets"."""
    a, b = top_folder(link[1]), top_folder(link[2])
    return a if a == b else "across sets"


def print_false_counts(reports, picture_of, sources, sets=()):
    false = {level: report.false_links(picture_of) for level, report in reports}
    for kind, label in (("duplicate", "false duplicates"), ("review", "false review pairs")):
        print_row(label, [str(sum(1 for link in false[level] if link[0] == kind)) for level, _ in reports])
        # Which set a false pair lies in tells which kind of look-alike the scan was fooled by.
        for name in (*sets, "across sets") if sets else ():
            print_row(f"  {name}", [str(sum(1 for link in false[level]
                                            if link[0] == kind and set_of(link) == name))
                                    for level, _ in reports])
    if sources:
        cells = [sum(1 for _, a, b, _, _ in false[level] if same_view(sources, a, b)) for level, _ in reports]
        print_row("  overlapping cuts", [str(cell) for cell in cells])
    return false


def kinds(args):
    by_set = bool(args) and args[0] == "--by-set"
    if by_set:
        args.pop(0)
    manifest_path, root = args.pop(0), args.pop(0)
    reports = parse_reports(args, root)
    original_of, kind_of, original_path = {}, {}, {}
    sets = []
    with open(manifest_path, encoding="utf-8") as f:
        for line in f:
            path, original, kind = line.rstrip("\n").split("\t")
            if os.path.exists(os.path.join(root, path)):
                original_of[path], kind_of[path] = original, kind
                if by_set and top_folder(path) not in sets:
                    sets.append(top_folder(path))
                if kind == "original":
                    original_path[original] = path
    order = []
    for kind in kind_of.values():
        if kind != "original" and kind not in order:
            order.append(kind)
    # The last column: the largest distances between a copy and its original among the links of
    # the last level's scan, as "p/d".
    print_row("kind", [level for level, _ in reports] + ["largest p/d"])
    last = {frozenset(link[1:3]): link[3:] for link in reports[-1][1].links}
    for kind in order:
        copies = [path for path in kind_of if kind_of[path] == kind]
        distances = [last[pair] for pair in (frozenset((c, original_path[original_of[c]])) for c in copies)
                     if pair in last]
        cells = []
        for _, report in reports:
            dup = sum(1 for c in copies if report.duplicate_of(c, original_path[original_of[c]]))
            review = sum(1 for c in copies if not report.duplicate_of(c, original_path[original_of[c]])
                         and report.reviewed_with(c, original_path[original_of[c]]))
            cells.append(f"{dup}/{review}/{len(copies)}")
        largest = f"{max(p for p, _ in distances)}/{max(d for _, d in distances)}" if distances else "-"
        print_row(kind, cells + [largest])
    false = print_false_counts(reports, lambda path: original_of.get(path, path), {}, sets)
    print_false_list(false, {})


def print_false_list(false, sources):
    """Lists each pair that some level links falsely, once, with the levels that link it."""
    pairs = {}
    for level, links in false.items():
        for kind, a, b, p, d in links:
            pair = pairs.setdefault(frozenset((a, b)), {"names": (a, b), "distance": (p, d), "levels": {}})
            pair["levels"].setdefault(kind, []).append(level)
    for pair in sorted(pairs.values(), key=lambda pair: (pair["distance"], pair["names"])):
        (a, b), (p, d) = pair["names"], pair["distance"]
        levels = "; ".join(f"{kind} at {', '.join(levels)}" for kind, levels in pair["levels"].items())
        print(f"  {a} <-> {b}  p {p}, d {d}: {levels}{source_note(sources, a, b)}")


def overlap(box_a, box_b):
    """The share of the smaller part that the other covers."""
    width = min(box_a[2], box_b[2]) - max(box_a[0], box_b[0])
    height = min(box_a[3], box_b[3]) - max(box_a[1], box_b[1])
    smaller = min((box[2] - box[0]) * (box[3] - box[1]) for box in (box_a, box_b))
    return max(0.0, width) * max(0.0, height) / smaller


def same_view(sources, a, b):
    """Two cuts of one photograph, turned alike, one covering at least half of the other: not really
    two different pictures."""
    if a not in sources or b not in sources:
        return False
    (photo_a, box_a, flip_a), (photo_b, box_b, flip_b) = sources[a], sources[b]
    return photo_a == photo_b and flip_a == flip_b and overlap(box_a, box_b) >= 0.5


def source_note(sources, a, b):
    if a not in sources or b not in sources:
        return ""
    (photo_a, box_a, flip_a), (photo_b, box_b, flip_b) = sources[a], sources[b]
    if photo_a != photo_b:
        return f" (from {photo_a} and {photo_b})"
    share = f"{int(100 * overlap(box_a, box_b))} %"  # rounded down, so that 49.9 % is not shown as a half
    turned = "" if flip_a == flip_b else f", the first {flip_a} and the second {flip_b}"
    return f" (both cut from {photo_a}, overlapping over {share} of the smaller{turned})"


def pairs(args):
    by_folder = False
    sources = {}
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--by-folder":
            by_folder = True
        elif option == "--sources":
            with open(args.pop(0), encoding="utf-8") as f:
                for line in f:
                    path, photo, box, flip = line.rstrip("\n").split("\t")
                    sources[path] = (photo, [float(v) for v in box.split()], flip)
        else:
            sys.exit(f"detection_count: unknown option {option}")
    root = args.pop(0)
    reports = parse_reports(args, root)
    picture_of = os.path.dirname if by_folder else (lambda path: path)
    print_row("", [level for level, _ in reports])
    if by_folder:
        print_row("duplicates", [str(sum(1 for link in report.links if link[0] == "duplicate"
                                         and picture_of(link[1]) == picture_of(link[2])))
                                 for _, report in reports])
        print_row("review candidates", [str(sum(1 for link in report.links if link[0] == "review"
                                                and picture_of(link[1]) == picture_of(link[2])))
                                        for _, report in reports])
    false = print_false_counts(reports, picture_of, sources)
    print_false_list(false, sources)


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args else ""
    if mode == "kinds" and len(args) >= 3 + (args[:1] == ["--by-set"]):
        kinds(args)
    elif mode == "pairs" and args:
        pairs(args)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
