// Writes a run of generated daily total ozone grids (288 x 180) for time series:
// `make_daily_grids DIR FIRST_YEAR DAYS` writes DIR/gaYYMMDD.ept for DAYS days from 1 January of FIRST_YEAR.
// Each cell holds 200 + (column + 3 band + day) mod 300 DU, and the southernmost band is fill (0).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "grid_generator.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_daily_grids DIR FIRST_YEAR DAYS\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int firstYear = std::atoi(argv[2]);
    const int days = std::atoi(argv[3]);
    for (int d = 0; d < days; ++d) {
        std::tm date{};
        date.tm_year = firstYear - 1900;
        date.tm_mon = 0;
        date.tm_mday = 1 + d;
        date.tm_hour = 12;
        std::mktime(&date);
        varnolt::examples::GridShape shape;
        char line[128];
        std::snprintf(line, sizeof line,
                      " Day: %d %s %2d, %d EP/TOMS    OZONE    GEN:00.001 Asc LECT: 11:03 AM ",
                      date.tm_yday + 1, kMonths[date.tm_mon], date.tm_mday, date.tm_year + 1900);
        shape.dateLine = line;
        shape.product = "OZONE";
        const std::string text = varnolt::examples::MakeGridText(shape, [d](int i, int j) {
            return j == 0 ? std::string("0") : std::to_string(200 + (i + 3 * j + d) % 300);
        });
        char name[32];
        std::snprintf(name, sizeof name, "/ga%02d%02d%02d.ept", (date.tm_year + 1900) % 100, date.tm_mon + 1,
                      date.tm_mday);
        if (!varnolt::examples::WriteGeneratedFile(dir + name, text)) {
            return 1;
        }
    }
    return 0;
}
