/*
 * Turns failures and doubts about input files into Python exceptions and warnings, and lets bound
 * classes act as values by reading their properties as Python attributes. AddFailures has to run
 * before WarnOfZeros, which uses the warning class stored by it. ViewOf needs the interpreter's
 * lock, but the view it makes can go to WholeFile without it. The value helpers take one list of
 * names from PropertiesOf, and its order fixes the constructor arguments, the repr and the hash.
 */
#include "module_support.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>

#include "files/input_loading.h"

namespace varnolt::python {

namespace {

// varnolt.FillValueWarning, a UserWarning of the module's own (made when the module is loaded).
py::handle fillValueWarning;

}  // namespace

void AddFailures(py::module_& m) {
    // Messages quote the text of a bad line, which need not be UTF-8: bytes that are not are shown as \xNN.
    static py::exception<FileError> fileError(m, "FileError", PyExc_ValueError);
    fileError.attr("__doc__") =
        "A grid file that cannot be read as one: its message names the file and, where one is at fault, the "
        "line.";
    // An exception of another type leaves this function again, and pybind11 passes it to the next
    // translator.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) {
                std::rethrow_exception(raised);
            }
        } catch (const FileError& error) {
            const std::string_view what = error.what();
            PyObject* message =
                PyUnicode_DecodeUTF8(what.data(), static_cast<Py_ssize_t>(what.size()), "backslashreplace");
            PyErr_SetObject(fileError.ptr(), message);
            // PyErr_SetObject takes its own reference, so the one from decoding is given up here.
            Py_XDECREF(message);
        }
    });
    // A py::handle counts no references, so the one returned here is never released and the class
    // outlives the module's attribute.
    fillValueWarning = PyErr_NewExceptionWithDoc(
        "varnolt.FillValueWarning",
        "Many cells of a file whose product nobody named hold exactly 0, which may be a fill value.",
        PyExc_UserWarning, nullptr);
    if (!fillValueWarning) {
        throw py::error_already_set();
    }
    m.attr("FillValueWarning") = fillValueWarning;
}

void WarnOfZeros(const std::string& path, const std::string& hint, int stackLevel) {
    if (hint.empty()) {
        return;
    }
    const std::string message = "'" + path + "': " + hint;
    if (PyErr_WarnEx(fillValueWarning.ptr(), message.c_str(), stackLevel) < 0) {
        throw py::error_already_set();
    }
}

GivenBytes ViewOf(const std::optional<py::bytes>& given) {
    if (!given) {
        return std::nullopt;
    }
    char* data = nullptr;
    Py_ssize_t size = 0;
    // Asking for the size lets the bytes contain zeros, which Python would refuse if the size
    // pointer were null.
    if (PyBytes_AsStringAndSize(given->ptr(), &data, &size) < 0) {
        throw py::error_already_set();
    }
    return std::string_view(data, static_cast<std::size_t>(size));
}

std::string_view WholeFile(const std::string& path, GivenBytes given, std::string& storage) {
    if (given) {
        // Exactly kMaxInputBytes is still accepted. The cause leaves out the path because Unlocked
        // adds it when it makes the FileError.
        if (given->size() > kMaxInputBytes) {
            throw ConversionError("it is " + InputTooLargeText());
        }
        return *given;
    }
    // The view returned points into `storage`, which must stay alive and unchanged while the view
    // is used.
    storage = ReadWholeFile(path);
    return storage;
}

void RequireFile(const std::string& path) {
    std::error_code error;
    // Only a definite absence raises; if the check itself fails, as in a directory that may not be
    // searched, the function returns quietly.
    if (!std::filesystem::exists(path, error) && !error) {
        // The Python call builds its exception from errno, which exists() need not have set.
        errno = ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
        throw py::error_already_set();
    }
}

FieldNames PropertiesOf(py::handle cls) {
    FieldNames fields;
    const py::object property = py::module_::import("builtins").attr("property");
    // The class's own __dict__ keeps definition order and leaves out inherited properties.
    for (const py::handle item : cls.attr("__dict__").attr("items")()) {
        const auto pair = py::reinterpret_borrow<py::tuple>(item);
        if (py::isinstance(pair[1], property)) {
            fields.push_back(pair[0].cast<std::string>());
        }
    }
    return fields;
}

bool SameFields(py::handle a, py::handle b, const FieldNames& fields) {
    for (const std::string& field : fields) {
        const py::object x = a.attr(field.c_str());
        const py::object y = b.attr(field.c_str());
        // Comparing arrays with == gives an array rather than one truth value; array_equal also
        // covers differing shapes, and counts NaN as unequal to NaN.
        const bool same = py::isinstance<py::array>(x) || py::isinstance<py::array>(y)
                              ? py::module_::import("numpy").attr("array_equal")(x, y).cast<bool>()
                              : x.equal(y);
        if (!same) {
            return false;
        }
    }
    return true;
}

std::string CallText(py::handle object, const FieldNames& fields) {
    std::string text = py::str(object.get_type().attr("__name__")).cast<std::string>() + "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += (i == 0 ? "" : ", ") + fields[i] + "=" +
                py::repr(object.attr(fields[i].c_str())).cast<std::string>();
    }
    return text + ")";
}

py::tuple ReducedByFields(py::handle object, const FieldNames& fields, bool byKeyword) {
    if (!byKeyword) {
        py::tuple values(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            values[i] = object.attr(fields[i].c_str());
        }
        return py::make_tuple(object.get_type(), values);
    }
    py::dict values;
    for (const std::string& field : fields) {
        values[field.c_str()] = object.attr(field.c_str());
    }
    const py::object partial = py::module_::import("functools").attr("partial");
    // A __reduce__ pair has room for positional arguments only, so the partial carries the
    // keywords and is called with none.
    return py::make_tuple(partial(object.get_type(), **values), py::tuple());
}

py::ssize_t HashOfFields(py::handle object, const FieldNames& fields) {
    py::tuple values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values[i] = object.attr(fields[i].c_str());
    }
    // A field that cannot be hashed, such as an array or a dict, raises TypeError here.
    return py::hash(values);
}

}  // namespace varnolt::python
