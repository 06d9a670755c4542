"""Checks of README.md and docs/*.md that need no tools, run by ctest.

    check_docs.py --links TOP          every relative link leads to a file, and
                                       its #anchor to a heading of that page
    check_docs.py --fuzz-targets TOP   docs/fuzzing.md's table names exactly the
                                       targets of tests/fuzz/targets.txt, each once

Each problem is one line, FILE:LINE: what; the status is 1 when there is any.
"""

import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```")


def pages(top):
    found = ["README.md"]
    found += sorted("docs/" + name for name in os.listdir(os.path.join(top, "docs"))
                    if name.endswith(".md"))
    return found


def prose_lines(path):
    """(number, line) of a Markdown file, outside code blocks."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, line.rstrip("\n")


def heading_anchor(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, blanks as '-'."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        match = re.match(r"^#+ (.*)$", line)
        if match:
            found.add(heading_anchor(match.group(1)))
    return found


def check_links(top):
    problems = []
    for page in pages(top):
        folder = os.path.dirname(os.path.join(top, page))
        for number, line in prose_lines(os.path.join(top, page)):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue  # a web address
                path, _, anchor = target.partition("#")
                destination = os.path.normpath(os.path.join(folder, path)) if path else \
                    os.path.join(top, page)
                if not os.path.exists(destination):
                    problems.append("%s:%d: the link %s leads to no file" % (page, number, target))
                    continue
                if anchor and destination.endswith(".md") and anchor not in anchors(destination):
                    problems.append("%s:%d: the link %s: %s has no heading #%s"
                                    % (page, number, target, os.path.relpath(destination, top),
                                       anchor))
    return problems


def listed_targets(top):
    targets = []
    with open(os.path.join(top, "tests/fuzz/targets.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words and not words[0].startswith("#"):
                targets.append(words[0])
    return targets


def check_fuzz_targets(top):
    page = "docs/fuzzing.md"
    named = []
    for _, line in prose_lines(os.path.join(top, page)):
        match = re.match(r"^\| `([a-z_]+_fuzz)`", line)
        if match:
            named.append(match.group(1))
    listed = listed_targets(top)
    if sorted(named) == sorted(listed):
        return []
    return ["%s: its table names %s; tests/fuzz/targets.txt lists %s (one row per target)"
            % (page, " ".join(named) or "nothing", " ".join(listed))]


def main(arguments):
    checks = {"--links": check_links, "--fuzz-targets": check_fuzz_targets}
    if len(arguments) != 2 or arguments[0] not in checks:
        sys.stderr.write("usage: check_docs.py --links|--fuzz-targets TOP\n")
        return 2
    problems = checks[arguments[0]](os.path.abspath(arguments[1]))
    for problem in problems:
        sys.stderr.write(problem + "\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
