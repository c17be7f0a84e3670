// What the parts of varnolt._varnolt share: the module's failures and warning, a file's bytes read once,
// work done without the interpreter's lock, NumPy arrays over C++ memory, and the methods that make a
// bound class behave as a Python value.
//
// A file is given by its name and, for one that is no file of the file system (a file object, bytes, a
// URL read by fsspec), its bytes: the name is then only shown in messages.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/conversion_error.h"

namespace varnolt::python {

namespace py = pybind11;

// The code a raw grid gives a cell whose field is no code ("***", blanks): no 3-character code reaches it.
constexpr std::int16_t kNoCode = -999;

// The product as a Python user names it, at the end of the hint that zeros may be fill.
constexpr std::string_view kNamingOzone = "product=\"ozone\"";

// The module's choices as a Python user makes them, for the causes that name one.
constexpr FrontEndTerms kPythonTerms{"the option grid=\"toms\"", "the option grid=\"header\"",
                                     "the option product=", "date option", "the option date="};

// A failure caused by the file: varnolt.FileError, a ValueError, in Python.
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, const std::string& cause)
        : std::runtime_error("'" + path + "': " + cause) {}
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

// Registers FileError and varnolt.FillValueWarning with the module.
void AddFailures(py::module_& m);

// Warns, with the interpreter's lock held, that the zeros of the file at `path` may be fill (nothing when
// `hint` is empty). A warning filter that turns warnings into errors raises here.
void WarnOfZeros(const std::string& path, const std::string& hint, int stackLevel);

// The bytes a caller gave for a file, or none for a file of the file system. A view of a Python bytes
// object, which the call's arguments keep alive and which cannot change, so that it can be read without
// the interpreter's lock.
using GivenBytes = std::optional<std::string_view>;
GivenBytes ViewOf(const std::optional<py::bytes>& given);

// The whole file: the bytes given (refused past the most a grid file is read at), or the file read from
// the file system into `storage`.
std::string_view WholeFile(const std::string& path, GivenBytes given, std::string& storage);

// A file that is gone since it was opened raises FileNotFoundError, as at opening.
void RequireFile(const std::string& path);

// Runs `work` without the interpreter's lock, turning what the conversion throws into a FileError.
template <typename Work>
auto Unlocked(const std::string& path, Work&& work) {
    py::gil_scoped_release unlocked;
    try {
        return work();
    } catch (const ConversionError& error) {
        throw FileError(path, error.Worded(kPythonTerms));
    }
}

// A NumPy array that takes over a vector's memory.
template <typename T>
py::array_t<T> ArrayOf(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule release(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(std::move(shape), owned->data(), release);
}

// The fields of a bound class that make its value: its properties, in the order they were defined, which
// is the order its constructor takes them in, by the same names.
using FieldNames = std::vector<std::string>;
FieldNames PropertiesOf(py::handle cls);

// Whether two objects of one class hold the same fields (NumPy arrays compared by their values).
bool SameFields(py::handle a, py::handle b, const FieldNames& fields);
// The object as the call that makes it: "Window(first_column=0, ...)".
std::string CallText(py::handle object, const FieldNames& fields);
// What pickles and copies the object: its class called with the fields, in order or (`byKeyword`, for a
// constructor that takes keywords only, at some cost) as keywords.
py::tuple ReducedByFields(py::handle object, const FieldNames& fields, bool byKeyword);
// A hash of the fields.
py::ssize_t HashOfFields(py::handle object, const FieldNames& fields);

// How a value class behaves beyond equality.
struct ValueTraits {
    bool hashable = true;    // a hash of the fields (else none, as for a mutable value)
    bool callRepr = true;    // a repr that reads as the call that makes the object
    bool byKeyword = false;  // the constructor takes the fields as keywords only
};

// Makes the objects of a bound class, once its properties are defined, values of them: equality field by
// field, pickling and copying through the constructor, and what `traits` say.
template <typename T>
void AddValueMethods(py::class_<T>& cls, ValueTraits traits) {
    const FieldNames fields = PropertiesOf(cls);
    if (traits.hashable) {
        cls.def("__hash__", [fields](py::handle self) { return HashOfFields(self, fields); });
    }
    cls.def(
        "__eq__",
        [fields](py::handle self, py::handle other) -> py::object {
            if (!py::isinstance<T>(other)) {
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            }
            return py::bool_(SameFields(self, other, fields));
        },
        py::is_operator());
    cls.def("__reduce__",
            [fields, traits](py::handle self) { return ReducedByFields(self, fields, traits.byKeyword); });
    if (traits.callRepr) {
        cls.def("__repr__", [fields](py::handle self) { return CallText(self, fields); });
    }
}

}  // namespace varnolt::python
