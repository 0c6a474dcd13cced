#!/usr/bin/env python3
"""The mutation run: each fault that it plants in the programs' code, one at
a time, must fail a test, fail to build, or be listed as harmless.

    python3 tests/mutation/mutate.py                  # every mutant
    python3 tests/mutation/mutate.py --changed-since REV
                                    # those of the lines changed since REV
    python3 tests/mutation/mutate.py FILE...          # those of these files
    python3 tests/mutation/mutate.py --only FILE:LINE # those of one line
    python3 tests/mutation/mutate.py --list ...       # the mutants, not run

The production code is every source of console/, lightest_woman/ and
random_diagonal/. Its lines for Linux are built by the `mutation` preset
(sanitize's build at -O0, quick to rebuild); platform-win32.cpp, and what
`#ifdef _WIN32` keeps for Windows, by `windows-x64`, its tests under
wine64. A line that both build (outside `#ifdef _WIN32` and the files
named for one system) is built for Linux first and, where it survives the
tests there, for Windows: a test of either kills it. Nothing in the
project changes: each of --jobs workers builds and tests mutants in a copy
of its own (build/mutation-run/copy-N), a line at a time replaced and put
back.

Each mutant runs first the tests that run its line, found once for the
unmodified code from the coverage of each test alone (gcov): the test
program whose cases of the line took least time first, and within it the
cases that have killed most mutants first, those of SLOW_CASE seconds or
more last. A mutant that every one of those lets pass, or whose line no
test runs, then goes through every test of its build, again the quickest
program first, and ctest's other tests; so does each mutant where fewer
than FEW_MUTANTS are to run. Verdicts:

  killed     a test failed, crashed or passed its deadline
  stillborn  the mutant did not build (the presets build at -Werror)
  harmless   listed in tests/mutation/harmless.txt, with why no user can
             tell it from the program: not run
  survived   every test passed: a test is missing, or a listed reason

Operators: ROR (< <=, > >=, == !=), AOR (binary + -, += -=), LIT (an
integer literal +1/-1), BOOL (true/false), LCR (&& ||), NEG (an if/while/
for condition negated), DEL (a statement line that is no declaration,
replaced by `{}`), RET (a return value replaced: bool negated, an integer
0 or 1, `answer` another enumerator). Comments, string and character
literals and preprocessor lines are never mutated, and neither are the
kinds of line that EQUIVALENT names, each with its reason.

It exits with 0 when no mutant survived, 1 when one did (each is named,
with the entry that would list it), 2 when it could not run.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PRODUCTION_DIRS = ("console", "lightest_woman", "random_diagonal")
HARMLESS = "tests/mutation/harmless.txt"
WORK = "build/mutation-run"
# Below this many mutants to run, each runs every test of its build at
# once, without first finding which tests run its line (coverage_map).
FEW_MUTANTS = 20
# A case that took this many seconds in the coverage build runs after the
# others of its program (the random surveys take 15 s there, 27 s at -O0
# under the sanitizers), so that a quicker case may kill the mutant first.
SLOW_CASE = 0.5

# ---------------------------------------------------------------- lexing


def mask_lines(lines):
    """Per line, the text with comments and string/char literal contents
    replaced by NUL (same length), so patterns only ever see code."""
    out = []
    in_block = False
    for line in lines:
        m = list(line)
        i = 0
        n = len(line)
        while i < n:
            if in_block:
                end = line.find("*/", i)
                stop = n if end < 0 else end + 2
                for k in range(i, stop):
                    m[k] = "\0"
                if end >= 0:
                    in_block = False
                i = stop
                continue
            c = line[i]
            if line.startswith("//", i):
                for k in range(i, n):
                    m[k] = "\0"
                break
            if line.startswith("/*", i):
                in_block = True
                continue
            if c in "\"'":
                # a literal (its prefix u, U, L, u8 stays as code: harmless)
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                for k in range(i + 1, min(j, n)):
                    m[k] = "\0"
                i = j + 1
                continue
            i += 1
        out.append("".join(m))
    return out


def windows_lines(lines):
    """Indexes of lines inside an `#ifdef _WIN32` branch (or the #else of an
    `#ifndef _WIN32`), directives included; and of those in the other
    branch, for every other system."""
    skip, others = set(), set()
    stack = []  # per open #if: is it on _WIN32, is its current branch Windows'?
    for idx, line in enumerate(lines):
        s = line.strip()
        d = re.match(r"#\s*(\w+)\s*(.*)", s)
        if d:
            word, rest = d.group(1), d.group(2)
            if word in ("if", "ifdef", "ifndef"):
                win = rest.startswith("_WIN32") or "defined(_WIN32)" in rest
                if word == "ifndef" and rest.startswith("_WIN32"):
                    stack.append([win, False])       # Windows in the #else
                else:
                    stack.append([win, win])
            elif word in ("else", "elif") and stack:
                top = stack[-1]
                if top[0]:
                    top[1] = not top[1]
            elif word == "endif" and stack:
                stack.pop()
            if any(t[1] for t in stack) or (word in ("else", "endif")):
                skip.add(idx)
            continue
        if any(t[1] for t in stack):
            skip.add(idx)
        elif any(t[0] for t in stack):
            others.add(idx)
    return skip, others


# ---------------------------------------------------------------- operators

KEYWORDS = {"if", "for", "while", "switch", "return", "else", "do", "case",
            "sizeof", "new", "delete", "throw", "goto", "namespace",
            "static_cast", "reinterpret_cast", "const_cast"}

DECL_START = re.compile(
    r"^(?:const|constexpr|constinit|static|extern|auto|using|typedef|struct|"
    r"class|enum|namespace|template|inline|thread_local|unsigned|signed)\b")
DECL_TYPED = re.compile(
    r"^(?!return\b|delete\b|throw\b|goto\b|else\b|do\b|case\b)"
    r"[A-Za-z_][\w:]*(?:<[^;]*>)?[\s\*&]+[A-Za-z_]\w*\s*(?:=|\{|\[|;|\(|,)")
CONTROL_HEAD = re.compile(r"^(?:\}\s*)?(?:if|for|while|else|do)\b")
HEADER = re.compile(
    r"^(?P<indent>\s*)(?:\[\[[^\]]*\]\]\s*)?(?:extern\s+\"\0*\"\s+)?"
    r"(?:(?:inline|static|constexpr)\s+)*"
    r"(?P<type>[A-Za-z_][\w:]*(?:<[^()]*>)?[\s\*&]*?)\s+"
    r"(?P<name>(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)\s*\(")
INTEGRAL = {"int", "char", "char32_t", "char16_t", "unsigned", "long",
            "std::size_t", "size_t", "std::ptrdiff_t", "std::int32_t",
            "std::uint32_t", "std::uint64_t", "std::int64_t", "ssize_t"}


def balanced(s):
    return (s.count("(") == s.count(")") and s.count("{") == s.count("}")
            and s.count("[") == s.count("]"))


def matching_paren(s, open_at):
    depth = 0
    for k in range(open_at, len(s)):
        if s[k] == "(":
            depth += 1
        elif s[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def prev_code_line(masked, idx, skip):
    k = idx - 1
    while k >= 0:
        t = masked[k].replace("\0", "").strip()
        if k not in skip and t and not t.startswith("#"):
            return t
        k -= 1
    return ""


def return_type(masked, idx):
    """The declared return type of the function holding line `idx`, or None."""
    line = masked[idx]
    at = line.find("return")
    h = HEADER.match(line[:at]) if at > 0 else None
    if h and h.group("type").strip() not in KEYWORDS \
            and h.group("name") not in KEYWORDS:
        return h.group("type").strip()
    indent = len(line) - len(line.lstrip())
    for k in range(idx - 1, -1, -1):
        t = masked[k]
        if not t.strip():
            continue
        ind = len(t) - len(t.lstrip())
        if ind >= indent:
            continue
        h = HEADER.match(t)
        if h and h.group("type").strip() not in KEYWORDS \
                and h.group("name") not in KEYWORDS \
                and not t.rstrip().endswith(";"):
            return h.group("type").strip()
        if ind == 0:
            return None
    return None


def replace(line, start, stop, new):
    return line[:start] + new + line[stop:]


def mutants_of_line(lines, masked, idx, skip):
    """All (operator, description, new_line) for line `idx`."""
    line, m = lines[idx], masked[idx]
    found = []

    def add(op, desc, new, col=None):
        if new != line:
            found.append((op, desc, new, col))

    # ROR: relational operators written as binary operators (spaced)
    swap = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
    for mo in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)", m):
        a = mo.group(1)
        add("ROR", f"'{a}' -> '{swap[a]}'", replace(line, mo.start(1), mo.end(1), swap[a]),
            mo.start(1) + 1)

    # AOR: binary + and -, and += -=
    aswap = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}
    for mo in re.finditer(r"(?<=\s)(\+=|-=|\+|-)(?=\s)", m):
        a = mo.group(1)
        add("AOR", f"'{a}' -> '{aswap[a]}'", replace(line, mo.start(1), mo.end(1), aswap[a]),
            mo.start(1) + 1)

    # LIT: integer literals +1 / -1
    for mo in re.finditer(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)(?![\w.])", m):
        text = mo.group(1)
        hexa = text[:2].lower() == "0x"
        value = int(text, 16 if hexa else 10)
        for delta in (1, -1):
            v = value + delta
            if v < 0:
                continue
            new = (("0x%X" % v) if hexa else str(v))
            add("LIT", f"{text}{mo.group(2)} -> {new}{mo.group(2)}",
                replace(line, mo.start(1), mo.end(1), new), mo.start(1) + 1)

    # BOOL: boolean literals
    for mo in re.finditer(r"\b(true|false)\b", m):
        new = "false" if mo.group(1) == "true" else "true"
        add("BOOL", f"{mo.group(1)} -> {new}", replace(line, mo.start(1), mo.end(1), new),
            mo.start(1) + 1)

    # LCR: && <-> ||
    for mo in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", m):
        new = "||" if mo.group(1) == "&&" else "&&"
        add("LCR", f"'{mo.group(1)}' -> '{new}'", replace(line, mo.start(1), mo.end(1), new),
            mo.start(1) + 1)

    # NEG: negate an if/while condition, or a for loop's condition
    for mo in re.finditer(r"\b(if|while|for)\s*\(", m):
        open_at = mo.end() - 1
        close = matching_paren(m, open_at)
        if close < 0:
            continue
        if mo.group(1) == "for":
            inner = m[open_at + 1:close]
            parts = inner.split(";")
            if len(parts) != 3 or not parts[1].strip():
                continue
            c0 = open_at + 1 + len(parts[0]) + 1
            c1 = c0 + len(parts[1])
            lead = len(parts[1]) - len(parts[1].lstrip())
            cond = line[c0 + lead:c1]
            add("NEG", f"for condition -> !({cond.strip()})",
                replace(line, c0 + lead, c1, f"!({cond.strip()})"))
        else:
            cond = line[open_at + 1:close]
            add("NEG", f"{mo.group(1)} ({cond}) -> !({cond})",
                replace(line, open_at + 1, close, f"!({cond})"))

    # DEL: a whole statement line ending in ';' that is no declaration
    t = m.replace("\0", " ").strip()
    if (t.endswith(";") and balanced(t) and not t.startswith("}")
            and not re.match(r"(return|case|default|break\s*;\s*$)", t)
            and not DECL_START.match(t) and not DECL_TYPED.match(t)
            and t != ";"):
        prev = prev_code_line(masked, idx, skip)
        head = CONTROL_HEAD.match(prev) and (prev.endswith(")") or prev.endswith("else"))
        if prev == "" or prev[-1] in ";{}:" or head:
            indent = line[:len(line) - len(line.lstrip())]
            add("DEL", f"delete statement '{line.strip()}'", indent + "{}")

    # RET: replace a return value
    for mo in re.finditer(r"\breturn\s+", m):
        start = mo.end()
        depth, end = 0, -1
        for k in range(start, len(m)):
            ch = m[k]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
            elif ch == ";" and depth == 0:
                end = k
                break
        if end < 0:
            continue
        expr = line[start:end].strip()
        rtype = return_type(masked, idx)
        if rtype is None:
            continue
        rtype = re.sub(r"\s+", " ", rtype)
        if rtype == "bool":
            new = {"true": "false", "false": "true"}.get(expr, f"!({expr})")
        elif rtype in INTEGRAL:
            new = "1" if expr in ("0", "0U") else "0"
        elif rtype == "answer":
            new = ("answer::not_a_number" if expr.endswith("answer::given")
                   else "answer::given")
        else:
            continue
        add("RET", f"return {expr} -> return {new}", replace(line, start, end, new))

    return found




# Kinds of mutant that no test could kill, because no behaviour can differ:
# each a test on the line's code, with its reason. Mutants of such lines
# are not made.
EQUIVALENT = [
    # The console layer's buffers (console.cpp): how much is read or
    # written at once. The reads behave as if input came one line at a
    # time, and output goes out whole, in order, before any message,
    # whatever the buffers' size: the unit tests vary it from the least the
    # static_asserts there allow up to the programs' own. A size one more
    # or one less only moves where a read or a write is split.
    (lambda code: re.fullmatch(r"std::array<char, \d+> \w+_room;", code) is not None,
     "a buffer's size"),
    # A check at compile time generates no code: a mutant of it that still
    # builds is the same program.
    (lambda code: code.startswith("static_assert("), "a static_assert"),
]


def equivalent(code):
    return next((reason for test, reason in EQUIVALENT if test(code)), None)


def production_files(project):
    found = []
    for d in PRODUCTION_DIRS:
        for root, _, names in os.walk(os.path.join(project, d)):
            for n in names:
                if n.endswith((".cpp", ".h")):
                    found.append(os.path.relpath(os.path.join(root, n), project))
    return sorted(found)


def mutants_of_file(project, path):
    """Every mutant of the file: dicts with file, line (from 1), the
    line's text, op, desc, the mutated line, and the platforms that build
    it ("linux", "windows")."""
    with open(os.path.join(project, path), encoding="latin-1") as f:
        lines = f.read().split("\n")
    masked = mask_lines(lines)
    windows, not_windows = windows_lines(lines)
    # A file named for one system is built for that one alone.
    whole_windows = "win32" in os.path.basename(path)
    posix_only = "posix" in os.path.basename(path)
    result, seen = [], set()
    for idx, line in enumerate(lines):
        code = masked[idx].replace("\0", "").strip()
        if not code or code.startswith("#") or equivalent(code):
            continue
        found = mutants_of_line(lines, masked, idx, windows)
        for op, desc, new, col in found:
            if (new, idx) in seen:
                continue  # the same edited line twice is one mutant
            seen.add((new, idx))
            if sum(1 for f in found if f[0] == op and f[1] == desc) > 1 and col:
                desc += f" (col {col})"
            result.append({
                "file": path, "line": idx + 1, "text": line, "op": op,
                "desc": desc, "new": new,
                # Where it is built: the first platform decides whether it
                # builds; a test on any kills it.
                "platforms": (["windows"] if whole_windows or idx in windows
                              else ["linux"] if posix_only or idx in not_windows
                              else ["linux", "windows"])})
    return result


# ---------------------------------------------------------------- the list


def read_harmless(project):
    """The listed mutants: {(file, line's text, op, mutant's text): reason}.
    Entries are separated by blank lines; each has the fields `file:`,
    `line:`, `operator:`, `mutant:` and `reason:`, whose text may go on
    over indented lines. Texts are compared without their indentation."""
    entries = {}
    with open(os.path.join(project, HARMLESS), encoding="utf-8") as f:
        blocks = re.split(r"\n\s*\n", f.read())
    for block in blocks:
        fields, last = {}, None
        for raw in block.split("\n"):
            if not raw.strip() or raw.startswith("#"):
                continue
            m = re.match(r"(file|line|operator|mutant|reason):\s?(.*)$", raw)
            if m:
                last = m.group(1)
                fields[last] = m.group(2)
            elif raw[0].isspace() and last == "reason":
                fields[last] += " " + raw.strip()
            else:
                sys.exit(f"{HARMLESS}: cannot read the line {raw!r}")
        if not fields:
            continue
        missing = {"file", "line", "operator", "mutant", "reason"} - set(fields)
        if missing:
            sys.exit(f"{HARMLESS}: an entry lacks {', '.join(sorted(missing))}: {block!r}")
        key = (fields["file"], fields["line"].strip(), fields["operator"],
               fields["mutant"].strip())
        entries[key] = fields["reason"]
    return entries


def key_of(m):
    return (m["file"], m["text"].strip(), m["op"], m["new"].strip())


def entry_for(m):
    return (f"file: {m['file']}\nline: {m['text'].strip()}\noperator: {m['op']}\n"
            f"mutant: {m['new'].strip()}\nreason: ")


# ---------------------------------------------------------------- changed lines


def changed_lines(project, base):
    """{file: set of line numbers} of the production lines that differ from
    the commit `base` (added or changed; a removed line leaves nothing to
    mutate)."""
    out = subprocess.run(
        ["git", "diff", "--no-color", "--unified=0", base, "--", *PRODUCTION_DIRS],
        cwd=project, capture_output=True, text=True, check=True).stdout
    changed, current = {}, None
    for line in out.splitlines():
        if line.startswith("+++ "):
            current = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and current:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            changed.setdefault(current, set()).update(range(start, start + count))
    return changed


# ---------------------------------------------------------------- running


def run(cmd, cwd, cap, env=None):
    """Runs `cmd` in a session of its own: (status, output), status None
    where it passed `cap` seconds and was ended."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True, env=env)
    try:
        out, _ = proc.communicate(timeout=cap)
        return proc.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        return None, out.decode(errors="replace")


def end_strays(folder):
    """Ends what is left running of a copy's programs: a mutant may hang,
    and a program started in a session of its own (a terminal's) is not
    ended with its test's group."""
    me = os.getpid()
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == me:
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read().decode(errors="replace")
        except OSError:
            continue
        if folder + "/" in cmdline and "wineserver" not in cmdline:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass


def say(*words):
    print(*words, flush=True)


class TestProgram:
    """A GoogleTest program of a build: how it starts, and its cases."""

    def __init__(self, name, argv, exclude=""):
        self.name, self.argv, self.exclude = name, argv, exclude
        self.cases = []
        self.kills = {}  # case: how many mutants it killed (among its worker's)
        self.last_output = ""  # what its last run of cases said

    def list_cases(self, cwd):
        status, out = run(self.argv + ["--gtest_list_tests"]
                          + ([f"--gtest_filter=-{self.exclude}"] if self.exclude else []),
                          cwd, 300)
        if status != 0:
            raise RuntimeError(f"{self.name} cannot list its tests: {out[-2000:]}")
        suite = None
        self.cases = []
        for line in out.splitlines():
            if not line.strip() or line.startswith("Running main()"):
                continue
            if not line.startswith(" "):
                suite = line.split("#")[0].strip()
            else:
                self.cases.append(suite + line.split("#")[0].strip())

    def run_cases(self, cwd, cases, cap):
        """None where all pass; else the first that failed, or why."""
        cmd = self.argv + ["--gtest_fail_fast", "--gtest_brief=1",
                           "--gtest_filter=" + ":".join(cases)]
        status, out = run(cmd, cwd, cap)
        self.last_output = out
        if status == 0:
            return None
        if status is None:
            return f"{self.name}: past its deadline of {cap:.0f} s"
        failed = re.findall(r"^\[  FAILED  \] (\S+)", out, re.M)
        if failed:
            self.kills[failed[0]] = self.kills.get(failed[0], 0) + 1
            return f"{self.name}: {failed[0]}"
        return f"{self.name}: status {status}"

    def likely_killers(self, cases):
        """Of `cases`, those that have killed mutants, most kills first, to
        be run before the others: faults cluster, and a test that misses a
        line in its coverage (a program ended by a signal writes no counts)
        is found early among the rest."""
        killers = sorted((c for c in cases if self.kills.get(c)),
                         key=lambda c: -self.kills[c])
        return killers[:8]


class Platform:
    """Where the mutants of one platform are built and tested: `preset`'s
    build, and a coverage build (`coverage_preset` with `coverage_options`,
    in `coverage_build`) whose counts `gcov` reads."""

    def __init__(self, name, preset, coverage_preset, coverage_build,
                 coverage_options, gcov):
        self.name, self.preset, self.build = name, preset, f"build/{preset}"
        self.coverage_preset, self.coverage_build = coverage_preset, coverage_build
        self.coverage_options, self.gcov = coverage_options, gcov

    def programs(self, copy, build):
        """The build's test programs, the dialogue tests first: their
        programs rebuild fastest. The harness's own tests are left out:
        they test this machine, not the programs."""
        b = os.path.join(copy, build)
        dialogues = TestProgram("dialogue_test", [f"{b}/tests/dialogue_test"], "harness.*")
        if self.name == "linux":
            return [dialogues,
                    TestProgram("console_test", [f"{b}/tests/console_test"]),
                    TestProgram("random_numbers_test", [f"{b}/tests/random_numbers_test"])]
        # Wine's command and environment, as ctest runs the unit tests.
        status, out = run(["ctest", "--test-dir", b, "--show-only=json-v1"], copy, 120)
        tests = {t["name"]: t for t in json.loads(out)["tests"]}
        launcher = tests["console_test"]["command"][:-1]
        return [dialogues,
                TestProgram("console_test", launcher + [f"{b}/tests/console_test.exe"])]

    def start(self, copy, build):
        """Starts what the tests run in: wine's session, for Windows."""
        if self.name == "windows":
            b = os.path.join(copy, build)
            status, out = run(["ctest", "--test-dir", b, "-R", r"^windows\.wine_start$"],
                              copy, 600)
            if status != 0:
                raise RuntimeError(f"wine does not start in {b}: {out[-2000:]}")

    def stop(self, copy, build):
        if self.name == "windows":
            run(["ctest", "--test-dir", os.path.join(copy, build), "-R",
                 r"^windows\.wine_stop$"], copy, 300)


PLATFORMS = {
    "linux": Platform("linux", "mutation", "coverage", "build/coverage", [], "gcov"),
    # The 64-bit build: wine64 runs it here without qemu.
    "windows": Platform("windows", "windows-x64", "windows-x64",
                        "build/windows-x64-coverage",
                        ["-DCOVERAGE=ON", "-DCMAKE_BUILD_TYPE=Debug"],
                        "x86_64-w64-mingw32-gcov-posix"),
}


def configure_and_build(copy, preset, build, options=()):
    status, out = run(["cmake", "--preset", preset, "-B", build, *options], copy, 900)
    if status == 0:
        status, out = run(["cmake", "--build", build], copy, 1800)
    if status != 0:
        raise RuntimeError(f"{build} does not build:\n{out[-3000:]}")


def copy_tree(project, copy):
    """The project's files, without its builds or .git, into `copy`; files
    already there and the same are left as they are, so that a copy's build
    stays up to date across runs."""
    for root, dirs, files in os.walk(project):
        rel = os.path.relpath(root, project)
        dirs[:] = [d for d in dirs if not (rel == "." and d in ("build", ".git"))]
        os.makedirs(os.path.join(copy, rel), exist_ok=True)
        for name in files:
            src, dst = os.path.join(root, name), os.path.join(copy, rel, name)
            if os.path.exists(dst) and not os.path.islink(src):
                with open(src, "rb") as a, open(dst, "rb") as b:
                    if a.read() == b.read():
                        continue
            # Dated now: a file that a run cut short left mutated is then
            # newer than what was built from the mutant.
            shutil.copy(src, dst, follow_symlinks=False)


def sources_digest(copy):
    """A digest of what the copy's builds and tests are made from: every
    file but its builds, the documents at its top and this tool's."""
    digest = hashlib.sha256()
    for root, dirs, names in os.walk(copy):
        rel = os.path.relpath(root, copy)
        dirs[:] = sorted(d for d in dirs if not (rel == "." and d == "build")
                         and not (rel == "tests" and d == "mutation"))
        for n in sorted(names):
            if rel == "." and n.endswith(".md"):
                continue
            digest.update(os.path.join(rel, n).encode())
            with open(os.path.join(root, n), "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


def coverage_map(copy, platform, files):
    """{(file, line): {program name: [cases]}}: which tests run each line
    of `files`, each case run alone in a coverage build; and {(program
    name, case): seconds}. Kept beside the copies for the next run of the
    same sources."""
    kept = os.path.join(os.path.dirname(copy), f"coverage-{platform.name}.json")
    digest = sources_digest(copy)
    try:
        with open(kept) as f:
            saved = json.load(f)
        if saved["digest"] == digest:
            return ({(f, l): p for f, l, p in saved["covered"]},
                    {(p, c): t for p, c, t in saved["seconds"]})
    except (OSError, ValueError, KeyError):
        pass
    covered, seconds = find_coverage(copy, platform, files)
    with open(kept, "w") as f:
        json.dump({"digest": digest,
                   "covered": [[f, l, p] for (f, l), p in covered.items()],
                   "seconds": [[p, c, t] for (p, c), t in seconds.items()]}, f)
    return covered, seconds


def find_coverage(copy, platform, files):
    build = platform.coverage_build
    configure_and_build(copy, platform.coverage_preset, build, platform.coverage_options)
    platform.start(copy, build)
    b = os.path.join(copy, build)
    covered, seconds = {}, {}
    try:
        for program in platform.programs(copy, build):
            program.list_cases(copy)
            for case in program.cases:
                for old in gcda_files(b):
                    os.remove(old)
                began = time.time()
                failed = program.run_cases(copy, [case], 300)
                seconds[(program.name, case)] = time.time() - began
                if failed:
                    raise RuntimeError(f"{platform.name} coverage build: {failed}")
                for path, line in lines_run(copy, platform, b, files):
                    covered.setdefault((path, line), {}).setdefault(
                        program.name, []).append(case)
    finally:
        platform.stop(copy, build)
    return covered, seconds


def gcda_files(build):
    found = []
    for root, dirs, names in os.walk(build):
        dirs[:] = [d for d in dirs if d != "wine-prefix"]
        found += [os.path.join(root, n) for n in names if n.endswith(".gcda")]
    return found


def lines_run(copy, platform, build, files):
    counts = gcda_files(build)
    if not counts:
        return []
    status, out = run([platform.gcov, "--json-format", "--stdout", *counts], build, 300)
    found = set()
    for doc in out.splitlines():
        if not doc.startswith("{"):
            continue
        for f in json.loads(doc)["files"]:
            path = os.path.relpath(os.path.realpath(os.path.join(build, f["file"])),
                                   os.path.realpath(copy))
            if path not in files:
                continue
            found.update((path, l["line_number"]) for l in f["lines"] if l["count"] > 0)
    return found


class Worker:
    """A copy of the project, its builds, and the mutants it runs."""

    def __init__(self, project, number, platforms):
        self.copy = os.path.join(project, WORK, f"copy-{number}")
        self.platforms = platforms
        self.programs = {}
        self.in_dialogue_tests = set()
        self.shared_build_mutated = False

    def ready(self, project):
        """The copy made and built, every test passed once, the tests'
        session started."""
        copy_tree(project, self.copy)
        for p in self.platforms:
            configure_and_build(self.copy, p.preset, p.build)
            p.start(self.copy, p.build)
            self.programs[p.name] = p.programs(self.copy, p.build)
            for program in self.programs[p.name]:
                program.list_cases(self.copy)
                failed = program.run_cases(self.copy, program.cases, 1200)
                if failed:
                    raise RuntimeError(f"{p.build}, unmutated: {failed}, saying:\n"
                                       f"{program.last_output[-4000:]}")
            # The production files that the dialogue tests compile
            # themselves, in their shared build, as its compiler found them.
            with open(os.path.join(self.copy, p.build, "CMakeCache.txt")) as f:
                host = re.search(r"^HOST_TESTS_DIR:\w+=(.*)$", f.read(), re.M).group(1)
            status, out = run(["ninja", "-C", host, "-t", "deps"], self.copy, 120)
            of_the_tests = False
            for line in out.splitlines():
                if not line.startswith(" "):
                    of_the_tests = "/dialogue_test.dir/" in line
                    continue
                path = os.path.relpath(os.path.realpath(os.path.join(host, line.strip())),
                                       os.path.realpath(self.copy))
                if of_the_tests and path.startswith(PRODUCTION_DIRS):
                    self.in_dialogue_tests.add(path)

    def finish(self):
        for p in self.platforms:
            p.stop(self.copy, p.build)

    def targets(self, m, program):
        """What a test program needs rebuilt to test mutant `m`."""
        if program != "dialogue_test":
            return [program]
        needed = ["lightest_woman", "random_diagonal"]
        if m["file"] in self.in_dialogue_tests:
            needed.append("host_dialogue_test")
        return needed

    def build(self, platform, targets):
        """None where it builds; else why not: a test program that fails
        as its tests are listed, at the end of its build, is killed."""
        if "all" in targets or "host_dialogue_test" in targets:
            self.shared_build_mutated = True
        status, out = run(["cmake", "--build", platform.build, "--target", *targets],
                          self.copy, 900)
        if status == 0:
            return None
        if "error:" not in out and "gtest_discover" in out:
            return ("killed", "a test program fails as its tests are listed")
        return ("stillborn", "does not build")

    def test(self, m, covered):
        """The verdict on mutant `m`: (verdict, what decided it): that of
        the first platform that builds it, unless it survives there and
        a test on another kills it."""
        path = os.path.join(self.copy, m["file"])
        with open(path, encoding="latin-1", newline="") as f:
            original = f.read()
        lines = original.split("\n")
        lines[m["line"] - 1] = m["new"]
        with open(path, "w", encoding="latin-1", newline="") as f:
            f.write("\n".join(lines))
        self.shared_build_mutated = False
        try:
            first = m["platforms"][0]
            verdict = self.verdict(PLATFORMS[first], m, *covered[first])
            for other in m["platforms"][1:]:
                if verdict[0] != "survived":
                    break
                found = self.verdict(PLATFORMS[other], m, *covered[other])
                if found[0] == "killed":
                    verdict = ("killed", f"{other}: {found[1]}")
            return verdict
        finally:
            with open(path, "w", encoding="latin-1", newline="") as f:
                f.write(original)
            end_strays(self.copy)
            # The shared build of the dialogue tests made again without the
            # mutant: its own programs are those that a test compares the
            # programs under test with.
            if self.shared_build_mutated:
                self.build(PLATFORMS[m["platforms"][0]], ["host_dialogue_test"])

    def run_likely_killers_first(self, program, cases, seconds):
        """Runs `cases` of `program`, those that have killed most mutants
        first, the slow ones last; None where all pass, else which failed.
        Each run has a deadline of 5 s and four times its cases' time in
        the coverage build (their time here is under twice that, the
        random surveys' 27 s to 15 s), yet a mutant that loops for ever
        ends in seconds, not minutes."""
        likely = program.likely_killers(cases)
        rest = [c for c in cases if c not in likely]
        slow = [c for c in rest if seconds.get((program.name, c), 0) >= SLOW_CASE]
        quick = [c for c in rest if c not in slow]
        for group in (likely, quick, slow):
            if not group:
                continue
            cap = 5 + 4 * sum(seconds.get((program.name, c), 1) for c in group)
            failed = program.run_cases(self.copy, group, cap)
            end_strays(self.copy)
            if failed:
                return failed
        return None

    def verdict(self, platform, m, covered, seconds):
        run_already = {}
        # First the tests that run the line: those of the program whose
        # cases take least time first (each program rebuilds in about a
        # second), and the dialogue tests last where they compile the line
        # themselves, their shared build rebuilt twice.
        of_line = covered.get((m["file"], m["line"]), {})
        programs = sorted(self.programs[platform.name], key=lambda p: (
            p.name == "dialogue_test" and m["file"] in self.in_dialogue_tests,
            sum(seconds.get((p.name, c), 1) for c in of_line.get(p.name, []))))
        for program in programs:
            cases = of_line.get(program.name, [])
            if not cases:
                continue
            failed = self.build(platform, self.targets(m, program.name))
            if failed:
                return failed
            failed = self.run_likely_killers_first(program, cases, seconds)
            if failed:
                return ("killed", failed)
            run_already[program.name] = set(cases)
        # Then every test of the build, the program whose cases take least
        # time first: a line that no test is seen to run (a constant, which
        # makes no code of its own) is most often a unit test's to find.
        failed = self.build(platform, ["all"])
        if failed:
            return failed
        for program in sorted(self.programs[platform.name], key=lambda p: sum(
                seconds.get((p.name, c), 1) for c in p.cases)):
            cases = [c for c in program.cases if c not in run_already.get(program.name, ())]
            failed = self.run_likely_killers_first(program, cases, seconds)
            if failed:
                return ("killed", f"{failed}, which does not run the line" if covered
                        else failed)
        # And the tests of the build that are no GoogleTest case (what
        # ships, memcheck where the build is not sanitized), as ctest runs
        # them.
        status, out = run(["ctest", "--test-dir", platform.build, "-L", "^build$",
                           "--timeout", "300", "--stop-on-failure"], self.copy, 1200)
        if status != 0:
            failed = re.findall(r"^\s*\d+ - (\S+)", out, re.M)
            return ("killed", f"ctest: {failed[0] if failed else 'status %s' % status}")
        return ("survived", "-")


# ---------------------------------------------------------------- main


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*", help="only the mutants of these files")
    ap.add_argument("--changed-since", metavar="REV",
                    help="only the mutants of lines changed since the commit REV")
    ap.add_argument("--only", metavar="FILE:LINE", action="append",
                    help="only the mutants of this line (repeatable)")
    ap.add_argument("--list", action="store_true", help="list the mutants, run none")
    ap.add_argument("--jobs", type=int, default=2, help="mutants at once (default 2)")
    args = ap.parse_args()

    began = time.time()
    files = production_files(PROJECT)
    mutants = [m for f in files for m in mutants_of_file(PROJECT, f)]
    harmless = read_harmless(PROJECT)
    # An entry names one mutant: where the same text stands on two lines of
    # a file, a reason for one would skip the other too, unseen. Every
    # mutant is asked, not only those that this run takes.
    named = {}
    for m in mutants:
        if key_of(m) in harmless:
            named.setdefault(key_of(m), []).append(m["line"])
    ambiguous = {k: lines for k, lines in named.items() if len(lines) > 1}
    for key, lines in sorted(ambiguous.items()):
        say(f"entry in {HARMLESS} names the mutants of lines "
            f"{', '.join(map(str, lines))}, not one: {key[0]}: {key[1]!r} "
            f"({key[2]}: {key[3]!r}); a comment on the line can tell them apart")
    if ambiguous:
        return 2
    whole = not args.changed_since and not args.only and not args.files
    if args.files:
        mutants = [m for m in mutants if m["file"] in args.files]
    if args.changed_since:
        changed = changed_lines(PROJECT, args.changed_since)
        mutants = [m for m in mutants if m["line"] in changed.get(m["file"], ())]
        say(f"# lines changed since {args.changed_since}: "
            + (", ".join(f"{f} ({len(l)})" for f, l in sorted(changed.items())) or "none"))
    if args.only:
        wanted = {tuple(o.rsplit(":", 1)) for o in args.only}
        mutants = [m for m in mutants if (m["file"], str(m["line"])) in wanted]
    if args.list:
        for m in mutants:
            listed = " (listed harmless)" if key_of(m) in harmless else ""
            say(f"{m['file']}:{m['line']} {'+'.join(m['platforms'])} {m['op']} {m['desc']}{listed}")
            say(f"      {m['new'].strip()}")
        say(f"# {len(mutants)} mutants")
        return 0

    listed = [m for m in mutants if key_of(m) in harmless]
    to_run = [m for m in mutants if key_of(m) not in harmless]
    if whole:
        # An entry that names no mutant is out of date: its line changed.
        stale = set(harmless) - {key_of(m) for m in mutants}
        for key in sorted(stale):
            say(f"stale entry in {HARMLESS}: {key[0]}: {key[1]!r} ({key[2]}: {key[3]!r})")
        if stale:
            return 2
    say(f"# {len(mutants)} mutants: {len(listed)} listed harmless, {len(to_run)} to run")
    if not to_run:
        return 0

    platforms = [PLATFORMS[p] for p in ("linux", "windows")
                 if any(p in m["platforms"] for m in to_run)]
    jobs = max(1, min(args.jobs, len(to_run)))
    workers = [Worker(PROJECT, n + 1, platforms) for n in range(jobs)]
    try:
        t = time.time()
        # All at once: a copy's tests, run once unmutated, leave a core idle.
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for done in [pool.submit(w.ready, PROJECT) for w in workers]:
                done.result()
        say(f"# {jobs} copies built, their tests listed ({time.time() - t:.0f} s)")
        # Which tests run each line takes minutes to find: for a few
        # mutants, every test of each takes less.
        t = time.time()
        covered = {p.name: ({}, {}) for p in platforms}
        if len(to_run) >= FEW_MUTANTS:
            # Each platform's in a build of its own, both at once: each runs
            # one test at a time, and would leave the other core idle.
            with concurrent.futures.ThreadPoolExecutor(len(platforms)) as pool:
                found = {p.name: pool.submit(coverage_map, workers[0].copy, p, set(files))
                         for p in platforms}
                covered = {name: f.result() for name, f in found.items()}
            say(f"# the lines each test runs, found ({time.time() - t:.0f} s)")

        counts = {"killed": 0, "stillborn": 0, "survived": 0}
        survivors = []
        lock = threading.Lock()
        queue = list(enumerate(to_run, 1))
        t_mutants = time.time()

        def work(worker):
            while True:
                with lock:
                    if not queue:
                        return
                    n, m = queue.pop(0)
                t1 = time.time()
                verdict, by = worker.test(m, covered)
                with lock:
                    counts[verdict] += 1
                    if verdict == "survived":
                        survivors.append(m)
                    say(f"[{n}/{len(to_run)}] {m['file']}:{m['line']} {m['op']} "
                        f"{m['desc']} => {verdict.upper()} [{by}] ({time.time() - t1:.1f} s)")

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for done in [pool.submit(work, w) for w in workers]:
                done.result()
    except RuntimeError as e:
        say(f"mutate.py: {e}")
        return 2
    finally:
        for w in workers:
            w.finish()

    ran = len(to_run)
    say(f"# {ran} mutants run in {time.time() - t_mutants:.0f} s, "
        f"{(time.time() - t_mutants) * jobs / ran:.1f} s each on one worker")
    for m in survivors:
        say(f"SURVIVED {m['file']}:{m['line']} {m['op']} {m['desc']}: answer it with a test, "
            f"or list it in {HARMLESS}:\n{entry_for(m)}\n")
    say(f"mutants: {len(mutants)}: {counts['killed']} killed, {counts['stillborn']} stillborn, "
        f"{len(listed)} listed harmless, {counts['survived']} survived "
        f"({time.time() - began:.0f} s in all)")
    return 1 if survivors else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # a tool or a file missing: the run could not be made
        traceback.print_exc()
        sys.exit(2)
