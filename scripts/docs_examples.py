"""The examples of README.md and docs/*.md, run with the tools as built.

An example is a ```text block whose first line is a command, "$ " and a
command line that runs a vantelix- tool (by name, as a user with the
tools on PATH types it; a pipe from printf is fine). Every line of the block
that starts with "$ " is a command, and the lines after it, up to the next
command or the end of the block, are what it prints (standard output and
standard error, as a terminal shows them). A picture an example draws with
`--svg docs/NAME.svg` is part of its output.

A block that must not run (it needs the Windows build, say) is marked on the
line just above its opening fence:

    <!-- example not run: the reason -->

The commands run with sh, from a scratch folder that holds a copy of docs/
and links to the repository's other folders, so that relative paths hold,
files an example writes (forms.bin) are thrown away, and the data file is
the demonstration Vantelix.bin beside the tools.

    docs_examples.py --write TOP BIN   rewrites every output, redraws the pictures
    docs_examples.py --check TOP BIN   names every example whose output differs,
                                       exits 1 if any does
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = "```text"
SKIP_MARK = re.compile(r"^<!-- example not run: .+ -->$")
# A command that runs a tool: the tool's name at its start or after a pipe.
TOOL_COMMAND = re.compile(r"(^|\|\s*)(\S*/)?vantelix-[a-z]+(\s|$)")
TOOL_BY_PATH = re.compile(r"(^|\|\s*)\S*/vantelix-[a-z]+(\s|$)")
PICTURE = re.compile(r"--svg[ =](docs/[^ /]+\.svg)(\s|$)")
COMMAND_TIMEOUT = 120  # seconds


class Example:
    def __init__(self, path, line, commands):
        self.path = path  # relative to the top
        self.line = line  # of its first command, 1-based
        self.commands = commands  # [(command, shown output)]
        self.printed = []  # what each command prints now


def document_files(top):
    files = ["README.md"]
    docs = os.path.join(top, "docs")
    files += sorted("docs/" + name for name in os.listdir(docs) if name.endswith(".md"))
    return files


def split_commands(lines):
    """[(command, output)] of a block's lines, or None when the block is no example."""
    if not lines or not lines[0].startswith("$ "):
        return None
    commands = []
    for text in lines:
        if text.startswith("$ "):
            commands.append([text[2:], ""])
        else:
            commands[-1][1] += text + "\n"
    if not any(TOOL_COMMAND.search(command) for command, _ in commands):
        return None
    return [(command, output) for command, output in commands]


def read_examples(top, relative, skipped):
    """The examples of one file, and the text around them to write it again."""
    with open(os.path.join(top, relative), encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = []
    at = 0
    while at < len(lines):
        if lines[at] != FENCE:
            at += 1
            continue
        end = at + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        commands = split_commands(lines[at + 1 : end])
        if commands is not None:
            if at > 0 and SKIP_MARK.match(lines[at - 1]):
                skipped.append("%s:%d: %s" % (relative, at + 2, lines[at - 1]))
            else:
                example = Example(relative, at + 2, commands)
                example.span = (at + 1, end)
                examples.append(example)
        at = end + 1
    return lines, examples


def check_command(example, command):
    """Why a command cannot run here, or None."""
    if TOOL_BY_PATH.search(command):
        return "call the tool by name, as a user with the built tools on PATH does"
    for word in command.split():
        if word.startswith("/") or word.startswith("../") or "/../" in word:
            return "it names a path outside the repository (%s)" % word
    return None


def make_scratch(top):
    scratch = tempfile.mkdtemp(prefix="vantelix-examples-")
    shutil.copytree(os.path.join(top, "docs"), os.path.join(scratch, "docs"))
    for name in sorted(os.listdir(top)):
        path = os.path.join(top, name)
        if name in ("docs", ".git") or name.startswith("build") or not os.path.isdir(path):
            continue
        os.symlink(path, os.path.join(scratch, name))
    return scratch


def run_command(command, scratch, bin_dir):
    env = {
        "PATH": bin_dir + ":/usr/bin:/bin",
        "LC_ALL": "C.UTF-8",
        "HOME": scratch,
    }
    # A sanitizer build's settings reach its tools.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    result = subprocess.run(["sh", "-c", command], cwd=scratch, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
    text = result.stdout.decode("utf-8", errors="replace")
    if text and not text.endswith("\n"):
        text += "\n"
    return text


def pictures(example):
    found = []
    for command, _ in example.commands:
        found += [match.group(1) for match in PICTURE.finditer(command)]
    return found


def short_diff(shown, printed):
    diff = list(difflib.unified_diff(shown.splitlines(), printed.splitlines(),
                                     "the docs show", "the programs print now", lineterm="", n=1))
    if len(diff) > 40:
        diff = diff[:40] + ["... (%d more lines)" % (len(diff) - 40)]
    return "\n".join("    " + line for line in diff)


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in ("--write", "--check"):
        sys.stderr.write("usage: docs_examples.py --write|--check TOP BIN\n")
        return 2
    write = arguments[0] == "--write"
    top = os.path.abspath(arguments[1])
    bin_dir = os.path.abspath(arguments[2])
    if not os.path.isfile(os.path.join(bin_dir, "vantelix-find")):
        sys.stderr.write("docs_examples.py: no vantelix-find in %s: build the native tree first\n"
                         % bin_dir)
        return 2

    skipped = []
    documents = []
    for relative in document_files(top):
        lines, examples = read_examples(top, relative, skipped)
        documents.append((relative, lines, examples))

    problems = []
    drawn = {}
    scratch = make_scratch(top)
    try:
        for relative, lines, examples in documents:
            for example in examples:
                for command, shown in example.commands:
                    why = check_command(example, command)
                    if why:
                        problems.append("%s:%d: `%s` is not run: %s"
                                        % (relative, example.line, command, why))
                        example.printed.append(shown)
                        continue
                    printed = run_command(command, scratch, bin_dir)
                    example.printed.append(printed)
                    if printed != shown and not write:
                        problems.append("%s:%d: `%s` prints something else now:\n%s"
                                        % (relative, example.line, command,
                                           short_diff(shown, printed)))
                for picture in pictures(example):
                    drawn[picture] = example
                    fresh = os.path.join(scratch, picture)
                    kept = os.path.join(top, picture)
                    with open(fresh, "rb") as f:
                        fresh_bytes = f.read()
                    kept_bytes = b""
                    if os.path.exists(kept):
                        with open(kept, "rb") as f:
                            kept_bytes = f.read()
                    if fresh_bytes == kept_bytes:
                        continue
                    if write:
                        with open(kept, "wb") as f:
                            f.write(fresh_bytes)
                        print("redrew %s" % picture)
                    else:
                        problems.append("%s:%d: %s is not what `%s` draws now"
                                        % (relative, example.line, picture,
                                           example.commands[-1][0]))
    finally:
        shutil.rmtree(scratch)

    # A picture in docs/ that no example draws would go stale unseen.
    for name in sorted(os.listdir(os.path.join(top, "docs"))):
        if name.endswith(".svg") and "docs/" + name not in drawn:
            problems.append("docs/%s is drawn by no example (`--svg docs/%s`): nothing keeps it"
                            " up to date" % (name, name))

    count = 0
    for relative, lines, examples in documents:
        count += len(examples)
        if not write:
            continue
        # From the last example up, so that the earlier spans still hold.
        changed = False
        for example in reversed(examples):
            start, end = example.span
            block = []
            for (command, _), printed in zip(example.commands, example.printed):
                block.append("$ " + command)
                block += printed.split("\n")[:-1]
            if lines[start:end] != block:
                lines[start:end] = block
                changed = True
        if changed:
            with open(os.path.join(top, relative), "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            print("rewrote the examples of %s" % relative)

    for line in skipped:
        print("not run: " + line)
    for problem in problems:
        sys.stderr.write(problem + "\n")
    if problems:
        if not write:
            sys.stderr.write("The docs and the tools disagree in %d place%s: scripts/update-docs.sh"
                             " rewrites the examples and redraws the pictures\n"
                             % (len(problems), "" if len(problems) == 1 else "s"))
        return 1
    print("%d examples in %d files: the docs show what the tools print" % (count, len(documents)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
