"""The command lines of the scripts in tools/ (tools/command_line.h is the
same for the C++ programs): --help and -h print the usage and the script's
own description on standard output and exit 0; an unknown option, a
missing or extra argument or a bad value is one line on standard error,
naming the script and the problem, and status 2; nothing is written before
the command line has been read.

A script imports it from its own folder (the first entry of sys.path when
python3 runs the script), without leaving a bytecode cache in the source
tree:

    sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
    import command_line  # noqa: E402

The table generators (gen_*.py) take --write, which rewrites their files in
tables/, or --check, which compares a fresh generation with them and writes
nothing; one of the two is required.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Parser(argparse.ArgumentParser):
    """argparse with the house rules: the script's docstring as the help
    text, one-line errors with status 2, no abbreviated long options."""

    def __init__(self, doc):
        super().__init__(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter, allow_abbrev=False)

    def error(self, message):
        self.exit(2, f"{self.prog}: {message} (see {self.prog} --help)\n")

    def parse_args(self, args=None, namespace=None):
        # An unknown option is named first, before argparse would report a
        # missing argument instead; --help goes before either.
        args = sys.argv[1:] if args is None else list(args)
        options = args[:args.index("--")] if "--" in args else args
        if "-h" not in options and "--help" not in options:
            for arg in options:
                if (arg.startswith("-") and arg != "-" and not self._negative_number_matcher.match(arg) and
                        arg.split("=", 1)[0] not in self._option_string_actions):
                    self.error(f"unknown option {arg}")
        return super().parse_args(args, namespace)


def _whole(text, least):
    try:
        value = int(text, 10)
    except ValueError:
        value = None
    if value is None or value < least:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number of at least {least}")
    return value


def count(text):
    """A whole number of 0 or more (a limit where 0 means none)."""
    return _whole(text, 0)


def positive(text):
    """A whole number of 1 or more."""
    return _whole(text, 1)


class _GeneratorParser(Parser):
    def parse_args(self, args=None, namespace=None):
        parsed = super().parse_args(args, namespace)
        if not parsed.write and not parsed.check:
            self.error("nothing to do: --write rewrites tables/, --check compares with it")
        return parsed


def generator(doc):
    """The parser of a table generator: exactly one of --write and --check."""
    parser = _GeneratorParser(doc)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--write", action="store_true", help="rewrite the generated files in tables/")
    mode.add_argument("--check", action="store_true",
                      help="generate in memory and fail when tables/ differs; writes nothing")
    return parser


def write_or_check(args, files):
    """Writes or checks the generated files, {path: text} (UTF-8). With
    --check, exits 1 naming every file that differs from its text; with
    --write, rewrites those files (the others keep their time stamps)."""
    stale = {}
    for path, text in files.items():
        try:
            with open(path, encoding="utf-8", newline="") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        stale[path] = text
    if args.check:
        if stale:
            prog = os.path.basename(sys.argv[0])
            names = ", ".join(os.path.relpath(path, ROOT) for path in stale)
            sys.exit(f"{prog}: {names} differs from a fresh generation ({prog} --write rewrites it)")
        return
    for path, text in stale.items():
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
