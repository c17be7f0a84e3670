"""The stub varnolt/_varnolt.pyi against the built extension, as type checkers and editors read it: the
same names, each function and constructor with the same parameters (names, order, keyword-only ones,
defaults) and types, each class with the same properties of the same types, the same hashable classes,
constants of the same types, and every annotation one that resolves. pybind11 writes each signature as the
first line of its docstring; mypy.stubtest cannot see these, so the stub is compared with them here."""
import ast
import os
import typing

import numpy as np
import numpy.typing as npt
import pytest

from varnolt import _varnolt

STUB = os.path.join(os.path.dirname(_varnolt.__file__), "_varnolt.pyi")


def stub_tree():
    with open(STUB, encoding="utf-8") as stub:
        return ast.parse(stub.read())


def runtime_signature(function):
    """The signature pybind11 wrote at the head of the docstring, as a parsed def (a property's getter's
    has no name)."""
    line = function.__doc__.splitlines()[0]
    return ast.parse(f"def {'getter' if line.startswith('(') else ''}{line}: ...").body[0]


def stub_names(tree):
    """The stub's top-level functions, classes and annotated constants by name."""
    return {node.target.id if isinstance(node, ast.AnnAssign) else node.name: node
            for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef, ast.AnnAssign))}


def text(annotation):
    return "" if annotation is None else ast.unparse(annotation).replace("varnolt._varnolt.", "")


def agrees(runtime, stub):
    """Whether the stub's type says what pybind11's does: the same, or a precise form of a bare one
    (dict, tuple, numpy.ndarray), or what pybind11's converter also takes (bytes for str, any sequence for
    a list, anything array-like for an array it converts)."""
    runtime = runtime.replace("numpy.ndarray", "npt.NDArray").replace("numpy.", "np.")
    if runtime == stub:
        return True
    if runtime.startswith("List[") and stub == "Sequence[" + runtime[5:]:
        return True
    bare = {"dict": ("Dict[",), "tuple": ("Tuple[",), "npt.NDArray": ("npt.NDArray[", "Union[npt.NDArray[")}
    return (stub.startswith(bare.get(runtime, ("\0",)))
            or (runtime == "str" and stub == "Union[str, bytes]")
            or (runtime.startswith("npt.NDArray[") and stub == "npt.ArrayLike"))


def parameters(function):
    """(name, keyword-only, default, annotation) of each parameter but self."""
    arguments = function.args
    positional = arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + list(arguments.defaults)
    found = [(a.arg, False, d, a.annotation) for a, d in zip(positional, defaults)]
    found += [(a.arg, True, d, a.annotation) for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
    return [p for p in found if p[0] != "self"]


def assert_same_signature(runtime, stub, where):
    got, stated = parameters(runtime), parameters(stub)
    assert [p[:2] for p in stated] == [p[:2] for p in got], where
    for (name, _, default, annotation), (_, _, stub_default, stub_annotation) in zip(got, stated):
        assert (default is None) == (stub_default is None), f"{where}: the default of {name}"
        if default is not None:
            assert ast.literal_eval(default) == ast.literal_eval(stub_default), f"{where}: the default of {name}"
        assert agrees(text(annotation), text(stub_annotation)), \
            f"{where}: {name} is {text(annotation)} in the extension, {text(stub_annotation)} in the stub"
    assert agrees(text(runtime.returns), text(stub.returns)), \
        f"{where} returns {text(runtime.returns)} in the extension, {text(stub.returns)} in the stub"


def public_names():
    return {name for name in dir(_varnolt) if not name.startswith("_")} | {"__version__"}


def test_the_stub_names_what_the_extension_holds():
    assert set(stub_names(stub_tree())) == public_names()


@pytest.mark.parametrize("name", sorted(n for n in public_names() if callable(getattr(_varnolt, n))
                                        and not isinstance(getattr(_varnolt, n), type)))
def test_a_function_has_the_stubs_signature(name):
    assert_same_signature(runtime_signature(getattr(_varnolt, name)), stub_names(stub_tree())[name], name)


@pytest.mark.parametrize("name", sorted(n for n in public_names() if isinstance(getattr(_varnolt, n), type)))
def test_a_class_has_the_stubs_constructor_properties_and_hash(name):
    cls, stub = getattr(_varnolt, name), stub_names(stub_tree())[name]
    if issubclass(cls, BaseException):
        assert [ast.unparse(base) for base in stub.bases] == [cls.__bases__[0].__name__]
        assert ast.get_docstring(stub)
        return
    members = {node.name if isinstance(node, ast.FunctionDef) else node.target.id: node for node in stub.body
               if isinstance(node, (ast.FunctionDef, ast.AnnAssign))}
    assert_same_signature(runtime_signature(cls.__init__), members["__init__"], f"{name}.__init__")
    properties = {n: v for n, v in vars(cls).items() if isinstance(v, property)}
    stated = {n: f for n, f in members.items()
              if isinstance(f, ast.FunctionDef) and any(ast.unparse(d) == "property" for d in f.decorator_list)}
    assert list(stated) == list(properties), name
    for member, value in properties.items():
        assert agrees(text(runtime_signature(value.fget).returns), text(stated[member].returns)), \
            f"{name}.{member}"
    # A value that can change has no hash: the stub says so with __hash__: None.
    hashable = cls.__hash__ is not None
    assert isinstance(members["__hash__"], ast.FunctionDef if hashable else ast.AnnAssign), name
    assert "__eq__" in members


def test_the_stubs_constants_have_the_extensions_types():
    for name, node in stub_names(stub_tree()).items():
        if isinstance(node, ast.AnnAssign):
            stated = ast.unparse(node.annotation)
            assert stated.startswith("Final[")
            assert stated[6:-1].split("[")[0].lower() == type(getattr(_varnolt, name)).__name__, name


def test_every_annotation_of_the_stub_resolves():
    names = dict(vars(typing), np=np, npt=npt, **{n: getattr(_varnolt, n) for n in public_names()})
    for node in ast.walk(stub_tree()):
        annotations = []
        if isinstance(node, ast.FunctionDef):
            annotations = [a.annotation for a in node.args.args + node.args.kwonlyargs] + [node.returns]
        elif isinstance(node, ast.AnnAssign):
            annotations = [node.annotation]
        for annotation in annotations:
            if annotation is not None:
                eval(compile(ast.Expression(annotation), STUB, "eval"), names)


def test_the_package_says_it_is_typed():
    assert os.path.isfile(os.path.join(os.path.dirname(_varnolt.__file__), "py.typed"))
