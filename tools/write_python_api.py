#!/usr/bin/env python3
"""Writes the reference of the Python module varnolt (docs/python-api.md) from its docstrings.

    PYTHONPATH=build/python tools/write_python_api.py [--check] [PAGE]

PAGE defaults to docs/python-api.md beside this script. With --check nothing is written: the exit status
is 1, with a diff, when PAGE differs from what would be written (the test python_api_page runs this).
The public functions' numpydoc docstrings must document exactly the parameters of their signatures; the
extension's classes are shown with the signatures of their stub (varnolt/_varnolt.pyi, which the test
python_stub keeps true to the extension) and the docstrings of the extension.
"""
import ast
import difflib
import inspect
import os
import re
import sys
import textwrap

import varnolt
from varnolt import _typing, _varnolt
from varnolt.xarray_backend import TomsGridBackendEntrypoint

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH = 110
SECTIONS = ("Parameters", "Returns", "Raises", "Warns", "Notes")


class DocstringError(Exception):
    pass


def wrapped(text, indent=""):
    """Paragraphs of text (blank lines between them) wrapped, continued lines indented by `indent`."""
    paragraphs = [" ".join(p.split()) for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]
    return "\n\n".join(textwrap.fill(p, WIDTH, subsequent_indent=indent, break_long_words=False,
                                     break_on_hyphens=False) for p in paragraphs)


def numpydoc(docstring, where):
    """The summary and the sections of a numpydoc docstring: {section: [(head, text), ...]}."""
    lines = inspect.cleandoc(docstring).splitlines()
    at = {i: lines[i].strip() for i in range(len(lines) - 1)
          if lines[i].strip() in SECTIONS and set(lines[i + 1].strip()) == {"-"}}
    starts = sorted(at)
    summary = "\n".join(lines[:starts[0]] if starts else lines)
    sections = {}
    for n, start in enumerate(starts):
        body = lines[start + 2:starts[n + 1] if n + 1 < len(starts) else len(lines)]
        entries = []
        for line in body:
            if line and not line.startswith(" "):
                entries.append([line.strip(), ""])
            elif entries:
                entries[-1][1] += line.strip() + "\n"
            elif line.strip():
                raise DocstringError(f"{where}: {at[start]} starts with an indented line")
        sections[at[start]] = [(head, body) for head, body in entries]
    return summary, sections


def annotation_text(parameter):
    return parameter.annotation if isinstance(parameter.annotation, str) else inspect.formatannotation(
        parameter.annotation)


def signature_text(name, function, skip_self=False):
    """name(parameter: type = default, ...) -> type, one parameter a line when long."""
    signature = inspect.signature(function)
    parts, keyword_only = [], False
    for parameter in signature.parameters.values():
        if skip_self and parameter.name == "self":
            continue
        if parameter.kind == parameter.KEYWORD_ONLY and not keyword_only:
            parts.append("*")
            keyword_only = True
        text = {parameter.VAR_POSITIONAL: "*", parameter.VAR_KEYWORD: "**"}.get(parameter.kind, "") + parameter.name
        if parameter.annotation is not parameter.empty:
            text += ": " + annotation_text(parameter)
        if parameter.default is not parameter.empty:
            text += (" = " if parameter.annotation is not parameter.empty else "=") + repr(parameter.default)
        parts.append(text)
    returns = signature.return_annotation
    tail = "" if returns is signature.empty else " -> " + (returns if isinstance(returns, str) else
                                                           inspect.formatannotation(returns))
    line = f"{name}({', '.join(parts)}){tail}"
    if len(line) <= WIDTH:
        return line
    return f"{name}(\n" + "".join(f"    {part},\n" for part in parts) + f"){tail}"


def documented_names(head):
    """The parameters an entry of Parameters documents: "west, east : float" documents two."""
    return [n.strip() for n in head.split(" : ")[0].split(",")]


def function_section(title, shown_name, function, skip_self=False):
    where = title
    summary, sections = numpydoc(function.__doc__, where)
    parameters = [("**" if p.kind == p.VAR_KEYWORD else "") + p.name
                  for p in inspect.signature(function).parameters.values() if p.name != "self"]
    documented = [n for head, _ in sections.get("Parameters", []) for n in documented_names(head)]
    if documented != parameters:
        raise DocstringError(f"{where}: the docstring documents {documented}, the signature has {parameters}")
    out = [f"### {title}", "", "```python", signature_text(shown_name, function, skip_self), "```", "",
           wrapped(summary)]
    for section in SECTIONS:
        if section not in sections:
            continue
        out += ["", f"**{section}**", ""]
        for head, body in sections[section]:
            if " : " in head:
                names, kind = head.split(" : ", 1)
                item = f"- `{names}` ({kind.strip()})"
            else:
                item = f"- `{head}`"
            out.append(wrapped(item + (": " + body if body.strip() else ""), "  "))
    return out


def stub_classes():
    with open(os.path.join(os.path.dirname(_varnolt.__file__), "_varnolt.pyi"), encoding="utf-8") as stub:
        tree = ast.parse(stub.read())
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def class_section(cls, stub):
    members = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    init = members["__init__"]
    arguments = [a for a in init.args.args if a.arg != "self"]
    defaults = dict(zip([a.arg for a in arguments][len(arguments) - len(init.args.defaults):],
                        init.args.defaults))
    defaults.update({a.arg: d for a, d in zip(init.args.kwonlyargs, init.args.kw_defaults)})

    def shown(argument):
        text = f"{argument.arg}: {ast.unparse(argument.annotation)}"
        return text + (f" = {ast.unparse(defaults[argument.arg])}" if argument.arg in defaults else "")

    parts = [shown(a) for a in arguments] + (["*"] if init.args.kwonlyargs else []) + \
        [shown(a) for a in init.args.kwonlyargs]
    line = f"varnolt.{cls.__name__}({', '.join(parts)})"
    if len(line) > WIDTH:
        line = f"varnolt.{cls.__name__}(\n" + "".join(f"    {p},\n" for p in parts) + ")"
    constructor = cls.__init__.__doc__.split("\n", 1)[1] if "\n" in cls.__init__.__doc__ else ""
    out = [f"### varnolt.{cls.__name__}", "", "```python", line, "```", "", wrapped(cls.__doc__)]
    if constructor.strip():
        out += ["", wrapped(constructor)]
    out += ["", "| property | type | what it is |", "|---|---|---|"]
    for name, value in vars(cls).items():
        if isinstance(value, property):
            kind = ast.unparse(members[name].returns)
            out.append(f"| `{name}` | `{kind}` | {' '.join(value.__doc__.split())} |")
    return out


def type_aliases():
    """The aliases of varnolt._typing with the comment above each."""
    with open(_typing.__file__, encoding="utf-8") as source:
        lines = source.read().splitlines()
    out = []
    for at, line in enumerate(lines):
        match = re.match(r"^(\w+) = (.+)$", line)
        if match:
            comment = []
            for before in reversed(lines[:at]):
                if not before.startswith("# "):
                    break
                comment.insert(0, before[2:])
            out.append(wrapped(f"- `{match.group(1)} = {match.group(2)}`: " + " ".join(comment), "  "))
    return out


def page():
    stubs = stub_classes()
    out = ["# Python: API reference", "",
           "([Back to the Python page](python.md))", "",
           wrapped("Made by `tools/write_python_api.py` from the docstrings of the package `varnolt` and the "
                   "stub of its extension; the test `python_api_page` fails when this page differs from what "
                   "the script writes. The package is typed (`py.typed`): mypy and editors read these "
                   "annotations."),
           "", "## Functions", ""]
    for name in ("read_table", "open_series"):
        out += function_section(f"varnolt.{name}", f"varnolt.{name}", getattr(varnolt, name)) + [""]
    out += ["## The xarray backend", "",
            wrapped(TomsGridBackendEntrypoint.__doc__), ""]
    out += function_section('xr.open_dataset(..., engine="tomsgrid")', "xr.open_dataset",
                            TomsGridBackendEntrypoint.open_dataset, skip_self=True) + [""]
    out += ["## Classes", "",
            wrapped("Made by the xarray backend and carried by the arrays of its Datasets (to dask workers "
                    "too); a user meets them there, or makes them to read cells with the extension's "
                    "`read_cells`."), ""]
    for name in ("Window", "OpenedFile", "Description"):
        out += class_section(getattr(varnolt, name), stubs[name]) + [""]
    out += ["## Exceptions, warnings and constants", ""]
    for name in ("FileError", "FillValueWarning"):
        cls = getattr(varnolt, name)
        out.append(wrapped(f"- `varnolt.{name}` (a {cls.__bases__[0].__name__}): {cls.__doc__}", "  "))
    out.append(wrapped(f"- `varnolt.NO_CODE` = {varnolt.NO_CODE}: the code of a field that is no code "
                       "(`***`, blanks) in the raw codes (`decode=False`).", "  "))
    out.append(wrapped("- `varnolt.__version__`: the project's version, as the package's metadata gives it.",
                       "  "))
    out += ["", "## Types of the parameters", "", "In `varnolt._typing`, for annotations:", ""]
    out += type_aliases()
    return "\n".join(out).rstrip() + "\n"


def main(arguments):
    check = "--check" in arguments
    rest = [a for a in arguments if a != "--check"]
    path = rest[0] if rest else os.path.join(ROOT, "docs", "python-api.md")
    try:
        text = page()
    except DocstringError as error:
        print(f"write_python_api.py: {error}", file=sys.stderr)
        return 1
    if not check:
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return 0
    with open(path, encoding="utf-8") as existing:
        present = existing.read()
    if present == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(present.splitlines(True), text.splitlines(True), path, "written"))
    print(f"{path} differs from what tools/write_python_api.py writes: run it to write the page anew",
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
