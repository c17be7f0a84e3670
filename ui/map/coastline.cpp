#include "coastline.h"

#include <vector>

namespace varnolt::map {

std::span<const GeoLine> Coastlines() {
    static const std::vector<GeoLine> lines = [] {
        std::vector<GeoLine> decoded;
        const std::span<const std::int16_t> numbers = CoastlineNumbers();
        std::size_t at = 0;
        while (at < numbers.size()) {
            const auto points = static_cast<std::size_t>(numbers[at++]);
            GeoLine line;
            line.reserve(points);
            int x = 0;
            int y = 0;
            for (std::size_t i = 0; i < points && at + 1 < numbers.size(); ++i, at += 2) {
                x += numbers[at];
                y += numbers[at + 1];
                line.push_back({x / 100.0, y / 100.0});
            }
            decoded.push_back(std::move(line));
        }
        return decoded;
    }();
    return lines;
}

}  // namespace varnolt::map
