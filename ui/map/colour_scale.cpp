#include "colour_scale.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "product/product.h"

namespace varnolt::map {

namespace {

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

Rgba Mix(const Rgba& from, const Rgba& to, double t) {
    return {Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), Mix(from.a, to.a, t)};
}

// The neutral scale's colours: no product's table uses them, and no grey of the no-data hatch lies on it.
constexpr Rgba kNeutralLow{45, 52, 72, 255};
constexpr Rgba kNeutralMiddle{128, 136, 128, 255};
constexpr Rgba kNeutralHigh{240, 232, 204, 255};

}  // namespace

const ColourTable* ColourTableNamed(std::string_view name) {
    for (const ColourTable& table : ColourTables()) {
        if (table.name == name) {
            return &table;
        }
    }
    return nullptr;
}

ColourScale::ColourScale(std::vector<ColourStop> stops) : m_stops(std::move(stops)) {}

ColourScale ColourScale::ForProduct(const ProductInfo& product, double lowest, double highest) {
    const std::string_view name =
        product.irradiance ? product.Description().variantColourTable : product.Description().colourTable;
    if (const ColourTable* table = ColourTableNamed(name)) {
        return ColourScale(std::vector<ColourStop>(table->stops.begin(), table->stops.end()));
    }
    return Neutral(lowest, highest);
}

ColourScale ColourScale::Neutral(double lowest, double highest) {
    if (!(lowest < highest)) {
        // One value, or none: a scale one unit wide from it.
        lowest = std::isfinite(lowest) ? lowest : 0.0;
        highest = lowest + 1.0;
    }
    return ColourScale(
        {{lowest, kNeutralLow}, {(lowest + highest) / 2.0, kNeutralMiddle}, {highest, kNeutralHigh}});
}

Rgba ColourScale::At(double value) const {
    if (m_stops.empty()) {
        return kNeutralMiddle;
    }
    if (!(value > m_stops.front().value)) {
        return m_stops.front().colour;
    }
    for (std::size_t i = 1; i < m_stops.size(); ++i) {
        const ColourStop& low = m_stops[i - 1];
        const ColourStop& high = m_stops[i];
        if (value <= high.value) {
            return Mix(low.colour, high.colour, (value - low.value) / (high.value - low.value));
        }
    }
    return m_stops.back().colour;
}

Rgba ColourScale::AtBarFraction(double fraction) const {
    return At(ValueAtBarFraction(fraction));
}

double ColourScale::ValueAtBarFraction(double fraction) const {
    if (m_stops.empty()) {
        return 0.0;
    }
    const std::size_t segments = m_stops.size() - 1;
    if (segments == 0 || !(fraction > 0.0)) {
        return m_stops.front().value;
    }
    if (fraction >= 1.0) {
        return m_stops.back().value;
    }
    const double place = fraction * static_cast<double>(segments);
    const auto segment = static_cast<std::size_t>(place);
    const double t = place - static_cast<double>(segment);
    return m_stops[segment].value + (m_stops[segment + 1].value - m_stops[segment].value) * t;
}

std::string ScaleNumberText(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

}  // namespace varnolt::map
