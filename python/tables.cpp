#include "tables.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "grid/grid_reading.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "series/time_series.h"
#include "table/point_columns.h"

namespace varnolt::python {

namespace {

// Columns of point tables, kept for the next table once Python has let go of them: a table costs no new
// memory of the system (and no page faults) whether its result is kept or dropped. A few of each are
// kept, and none larger than a grid of the finest layout needs.
template <typename T>
class ColumnPool {
  public:
    std::vector<T> Take() {
        if (kept_.empty()) {
            return {};
        }
        std::vector<T> column = std::move(kept_.back());
        kept_.pop_back();
        return column;
    }
    // Holds the interpreter's lock: the capsules that give columns back run under it.
    void Give(std::vector<T>&& column) {
        if (kept_.size() < kKept && column.capacity() * sizeof(T) <= kLargest) {
            column.clear();
            kept_.push_back(std::move(column));
        }
    }

  private:
    static constexpr std::size_t kKept = 4;
    static constexpr std::size_t kLargest = std::size_t{1440} * 720 * 8;
    std::vector<std::vector<T>> kept_;
};

ColumnPool<std::int64_t>& IdPool() {
    static auto* pool = new ColumnPool<std::int64_t>();  // left to the end of the process
    return *pool;
}
ColumnPool<double>& NumberPool() {
    static auto* pool = new ColumnPool<double>();
    return *pool;
}

// Room in a column for `rows` rows. A column from the pool has it already, its memory faulted in; new
// memory is asked for in huge pages where the system gives them on request, and faulted in at once: the
// columns of a table of a fine grid are tens of megabytes, and faulting them in 4 KiB at a time, as the
// walk first writes each page, costs more than the walk (on a virtual machine, several times more).
template <typename T>
void MakeRoom(std::vector<T>& column, std::size_t rows) {
    if (column.capacity() >= rows) {
        return;
    }
    column.reserve(rows);
#if defined(__linux__)
    const auto start = reinterpret_cast<std::uintptr_t>(column.data());
    const auto stop = reinterpret_cast<std::uintptr_t>(column.data() + column.capacity());
    const auto within = [&](std::uintptr_t page, std::uintptr_t& begin, std::uintptr_t& end) {
        begin = (start + page - 1) & ~(page - 1);
        end = stop & ~(page - 1);
        return end > begin;
    };
    // Hints: a system that takes neither leaves the memory to be faulted in as it is written.
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
#if defined(MADV_HUGEPAGE)
    if (within(std::uintptr_t{2} << 20, begin, end)) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
#if defined(MADV_POPULATE_WRITE)
    if (within(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), begin, end)) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#endif
#endif
}

// A NumPy array over a column, which its pool takes back when the array is freed.
template <typename T>
py::array_t<T> PooledArray(std::vector<T>&& values) {
    auto* owned = new std::vector<T>(std::move(values));
    const auto rows = static_cast<py::ssize_t>(owned->size());
    py::capsule release(owned, [](void* p) {
        auto* column = static_cast<std::vector<T>*>(p);
        if constexpr (std::is_same_v<T, std::int64_t>) {
            IdPool().Give(std::move(*column));
        } else {
            NumberPool().Give(std::move(*column));
        }
        delete column;
    });
    return py::array_t<T>({rows}, owned->data(), release);
}

}  // namespace

py::tuple ReadTable(const std::string& path, const std::optional<py::bytes>& contents,
                    const ReadOptions& options) {
    const GivenBytes given = ViewOf(contents);
    std::string hint;
    PointColumns columns;
    columns.id = IdPool().Take();
    columns.lon = NumberPool().Take();
    columns.lat = NumberPool().Take();
    columns.value = NumberPool().Take();
    ProductInfo fileProduct;
    std::string dateText;
    std::string geometry;
    Unlocked(path, [&] {
        std::string storage;
        const std::string_view bytes = WholeFile(path, given, storage);
        const GridChoice choice = ChooseGrid(bytes, options.settings.grid);
        // A row per cell of the grid at most, and never more than the file's fields of 3 characters could
        // fill, as the conversion reserves them.
        const auto rows = std::min(static_cast<std::size_t>(std::max(0LL, GeometryOf(choice).CellCount())),
                                   bytes.size() / 3);
        MakeRoom(columns.id, rows);
        MakeRoom(columns.lon, rows);
        MakeRoom(columns.lat, rows);
        MakeRoom(columns.value, rows);
        const TableReport report = ConvertGridColumns(bytes, options.settings, path, columns);
        fileProduct = report.product;
        geometry = DescribeGeometry(report.geometry);
        const std::vector<std::string_view> lines = LeadingLines(bytes, 1);
        const DateReading reading = RecogniseDate(lines.empty() ? std::string_view() : lines[0], path);
        if (reading.date) {
            dateText = reading.date->Text();
        }
        // Quantities of a product nobody named: 0 is one, though many zeros may be a fill.
        hint = report.ZeroFillHint(kNamingOzone);
        return 0;
    });
    WarnOfZeros(path, hint, 2);
    py::dict table;
    table["ID"] = PooledArray(std::move(columns.id));
    table["Lon"] = PooledArray(std::move(columns.lon));
    table["Lat"] = PooledArray(std::move(columns.lat));
    table["Value"] = PooledArray(std::move(columns.value));
    py::dict about;
    about["product"] = std::string(fileProduct.Key());
    about["units"] = options.decode ? std::string(fileProduct.udunits) : std::string("code");
    about["date"] = dateText.empty() ? py::object(py::none()) : py::object(py::str(dateText));
    about["grid"] = geometry;
    about["source_file"] = path;
    if (!hint.empty()) {
        about["comment"] = "'" + path + "': " + hint;
    }
    return py::make_tuple(table, about);
}

void BindTables(py::module_& m) {
    m.def("read_table", &ReadTable, py::arg("path"), py::arg("contents"), py::arg("options"),
          "The point table of a grid file (named by its path, and given by its bytes unless contents is "
          "None) as a dict of columns ID, Lon, Lat, Value, and a dict of what it is of.");
}

}  // namespace varnolt::python
