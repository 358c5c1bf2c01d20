#!/usr/bin/env python3
"""Plants one small fault at a time in the plug-ins' sources and runs the suite on each.

usage: scripts/mutants.py [--all | --sample N | --survivors-of F | --check-listed] [--seed S]
                          [--only PATH ...] [--workers N] [--build-jobs N] [--list]
                          [--scratch DIR] [--equivalent FILE] [--results FILE] [--resume F]

Every site a rule below matches in the plug-ins' sources (camera_plugin/, anim_plugin/,
platform/host_access.cpp) is one mutant:

  comparison    a < b  ->  a <= b, and the other way round (likewise > and >=); == <-> !=
  arithmetic    + <-> -, * <-> /, += <-> -=, *= <-> /=, ++ <-> --
  logical       && <-> ||; a leading ! removed
  negation      a leading unary minus removed (-x -> x)
  constant      a number one step further: 7 -> 8, 0x10 -> 0x11, 1.25f -> 1.26f (the step is
                taken in the last written digit, and made larger until the float changes)
  boolean       true <-> false
  statement     a call or a store that stands alone on its line removed (f(x); or a.b = c;)

Comments, strings, preprocessor lines and static_assert declarations are not sites.

Each worker has its own scratch copy of the tree under --scratch (default build/mutants/wNN),
with its own linux-i386 and windows build folders: built once, then rebuilt incrementally for
each mutant. The copies are brought up to date with the working tree (uncommitted edits
included) at the start of every run, and the first copy runs the suite unmutated: a failure
there stops the run. For each mutant the tool writes the fault into the copy and runs the suite,
stopping at the first failure:

  1. the linux-i386 preset is rebuilt; when its plug-ins came out byte for byte as on the
     unmutated tree (symbols, debug information and build id stripped), the windows preset is
     rebuilt too, and when its plug-ins are also unchanged the mutant is equivalent ("same
     code": nothing the plug-ins do can differ). Otherwise the test programs run directly, in
     the order most
     likely to catch a fault in the mutated file (camera_tests first for camera_plugin/,
     anim_tests for anim_plugin/, ...), with --gtest_fail_fast; a program that runs ten times
     as long as it did on the unmutated tree (at least 30 s) is taken to hang, and that
     catches the mutant. e2e_tests and platform_tests, which load the windows preset's .asi
     files, wait for step 2;
  2. if they all pass: the windows preset is rebuilt, those two run, then ctest --preset
     windows and ctest --preset linux-i386 run, as scripts/test.sh runs them, with
     --stop-on-failure.

A build that fails in either step rejects the mutant (a compile-time check that now fails
included). A failing test catches the mutant only when it fails again, run alone; one of step 2
(where the tests under Wine and the release's packing run, which a loaded machine can make fail
now and then) must also pass on the unmutated tree, rebuilt for it. A failure that does not hold
makes the mutant unsettled.

Left out of the suite: the fuzzers (scripts/test.sh runs them for a bounded time; they look for
crashes in the data-file reader and would only slow every mutant down) and the replay page's
browser tests (they check that the page draws the trace it is given, whatever the plug-in put
into it, so no plug-in fault can make them fail; the drives that write those traces are run
by drive_tests and e2e_tests).

Outcomes: caught (by the test named), rejected (a build failed: the compiler or a
compile-time check refused the fault), survived, unsettled (a test failed but not again, or
failed on the unmutated tree too: a flaky test to look at), timed out (counted as caught),
equivalent (the plug-ins built the same code, or listed in --equivalent as unable to change
behaviour; listed ones are not built) and conditional (listed as unable to change behaviour only
under an assumption nothing guarantees; not built). The score is caught / (caught + survived +
unsettled + conditional). Measured natively on a 15-core machine: with 10 workers, every
site (--all, 2,175 mutants to build after the 135 listed) in 85 minutes.

Options:
  --all            every site
  --sample N       N sites drawn at random (default: 100)
  --seed S         seed of the draw (default: chosen at random and printed)
  --only PATH      only sites in this file or below this folder (repeatable)
  --workers N      parallel workers (default: half the cores, at most 6)
  --build-jobs N   make jobs of each build (default 1)
  --survivors-of F only the mutants that survived or were unsettled in an earlier run's
                   results file (after new tests, to see that they catch them now)
  --check-listed   build and run the listed mutants (equivalent and conditional) instead of
                   taking the list's word; with --survivors-of, both. A listed mutant that is
                   caught or rejected is reported with its line of the list
  --list           print the chosen mutants and stop
  --scratch DIR    where the scratch copies live (default build/mutants); two runs at once
                   need two of them
  --equivalent F   the list of mutants that cannot change behaviour
                   (default scripts/mutants-equivalent.txt)
  --results F      also write every outcome there, one line each
                   (default DIR/results.txt under --scratch)
  --code-only      only build each mutant and say whether its plug-ins came out the same code
                   (equivalent), differ (code differs) or do not build (rejected); no test runs
  --resume F       take the mutants an earlier run's results file lists as caught, rejected or
                   of the same code from there instead of running them again (a run cut short
                   goes on)

The equivalent list (its head says more) holds one mutant per line, named as the tool prints
it, with how it was checked and why it cannot change behaviour:
  PATH:LINE | LINE TEXT | BEFORE -> AFTER [#K] | CHECK | why
CHECK is "argument", "every float" or "run"; LINE TEXT is the line without its indentation, a
guard that the line still holds what the entry was written for; #K picks the K-th match of
BEFORE on that line when there are several. After a line "[conditional]" each entry adds, before
the why, the ASSUMPTION it holds under. Lines starting with # are comments. An entry that
names no site, or the same site as another, stops the run with its line of the list and why
(for a moved line, where the text is now).

Examples:
  scripts/mutants.py --sample 100 --seed 7
  scripts/mutants.py --all --only camera_plugin/follow/ --workers 6
  scripts/mutants.py --all --only anim_plugin/data_reader.cpp --list
"""

import argparse
import collections
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from decimal import Decimal
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PLUGIN_SOURCES = ["camera_plugin/", "anim_plugin/", "platform/host_access.cpp"]
SOURCE_SUFFIXES = (".cpp", ".h")
# Left out of the scratch copies: build output, other helpers' state, the browser driver.
COPY_LEFT_OUT = {".git", "build", "node_modules", "out", "dist"}
# A mutant can make a loop endless. A test program that runs TIMEOUT_FACTOR times as long as
# it took on the unmutated tree (and at least MIN_TIMEOUT seconds) is taken to hang; before
# that run has measured it, PROGRAM_TIMEOUT holds.
PROGRAM_TIMEOUT = 300
TIMEOUT_FACTOR = 10
MIN_TIMEOUT = 30
program_timeouts = {}

# The test programs, most likely catcher first, for the sources below each folder.
TEST_ORDER = [
    ("camera_plugin/", ["camera_tests", "e2e_tests", "drive_tests", "hostsim_tests",
                        "allocation_tests", "tool_tests", "platform_tests", "anim_tests"]),
    ("anim_plugin/", ["anim_tests", "e2e_tests", "tool_tests", "hostsim_tests",
                      "platform_tests", "camera_tests", "drive_tests", "allocation_tests"]),
    ("platform/", ["platform_tests", "camera_tests", "anim_tests", "e2e_tests", "hostsim_tests",
                   "drive_tests", "tool_tests", "allocation_tests"]),
]
# Test programs that load what the windows preset builds (the shipped .asi files, compared with
# the Linux build or read as PE files): they run only once that preset holds the mutant too.
WINDOWS_BUILD_READERS = {"e2e_tests", "platform_tests"}
# The plug-ins each preset builds, and the strip that takes what does not load off them.
PLUGIN_FILES = {"linux-i386": ["Orvane.asi", "Brenmoth.asi"],
                "windows": ["Orvane.asi", "Brenmoth.asi"]}
STRIP = {"linux-i386": "strip", "windows": "i686-w64-mingw32-strip"}
CTEST_RUNS = [["ctest", "--preset", "windows", "--stop-on-failure"],
              ["ctest", "--preset", "linux-i386", "--stop-on-failure", "-E", "^replay_page"]]

# ---- The mutation rules -----------------------------------------------------


def _swap(table):
    return lambda token: table[token]


def _remove(token):
    return ""


def _float_bits(text):
    return struct.pack("<f", float(text))


def _next_constant(token):
    """The literal one step further, in the last digit it is written with."""
    m = re.fullmatch(r"(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)", token)
    if m:
        digits, suffix = m.groups()
        value = int(digits, 0) + 1
        return (hex(value) if digits[:2].lower() == "0x" else str(value)) + suffix
    m = re.fullmatch(r"(\d*\.\d*)([eE][-+]?\d+)?([fF]?)", token)
    mantissa, exponent, suffix = m.group(1), m.group(2) or "", m.group(3)
    decimals = len(mantissa.split(".")[1])
    step = Decimal(1).scaleb(-decimals)
    value = Decimal(mantissa + "0" if mantissa.endswith(".") else mantissa)
    while True:
        candidate = value + step
        text = f"{candidate:.{decimals}f}" + ("." if decimals == 0 else "")
        if not suffix or _float_bits(text + exponent) != _float_bits(mantissa.rstrip(".") +
                                                                      exponent):
            return text + exponent + suffix
        step *= 10


@dataclass(frozen=True)
class Rule:
    name: str
    pattern: re.Pattern
    replace: object  # token -> new token


SPACED = r"(?<=\s)({})(?=\s)"
RULES = [
    Rule("comparison", re.compile(SPACED.format(r"<=|>=|<|>")),
         _swap({"<": "<=", "<=": "<", ">": ">=", ">=": ">"})),
    Rule("comparison", re.compile(SPACED.format(r"==|!=")), _swap({"==": "!=", "!=": "=="})),
    Rule("arithmetic", re.compile(SPACED.format(r"[-+*/]")),
         _swap({"+": "-", "-": "+", "*": "/", "/": "*"})),
    Rule("arithmetic", re.compile(SPACED.format(r"[-+*/]=")),
         _swap({"+=": "-=", "-=": "+=", "*=": "/=", "/=": "*="})),
    Rule("arithmetic", re.compile(r"\+\+|--"), _swap({"++": "--", "--": "++"})),
    Rule("logical", re.compile(SPACED.format(r"&&|\|\|")), _swap({"&&": "||", "||": "&&"})),
    Rule("logical", re.compile(r"(?<![\w)\]!])!(?!=)"), _remove),
    Rule("negation", re.compile(r"(?<=[(\[{\s,])-(?=[\w(.])"), _remove),
    Rule("constant",
         re.compile(r"(?<![\w.])(?:0[xX][0-9a-fA-F]+[uUlL]*|(?:\d+\.\d*|\.\d+)(?:[eE][-+]?\d+)?"
                    r"[fF]?|\d+[uUlL]*)(?![\w.])"), _next_constant),
    Rule("boolean", re.compile(r"\b(?:true|false)\b"), _swap({"true": "false", "false": "true"})),
]
STATEMENT_KEYWORDS = {"return", "if", "while", "for", "switch", "case", "do", "else", "goto",
                      "break", "continue", "delete", "throw", "using", "namespace", "template",
                      "typedef", "static_assert", "default"}
STORE = re.compile(r"[\w.\[\]>*:-]+\s*(?:=|\+=|-=|\*=|/=|\|=|&=|\^=)\s*[^=].*;")
# What a removed statement leaves: an empty block, so a braceless if or loop still parses.
REMOVED = "{}"
CALL = re.compile(r"[\w:.\[\]>-]+\(.*\);")

# ---- Finding the sites ------------------------------------------------------


def mask_comments_and_strings(text):
    """The text with every comment and string or character literal blanked, offsets kept."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_paren = text.find("(", i)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end + len(delimiter)
            blank(i, end)
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            k = i + 1
            while k < n and text[k] != c and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            blank(i, k + 1)
            i = k + 1
        else:
            i += 1
    return "".join(out)


@dataclass(frozen=True)
class Mutant:
    path: str  # relative to the tree
    line: int  # 1-based
    start: int  # column of the change in the line
    end: int
    before: str
    after: str
    occurrence: int  # K-th match of before on the line
    occurrences: int
    text: str  # the line without its indentation

    def change(self):
        after = "(removed)" if self.after in ("", REMOVED) else self.after
        k = f" #{self.occurrence}" if self.occurrences > 1 else ""
        return f"{self.before} -> {after}{k}"

    def key(self):
        return (self.path, self.line, self.text, self.change())

    def describe(self):
        return f"{self.path}:{self.line}: {self.change()}  in  {self.text}"

    def apply(self, source_lines):
        lines = list(source_lines)
        line = lines[self.line - 1]
        lines[self.line - 1] = line[:self.start] + self.after + line[self.end:]
        return "".join(lines)


def balanced(text):
    return text.count("(") == text.count(")") and text.count("[") == text.count("]")


def standalone_statement(masked_line):
    """The span of a call or store that is a whole statement on its own line, if any."""
    stripped = masked_line.strip()
    first = re.match(r"[A-Za-z_]\w*", stripped)
    if not first or first.group(0) in STATEMENT_KEYWORDS or not balanced(stripped):
        return None
    if not (STORE.fullmatch(stripped) or CALL.fullmatch(stripped)):
        return None
    start = masked_line.index(stripped)
    return start, start + len(stripped)


def sites_in_line(path, line_number, line, masked):
    found = []
    stripped = masked.lstrip()
    if not stripped.strip() or stripped.startswith("#"):
        return found
    for rule in RULES:
        for m in rule.pattern.finditer(masked):
            after = rule.replace(m.group(0))
            if after != m.group(0):
                found.append((m.start(), m.end(), m.group(0), after))
    statement = standalone_statement(masked)
    if statement:
        start, end = statement
        found.append((start, end, line[start:end], REMOVED))
    found.sort()
    mutants = []
    for start, end, before, after in found:
        same = [f for f in found if f[2] == before and f[3] == after]
        mutants.append(Mutant(path, line_number, start, end, before, after,
                              same.index((start, end, before, after)) + 1, len(same),
                              line.strip()))
    return mutants


def sites_in_file(relative):
    text = (ROOT / relative).read_text()
    masked = mask_comments_and_strings(text)
    mutants = []
    in_static_assert = False
    for number, (line, masked_line) in enumerate(
            zip(text.splitlines(keepends=True), masked.splitlines(keepends=True)), start=1):
        if masked_line.lstrip().startswith("static_assert"):
            in_static_assert = True
        if in_static_assert:
            in_static_assert = not masked_line.rstrip().endswith(";")
            continue
        mutants.extend(sites_in_line(relative, number, line, masked_line))
    return mutants


def plugin_source_files(only):
    files = []
    for entry in PLUGIN_SOURCES:
        base = ROOT / entry
        candidates = [base] if base.is_file() else sorted(base.rglob("*"))
        for path in candidates:
            relative = path.relative_to(ROOT).as_posix()
            if path.suffix in SOURCE_SUFFIXES and (
                    not only or any(relative == o.rstrip("/") or relative.startswith(
                        o.rstrip("/") + "/") for o in only)):
                files.append(relative)
    return files


# ---- The equivalent list ----------------------------------------------------

# How an entry was checked: an argument from the code and the inputs it can get, a check of the
# two versions on every float, or a run that shows both versions agree.
CHECKS = ("argument", "every float", "run")


@dataclass
class Entry:
    number: int  # line of the list
    section: str  # "equivalent" or "conditional"
    path: str
    line: int
    text: str
    change: str
    check: str
    assumption: str  # conditional entries only
    why: str


def parse_entry(path, number, line, section):
    """One entry of the list; exits with the list's line when it is malformed."""
    parts = line.split(" | ")
    tail = 3 if section == "equivalent" else 4  # change, check, [assumption,] why
    form = ("PATH:LINE | LINE TEXT | BEFORE -> AFTER [#K] | CHECK | " +
            ("why" if section == "equivalent" else "ASSUMPTION | why"))
    m = re.fullmatch(r"(\S+):(\d+)", parts[0].strip())
    if len(parts) < tail + 2 or not m:
        sys.exit(f"{path}:{number}: an entry takes {form}")
    text = " | ".join(parts[1:-tail]).strip()
    fields = [p.strip() for p in parts[-tail:]]
    if fields[1] not in CHECKS:
        sys.exit(f"{path}:{number}: CHECK is one of {', '.join(CHECKS)}, not \"{fields[1]}\"")
    return Entry(number, section, m.group(1), int(m.group(2)), text, fields[0], fields[1],
                 fields[2] if section == "conditional" else "", fields[-1])


def read_entries(path):
    """The entries of the list: unable to change behaviour, and (after a line "[conditional]")
    unable to only while an assumption about the host or the machine holds."""
    entries = []
    if not path.exists():
        return entries
    section = "equivalent"
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line.strip() in ("[equivalent]", "[conditional]"):
            section = line.strip()[1:-1]
            continue
        entries.append(parse_entry(path, number, line, section))
    return entries


def match_entries(entries, sites, files, list_path):
    """Each entry's one site, by entry. An entry that names no site, or more than one, is
    refused: the run stops and says which and why."""
    by_place = {}
    for m in sites:
        by_place.setdefault((m.path, m.line, m.change()), []).append(m)
    lines_of = {}
    matched, problems = {}, []
    for e in entries:
        if e.path not in files:
            continue  # a file this run does not look at
        found = [m for m in by_place.get((e.path, e.line, e.change), []) if m.text == e.text]
        if len(found) == 1:
            matched[id(e)] = found[0]
            continue
        where = f"{list_path}:{e.number}: {e.path}:{e.line}"
        if len(found) > 1:
            problems.append(f"{where}: \"{e.change}\" names {len(found)} sites; add #K")
            continue
        if e.path not in lines_of:
            lines_of[e.path] = [t.strip() for t in (ROOT / e.path).read_text().splitlines()]
        lines = lines_of[e.path]
        if not (0 < e.line <= len(lines)) or lines[e.line - 1] != e.text:
            now = [str(n) for n, t in enumerate(lines, start=1) if t == e.text]
            hint = f" (the text is on line {', '.join(now)})" if now else " (nowhere in the file)"
            problems.append(f"{where}: the line does not read \"{e.text}\"{hint}")
        else:
            changes = sorted({m.change() for m in sites if m.path == e.path and m.line == e.line})
            problems.append(f"{where}: no site \"{e.change}\" on that line; its sites: "
                            f"{'; '.join(changes) or 'none'}")
    seen = {}
    for e in entries:
        site = matched.get(id(e))
        if site is not None and site in seen:
            problems.append(f"{list_path}:{e.number}: names the same site as line {seen[site]}")
        elif site is not None:
            seen[site] = e.number
    if problems:
        sys.exit("mutants: refused entries of the list:\n  " + "\n  ".join(problems))

    return {matched[id(e)]: e for e in entries if id(e) in matched}


# ---- Scratch trees, builds and the suite ------------------------------------


def sync_tree(source, target):
    """Copies what differs, so unchanged files keep their times and builds stay incremental."""
    target.mkdir(parents=True, exist_ok=True)
    wanted = set()
    for directory, subdirs, files in os.walk(source):
        subdirs[:] = [d for d in subdirs if not (Path(directory) == source and d in COPY_LEFT_OUT)]
        relative_dir = Path(directory).relative_to(source)
        (target / relative_dir).mkdir(parents=True, exist_ok=True)
        for name in files:
            relative = relative_dir / name
            wanted.add(relative)
            src, dst = source / relative, target / relative
            if (not dst.exists() or src.stat().st_size != dst.stat().st_size or
                    src.read_bytes() != dst.read_bytes()):
                shutil.copy2(src, dst)
                os.utime(dst)  # newer than anything built from the old copy
    for directory, subdirs, files in os.walk(target):
        subdirs[:] = [d for d in subdirs if not (Path(directory) == target and d in COPY_LEFT_OUT)]
        for name in files:
            relative = Path(directory).relative_to(target) / name
            if relative not in wanted:
                (target / relative).unlink()


def run(command, cwd, env, timeout=None):
    try:
        result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace",
                                timeout=timeout)
        return result.returncode, result.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        return None, out


# A failing test: how it was named, the command that runs it alone again (None: a hang, which
# is not run again), where, and the program (for its time limit).
Failure = collections.namedtuple("Failure", "description again cwd program")


def first_error(build_output):
    """The compiler's first complaint, to show why a mutant was rejected."""
    for line in build_output.splitlines():
        if "error" in line.lower():
            return line.strip()[:160]
    return "build failed"


class Worker:
    def __init__(self, index, scratch, build_jobs):
        self.index = index
        self.tree = scratch / f"w{index:02d}"
        self.build_jobs = build_jobs
        tmp = scratch / f"tmp{index:02d}"
        tmp.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, TMPDIR=str(tmp), TEST_TMPDIR=str(tmp))

    def prepare(self, jobs):
        """Brings the copy up to date and builds it; the build's failure output, or None."""
        sync_tree(ROOT, self.tree)
        for preset in ("linux-i386", "windows"):
            if not (self.tree / "build" / preset / "CMakeCache.txt").exists():
                code, out = run(["cmake", "--preset", preset], self.tree, self.env)
                if code != 0:
                    return f"configure {preset} in {self.tree} failed:\n{out}"
        error = self.build(jobs)
        if error is None:
            self.unmutated = {preset: self.plugin_code(preset) for preset in PLUGIN_FILES}
        return error

    def plugin_code(self, preset):
        """The preset's plug-in files as they load: without symbols, debug information and
        the build id that hashes them."""
        code = []
        for name in PLUGIN_FILES[preset]:
            stripped = self.env["TMPDIR"] + "/stripped-" + name
            built = self.tree / "build" / preset / "bin" / name
            # SOURCE_DATE_EPOCH: the PE file's time stamp stays the link's 0, as when shipped.
            run([STRIP[preset], "--strip-all", "-R", ".note.gnu.build-id", "-o", stripped,
                 str(built)], self.tree, dict(self.env, SOURCE_DATE_EPOCH="0"))
            code.append(Path(stripped).read_bytes() if Path(stripped).exists() else b"")
        return code

    def same_code(self, preset):
        """Whether the preset's plug-ins came out byte for byte as on the unmutated tree."""
        return self.plugin_code(preset) == self.unmutated[preset]

    def clone_from(self, first):
        """A first copy made from another's built copy: the two paths have the same length,
        so the build folders' absolute paths are rewritten in place, times kept, and the
        copy starts out up to date instead of building from nothing."""
        shutil.copytree(first.tree, self.tree, symlinks=True)
        old, new = str(first.tree).encode(), str(self.tree).encode()
        assert len(old) == len(new)
        # A build whose sources lie outside its own project (the Windows platform tests) names
        # its object folders after the sources' absolute path: those folders move along too.
        nested = str(first.tree).lstrip("/")
        for directory, folders, _ in os.walk(self.tree / "build"):
            for name in list(folders):
                path = Path(directory) / name
                if name == first.tree.name and path.as_posix().endswith(nested):
                    path.rename(path.with_name(self.tree.name))
                    folders[folders.index(name)] = self.tree.name
        for directory, _, files in os.walk(self.tree / "build"):
            for name in files:
                path = Path(directory) / name
                if path.is_symlink():
                    continue
                data = path.read_bytes()
                if old in data:
                    times = path.stat()
                    path.write_bytes(data.replace(old, new))
                    os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))
        self.forget_objects_that_name_the_tree()

    def forget_objects_that_name_the_tree(self):
        """A path compiled in as a definition (a test's SOURCE_DIR, WINDOWS_BIN_DIR, ...) may sit
        in the code as pieces of instructions' operands, where no rewrite finds it: an optimised
        test then read the first copy's files. The objects of every target whose definitions
        name the tree are removed, so the copy's first build compiles them with its own."""
        tree = str(self.tree)
        for flags in (self.tree / "build").rglob("flags.make"):
            defines = [line for line in flags.read_text(errors="replace").splitlines()
                       if re.match(r"(C|CXX)_DEFINES\b", line)]
            if any(tree in line for line in defines):
                for pattern in ("*.o", "*.obj"):
                    for built in flags.parent.rglob(pattern):
                        built.unlink()

    def build(self, jobs=None, presets=("linux-i386", "windows")):
        """The presets, one after the other; the first failure's output, or None."""
        for preset in presets:
            code, out = run(["cmake", "--build", "--preset", preset, "--",
                             f"-j{jobs or self.build_jobs}"],
                            self.tree, self.env)
            if code != 0:
                return out
        return None

    def run_suite(self, path, measure=False):
        """The name of the first failing test, or None when everything passed; with measure,
        each program's time sets how long it may run on a mutant."""
        return (self.run_programs(path, measure, windows_built=False)
                or self.run_programs(path, measure, windows_built=True) or self.run_ctest())

    def run_programs(self, path, measure, windows_built):
        """The linux-i386 test programs, likeliest catcher first: those that need the windows
        preset's files, or the others. The first failure, or None."""
        order = next((programs for prefix, programs in TEST_ORDER if path.startswith(prefix)),
                     TEST_ORDER[0][1])
        order = [p for p in order if (p in WINDOWS_BUILD_READERS) == windows_built]
        linux = self.tree / "build" / "linux-i386"
        runner = linux / "run-i386"
        for program in order:
            binary = linux / "bin" / program
            if not binary.exists():
                continue
            command = ([str(runner)] if runner.exists() else []) + [
                str(binary), "--gtest_fail_fast", "--gtest_brief=1"]
            begun = time.time()
            code, out = run(command, linux / "tests", self.env,
                            program_timeouts.get(program, PROGRAM_TIMEOUT))
            if measure:
                program_timeouts[program] = max(MIN_TIMEOUT,
                                                TIMEOUT_FACTOR * (time.time() - begun))
            if code is None:
                return Failure(f"{program} (timed out)", None, linux / "tests", program)
            if code != 0:
                failed = re.findall(r"\[  FAILED  \] ([^\s,]+)", out)
                if not failed:
                    return Failure(f"{program} (exit {code})", command, linux / "tests", program)
                return Failure(f"{program}: {failed[0]}",
                               command + [f"--gtest_filter={failed[0]}"], linux / "tests",
                               program)
        return None

    def run_ctest(self):
        """Like run_suite, for the ctest runs."""
        for command in CTEST_RUNS:
            code, out = run(command + ["-j", str(self.build_jobs + 1)], self.tree, self.env)
            if code != 0:
                failed = re.findall(r"\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess)", out)
                if not failed:
                    return Failure(f"ctest --preset {command[2]}", command, self.tree, None)
                # The one test again, with the fixtures it needs (the Wine server's).
                return Failure(f"ctest: {failed[0]}",
                               command + ["-R", f"^{re.escape(failed[0])}$"], self.tree, None)
        return None

    def fails_again(self, failure):
        """Whether the failing test fails once more, run alone (a hang counts as failing)."""
        if failure.again is None:
            return True
        timeout = program_timeouts.get(failure.program, PROGRAM_TIMEOUT) if failure.program else None
        code, _ = run(failure.again, failure.cwd, self.env, timeout)
        return code != 0

    def settled_in_process(self, failure):
        """A failure of the in-process test programs counts when it fails again."""
        if self.fails_again(failure):
            return "caught", failure.description
        return "unsettled", f"{failure.description}, passed when run again"

    def settle(self, failure, source, original):
        """A failure of the tests that read the windows preset's files (the step where the
        flaky ones are, Wine's and the packing's, on a loaded machine) counts only when it fails
        again on the mutant and does not fail on the unmutated tree; otherwise it is unsettled,
        a survivor for the score, for a person to look at."""
        if not self.fails_again(failure):
            return "unsettled", f"{failure.description}, passed when run again"
        source.write_text(original)
        error = self.build()
        if error is not None:
            return "unsettled", f"{failure.description}; the unmutated tree did not build again"
        if self.fails_again(failure):
            return "unsettled", f"{failure.description}, fails on the unmutated tree too"
        return "caught", failure.description

    def try_mutant(self, mutant, code_only=False):
        source = self.tree / mutant.path
        original = source.read_text()
        try:
            source.write_text(mutant.apply(original.splitlines(keepends=True)))
            # Most mutants fail a linux test program: the Windows build waits until none did.
            error = self.build(presets=("linux-i386",))
            if error is not None:
                return "rejected", first_error(error)
            # A fault that leaves both builds' plug-ins byte for byte as they were cannot change
            # what they do (a weakened compile-time check, a default nothing reads): that is
            # found before any test runs.
            linux_same = self.same_code("linux-i386")
            if code_only and not linux_same:
                return "code differs", ""
            if not linux_same:
                failure = self.run_programs(mutant.path, measure=False, windows_built=False)
                if failure:
                    return self.settled_in_process(failure)
            error = self.build(presets=("windows",))
            if error is not None:
                return "rejected", first_error(error)
            if linux_same:
                if self.same_code("windows"):
                    return "equivalent", "same code"
                if code_only:
                    return "code differs", "windows only"
                failure = self.run_programs(mutant.path, measure=False, windows_built=False)
                if failure:
                    return self.settled_in_process(failure)
            failure = (self.run_programs(mutant.path, measure=False, windows_built=True)
                       or self.run_ctest())
            return self.settle(failure, source, original) if failure else ("survived", "")
        finally:
            source.write_text(original)


# ---- The loop ---------------------------------------------------------------


def outcomes_in(results_path):
    """The outcome and detail of each mutant a results file lists, by key."""
    found = {}
    for line in results_path.read_text().splitlines():
        outcome, description, detail = (line.split("\t") + ["", ""])[:3]
        m = re.fullmatch(r"(\S+?):(\d+): (.*?)  in  (.*)", description)
        if m:
            found[(m.group(1), int(m.group(2)), m.group(4), m.group(3))] = (outcome, detail)
    return found


def survivors_in(results_path):
    """The keys of the mutants a results file lists as survived or unsettled."""
    return {key for key, (outcome, _) in outcomes_in(results_path).items()
            if outcome in ("survived", "unsettled")}


def choose(all_sites, args, listed):
    if args.survivors_of or args.check_listed:
        keys = survivors_in(args.survivors_of) if args.survivors_of else set()
        return [m for m in all_sites if m.key() in keys or (args.check_listed and m in listed)]
    if args.all:
        return all_sites
    rng = random.Random(args.seed)
    return sorted(rng.sample(all_sites, min(args.sample, len(all_sites))),
                  key=lambda m: (m.path, m.line, m.start))


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("-h", "--help", action="store_true")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--sample", type=int, default=100)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--workers", type=int, default=max(1, min(6, (os.cpu_count() or 2) // 2)))
    parser.add_argument("--build-jobs", type=int, default=1)
    parser.add_argument("--survivors-of", type=Path)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--scratch", type=Path, default=ROOT / "build" / "mutants")
    parser.add_argument("--equivalent", type=Path, default=ROOT / "scripts" /
                        "mutants-equivalent.txt")
    parser.add_argument("--results", type=Path)
    parser.add_argument("--resume", type=Path)
    parser.add_argument("--check-listed", action="store_true")
    parser.add_argument("--code-only", action="store_true")
    args = parser.parse_args()
    args.scratch = args.scratch.resolve()
    if args.help:
        print(__doc__.strip())
        return 0
    if args.seed is None:
        args.seed = random.randrange(1 << 20)

    files = plugin_source_files(args.only)
    if not files:
        sys.exit(f"mutants: no plug-in source matches {' '.join(args.only)}")
    all_sites = [m for f in files for m in sites_in_file(f)]
    list_name = (args.equivalent.resolve().relative_to(ROOT)
                 if args.equivalent.resolve().is_relative_to(ROOT) else args.equivalent)
    listed = match_entries(read_entries(args.equivalent), all_sites, set(files), list_name)
    chosen = choose(all_sites, args, listed)
    what = ("every site" if args.all else
            f"the {len(chosen)} survivors and listed mutants" if args.survivors_of and
            args.check_listed else f"the {len(chosen)} survivors of {args.survivors_of}"
            if args.survivors_of else f"the {len(chosen)} listed mutants" if args.check_listed
            else f"a sample of {len(chosen)} (seed {args.seed})")
    print(f"mutants: {len(all_sites)} sites in {len(files)} files; running {what}", flush=True)
    if args.list:
        for m in chosen:
            mark = f"{listed[m].section} " if m in listed else ""
            print(f"{mark}{m.describe()}")
        return 0

    args.scratch.mkdir(parents=True, exist_ok=True)
    results_path = args.results or args.scratch / "results.txt"
    # Listed mutants are not built, unless --check-listed asks for just that.
    outcomes = {} if args.check_listed else {
        m: (listed[m].section, listed[m].assumption or listed[m].check)
        for m in chosen if m in listed}
    # Tests are only ever added, so what an earlier run caught or the compiler refused stays so,
    # and so do plug-ins built byte for byte as the unmutated ones.
    earlier = outcomes_in(args.resume) if args.resume else {}
    taken = 0
    for m in chosen:
        outcome, detail = earlier.get(m.key(), ("", ""))
        if m not in outcomes and (outcome in ("caught", "rejected") or
                                  detail.startswith("same code")):
            outcomes[m] = (outcome, detail if detail.endswith("(earlier run)") else
                           f"{detail} (earlier run)")
            taken += 1
    if args.resume:
        print(f"mutants: {taken} outcomes taken from {args.resume}", flush=True)
    to_run = [m for m in chosen if m not in outcomes]
    lock = threading.Lock()
    queue = list(reversed(to_run))  # grouped by file, so each copy rebuilds little
    done = [0]
    started = time.time()
    workers = [Worker(i, args.scratch, args.build_jobs) for i in range(max(1, args.workers))]

    print(f"mutants: building {len(workers)} scratch copies under {args.scratch}", flush=True)
    failures = []

    def prepare(worker):
        if worker.index > 0 and not worker.tree.exists():
            worker.clone_from(workers[0])
        # The first copy builds alone, with every worker's share of the jobs.
        error = worker.prepare(args.build_jobs * (len(workers) if worker.index == 0 else 1))
        if error is not None:
            failures.append(f"mutants: the unmutated copy {worker.tree} does not build:\n{error}")

    prepare(workers[0])
    if failures:
        sys.exit(failures[0])
    threads = [threading.Thread(target=prepare, args=(w,)) for w in workers[1:]]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        sys.exit(failures[0])
    baseline = time.time()
    failing = None if args.code_only else workers[0].run_suite(
        to_run[0].path if to_run else "camera_plugin/", measure=True)
    if failing:
        sys.exit(f"mutants: the suite fails on the unmutated tree ({failing.description}); "
                 "fix that first")
    if not args.code_only:
        print(f"mutants: the unmutated suite passes ({time.time() - baseline:.0f} s); a test "
              f"program is taken to hang after {TIMEOUT_FACTOR} times its time there, at least "
              f"{MIN_TIMEOUT} s", flush=True)

    for m in chosen:
        if m in outcomes and outcomes[m][0] in ("equivalent", "conditional"):
            print(f"{outcomes[m][0]:<11} {m.describe()}", flush=True)

    def work(worker):
        while True:
            with lock:
                if not queue:
                    return
                mutant = queue.pop()
            outcome, detail = worker.try_mutant(mutant, args.code_only)
            with lock:
                outcomes[mutant] = (outcome, detail)
                progress.write(f"{outcome}\t{mutant.describe()}\t{detail}\n")
                progress.flush()
                done[0] += 1
                suffix = f"  [{detail}]" if detail else ""
                print(f"[{done[0]:>4}/{len(to_run)}] {outcome:<9} {mutant.describe()}{suffix}",
                      flush=True)

    # Written as they come, so a run cut short keeps what it found; sorted at the end.
    progress = results_path.open("w")
    threads = [threading.Thread(target=work, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    progress.close()

    counts = {k: 0 for k in ("caught", "rejected", "survived", "unsettled", "equivalent",
                             "conditional", "code differs")}
    for outcome, _ in outcomes.values():
        counts[outcome] += 1
    with results_path.open("w") as out:
        for m in chosen:
            outcome, detail = outcomes[m]
            out.write(f"{outcome}\t{m.describe()}\t{detail}\n")
    survivors = [m for m in chosen if outcomes[m][0] == "survived"]
    if survivors:
        print("\nsurvivors:")
        for m in survivors:
            print(f"  {m.path}:{m.line} | {m.text} | {m.change()}")
    unsettled = [m for m in chosen if outcomes[m][0] == "unsettled"]
    if unsettled:
        print("\nunsettled (a test failed, but not again, or on the unmutated tree too):")
        for m in unsettled:
            print(f"  {m.path}:{m.line} | {m.text} | {m.change()}  [{outcomes[m][1]}]")
    if args.check_listed:
        # A listed mutant that a test catches is no equivalent; one the compiler refuses
        # belongs with the rejected ones.
        wrong = [m for m in chosen if m in listed and outcomes[m][0] in ("caught", "rejected")]
        for m in wrong:
            print(f"mutants: {list_name}:{listed[m].number} is {outcomes[m][0]}: "
                  f"{m.describe()}  [{outcomes[m][1]}]")
    # Conditional mutants hold only while an assumption holds: survivors, for the score.
    # So do the unsettled ones, until a person has looked.
    judged = counts["caught"] + counts["survived"] + counts["unsettled"] + counts["conditional"]
    score = 100.0 * counts["caught"] / judged if judged else 100.0
    print(f"\nmutants: {len(chosen)} mutants: {counts['caught']} caught, {counts['rejected']} "
          f"rejected by the compiler, {counts['equivalent']} equivalent, "
          f"{counts['conditional']} conditional, {counts['survived']} survived, "
          f"{counts['unsettled']} unsettled; score {score:.1f} % with conditional and "
          f"unsettled ones counted as survivors "
          f"({time.time() - started:.0f} s, results in {results_path})")
    return 0 if not survivors and not unsettled else 1


if __name__ == "__main__":
    sys.exit(main())
