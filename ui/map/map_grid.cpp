/*
 * Reads a file into a grid ready to draw, finds the cell at a place and words the texts shown with
 * the map. LoadMapGrid loads the bytes, has them parsed and returns either a shared constant grid
 * or a reason. The MapGrid constructor works out the scale and a colour for each decoder entry
 * once, so drawing needs just a table lookup per pixel. Readout finds its cell through CellAt, as
 * DrawMap does, so text and colour follow the same rule.
 */
#include "map_grid.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <utility>

#include "base/number_format.h"
#include "failure_text.h"
#include "files/file_naming.h"
#include "files/file_platform.h"
#include "files/input_loading.h"
#include "map_image.h"
#include "table/cell_filter.h"

namespace varnolt::map {

namespace {

// The index along one axis of the cell whose span holds `place`: spans of `step` from `firstCentre` - step/2;
// -1 outside the `count` cells.
int AxisIndex(double place, double firstCentre, double step, int count) {
    if (step == 0.0 || count <= 0) {
        return -1;
    }
    // Each span holds its starting edge but not its far one. With a first centre of -179.375 and a
    // step of 1.25 the spans start at -180, so -178 gives 1.6 and index 1.
    const double at = std::floor((place - (firstCentre - step / 2.0)) / step);
    // The range is tested on the double, before the cast, so a huge value or a NaN gives -1
    // instead of an undefined conversion.
    return at >= 0.0 && at < static_cast<double>(count) ? static_cast<int>(at) : -1;
}

std::string Capitalised(std::string text) {
    // Only ASCII letters change, whatever the locale; a first byte of a longer UTF-8 character is
    // left alone.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

std::string Fixed3(double value) {
    char text[kMaxFixed3Length];
    return std::string(text, FormatFixed3(value, '.', text));
}

}  // namespace

std::optional<GridCell> CellAt(const GridGeometry& geometry, double longitude, double latitude) {
    const int band = AxisIndex(latitude, geometry.south, geometry.latitudeStep, geometry.bands);
    if (band < 0) {
        return std::nullopt;
    }
    // The place as it is, or a turn east or west of it, for a grid laid out from another longitude.
    for (const double turn : {0.0, 360.0, -360.0}) {
        // In a grid whose columns run from 0 to 360 in steps of 1.25, longitude -10 misses as it
        // is, then matches as 350 in column 280. In one from -180 to 180, longitude 180 lies past
        // the last column and comes back as -180, in column 0.
        const int column =
            AxisIndex(longitude + turn, geometry.west, geometry.longitudeStep, geometry.columns);
        if (column >= 0) {
            return GridCell{column, band};
        }
    }
    return std::nullopt;
}

MapGrid::MapGrid(std::string path, GridContents contents)
    : m_path(std::move(path)), m_contents(std::move(contents)), m_pixels(CodeDecoder::kEntries, 0) {
    const CodeDecoder& decoder = m_contents.Decoder();
    // The entries the file holds: only their quantities set the range of a neutral scale.
    std::vector<bool> held(CodeDecoder::kEntries, false);
    for (const std::uint16_t cell : m_contents.cells) {
        // The remainder keeps the index inside the table whatever the cell holds.
        held[cell % CodeDecoder::kEntries] = true;
    }
    double lowest = 0.0;
    double highest = 0.0;
    for (std::size_t index = 0; index < CodeDecoder::kEntries; ++index) {
        const DecodedCode& code = decoder.Entry(static_cast<std::uint16_t>(index));
        if (!held[index] || !code.number || code.fill) {
            continue;
        }
        // The first quantity replaces the starting zeros instead of being compared with them;
        // otherwise quantities of 5 to 9 would give a range of 0 to 9. With no quantity at all,
        // both limits stay 0.
        lowest = m_anyQuantity ? std::min(lowest, code.value) : code.value;
        highest = m_anyQuantity ? std::max(highest, code.value) : code.value;
        m_anyQuantity = true;
    }
    m_scale = ColourScale::ForProduct(m_contents.product, lowest, highest);
    // A second pass is needed because no colour can be chosen before the whole range is known.
    // Entries absent from the file get colours too; fills and fields that are no code keep the 0
    // that DrawMap replaces with stripes.
    for (std::size_t index = 0; index < CodeDecoder::kEntries; ++index) {
        const DecodedCode& code = decoder.Entry(static_cast<std::uint16_t>(index));
        if (code.number && !code.fill) {
            m_pixels[index] = PixelOf(m_scale.At(code.value));
        }
    }
}

std::string MapGrid::Title() const {
    return std::string(PathName(m_path)) + ", " + std::to_string(Geometry().columns) + " x " +
           std::to_string(Geometry().bands) + " grid";
}

std::string MapGrid::ScaleCaption() const {
    const ProductInfo& product = m_contents.product;
    std::string caption;
    if (product.product == Product::Unknown) {
        caption = "Unknown product, codes as they stand";
    } else {
        caption = Capitalised(std::string(product.Name()));
        if (!product.units.empty()) {
            caption += " in " + std::string(product.units);
        }
    }
    const std::optional<GridDate>& date = m_contents.date.date;
    caption += date ? ", " + date->Text() : ", no date";
    return caption;
}

std::string MapGrid::Readout(double longitude, double latitude) const {
    const std::optional<GridCell> cell = CellAt(Geometry(), longitude, latitude);
    if (!cell) {
        return "Lon " + Fixed3(longitude) + "  Lat " + Fixed3(latitude) + "  outside the grid";
    }
    // Cells lie band after band: with 288 columns, column 3 of band 2 is at 2 * 288 + 3 = 579.
    const std::uint16_t index =
        m_contents.cells[static_cast<std::size_t>(cell->band) * static_cast<std::size_t>(Geometry().columns) +
                         static_cast<std::size_t>(cell->column)];
    const std::array<char, 3> field = CodeDecoder::FieldOfIndex(index);
    const DecodedCode& code = m_contents.Decoder().Entry(index);
    std::string text = "Lon " + Fixed3(ShownLongitude(Geometry().Longitude(cell->column), false)) + "  Lat " +
                       Fixed3(Geometry().Latitude(cell->band)) + "  Field \"" +
                       std::string(field.data(), field.size()) + "\"  Value ";
    if (!code.number) {
        return text + "none (no code)";
    }
    if (code.fill) {
        return text + "none (fill)";
    }
    text += code.Text();
    if (!m_contents.product.units.empty()) {
        text += " " + std::string(m_contents.product.units);
    }
    return text;
}

MapLoad LoadMapGrid(const std::string& path) {
    MapLoad load;
    try {
        StringInputBuffer buffer;
        // The bytes are only a view, so the buffer is declared before them and stays alive until
        // the grid has been built.
        const std::string_view bytes = LoadInput(path, buffer);
        load.grid = std::make_shared<const MapGrid>(path, ReadGridContents(bytes, path));
    } catch (const std::exception& error) {
        // Wording the reason allocates memory and can itself fail, above all when memory shortage
        // was the first failure; a short fixed text then takes its place.
        try {
            load.reason = ui::FailureCauseText(error, path, std::string(), false);
        } catch (const std::bad_alloc&) {
            load.reason = "There is not enough memory for the map.";
        }
    }
    return load;
}

}  // namespace varnolt::map
