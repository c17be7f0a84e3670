// varnolt-convert --cube run as a process on generated days with known values, the cube read back with
// the NetCDF library: dimensions, coordinates, time and its order, fill, attributes, storage; refusals;
// interruption.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "grid_generator.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;
using examples::GridShape;

// The code of cell (i, j) on `day`: 100 + 10 j + i + day; the fill (0) at (2, 3) on day 2, a field that
// is no code at (5, 1) on day 3.
std::string Field(int i, int j, int day) {
    // Zero is a number the file can carry, yet the cube is expected to hold the fill there, so
    // this cell checks that the value 0 is taken as missing.
    if (day == 2 && i == 2 && j == 3) {
        return "0";
    }
    // Three asterisks cannot be read as a number. The tests expect such a field to become the fill
    // too, and the rest of the day to be kept.
    if (day == 3 && i == 5 && j == 1) {
        return "***";
    }
    // Within a day the 8 x 6 cells all differ, since i stays below 10: cell (4, 2) on day 1 is 100
    // + 20 + 4 + 1 = 125. A swapped axis or a shifted column therefore shows as a wrong value.
    return std::to_string(100 + 10 * j + i + day);
}

// `day` sets only the cell values. The date the tool reads comes from the first line in `shape`,
// so a caller that wants the two to agree must set both.
void WriteDay(const fs::path& path, int day, const GridShape& shape) {
    WriteBytes(path, examples::MakeGridText(shape, [day](int i, int j) { return Field(i, j, day); }));
}

// The usual day file: the 8 x 6 ozone grid whose first line gives `day` in January 2005, with cell
// values of the same day.
void WriteDay(const fs::path& path, int day) {
    WriteDay(path, day, examples::SmallOzoneShape(day));
}

// The cube file, read through the NetCDF library.
class Cube {
  public:
    // A constructor cannot stop the test, so a failed open is only recorded here. Callers check
    // Open() with ASSERT_TRUE before they read anything.
    explicit Cube(const fs::path& path) {
        const int status = nc_open(path.c_str(), NC_NOWRITE, &ncid_);
        if (status != NC_NOERR) {
            ADD_FAILURE() << "cannot open " << path << ": " << nc_strerror(status);
            // The destructor and Open() take a negative id as no open file, so it is set back
            // whatever the failed call left in it.
            ncid_ = -1;
        }
    }
    ~Cube() {
        if (ncid_ >= 0) {
            nc_close(ncid_);
        }
    }
    // The object owns the library's file id. A copy would close the same id a second time, so
    // copying is ruled out.
    Cube(const Cube&) = delete;
    Cube& operator=(const Cube&) = delete;

    bool Open() const { return ncid_ >= 0; }
    int Id() const { return ncid_; }

    // An unknown name records a failure and gives 0: the id stays -1, the length query fails as
    // well, and `length` keeps its first value.
    std::size_t Dimension(const char* name) const {
        int dim = -1;
        std::size_t length = 0;
        EXPECT_EQ(nc_inq_dimid(ncid_, name, &dim), NC_NOERR) << name;
        EXPECT_EQ(nc_inq_dimlen(ncid_, dim, &length), NC_NOERR) << name;
        return length;
    }
    // A missing variable is recorded as a failure under its name and -1 is returned. The test runs
    // on, so the read that follows may add failures of its own.
    int Variable(const char* name) const {
        int var = -1;
        EXPECT_EQ(nc_inq_varid(ncid_, name, &var), NC_NOERR) << name;
        return var;
    }
    // Gives the names in storage order, the slowest varying first. For the ozone that is time,
    // lat, lon, the order on which the index sums in the tests rest.
    std::vector<std::string> DimensionsOf(const char* name) const {
        const int var = Variable(name);
        int count = 0;
        // The library fills in as many ids as the variable has dimensions without being told the
        // room, so the array has the library's own upper limit.
        int dims[NC_MAX_VAR_DIMS];
        EXPECT_EQ(nc_inq_var(ncid_, var, nullptr, nullptr, &count, dims, nullptr), NC_NOERR);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // NC_MAX_NAME does not count the terminating zero, hence the extra byte.
            char dimName[NC_MAX_NAME + 1] = {};
            nc_inq_dimname(ncid_, dims[i], dimName);
            names.emplace_back(dimName);
        }
        return names;
    }
    // Reads the whole variable, converted to double by the library. The library is not told the
    // size of the buffer, so `count` must cover all the variable's values: 2 per cell for bounds,
    // such as 12 for 6 latitudes.
    std::vector<double> Doubles(const char* name, std::size_t count) const {
        std::vector<double> values(count);
        EXPECT_EQ(nc_get_var_double(ncid_, Variable(name), values.data()), NC_NOERR) << name;
        return values;
    }
    // As Doubles, but in float: the ozone values are compared exactly, and the whole numbers used
    // here, like the fill -999, have exact float forms.
    std::vector<float> Floats(const char* name, std::size_t count) const {
        std::vector<float> values(count);
        EXPECT_EQ(nc_get_var_float(ncid_, Variable(name), values.data()), NC_NOERR) << name;
        return values;
    }
    // Reads one string of a variable along a single dimension, here the text that belongs to time
    // step `index`.
    std::string StepText(const char* name, std::size_t index) const {
        char* value = nullptr;
        const std::size_t at[1] = {index};
        EXPECT_EQ(nc_get_var1_string(ncid_, Variable(name), at, &value), NC_NOERR) << name;
        // The library allocates the string and the caller has to give it back, so the text is
        // copied before nc_free_string releases it.
        std::string text = value == nullptr ? "" : value;
        nc_free_string(1, &value);
        return text;
    }
    // The names of the file's global attributes, in the order they were written.
    std::vector<std::string> GlobalNames() const {
        // The attributes are asked for by number, 0 to count - 1, which keeps the file's order. A
        // test can thus compare the order as well as the set of names.
        int count = 0;
        EXPECT_EQ(nc_inq_natts(ncid_, &count), NC_NOERR);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[NC_MAX_NAME + 1] = {};
            EXPECT_EQ(nc_inq_attname(ncid_, NC_GLOBAL, i, name), NC_NOERR);
            names.emplace_back(name);
        }
        return names;
    }
    // A null `variable` means the file's global attributes. An attribute that is absent gives
    // "(none)" without a failure, so a test can expect one not to be there, as for the
    // cell_methods of daily grids.
    std::string Text(const char* variable, const char* attribute) const {
        const int var = variable == nullptr ? NC_GLOBAL : Variable(variable);
        std::size_t length = 0;
        if (nc_inq_attlen(ncid_, var, attribute, &length) != NC_NOERR) {
            return "(none)";
        }
        // The length the library reports is the stored one, with no terminating zero added, so the
        // string is made exactly that long and filled in place.
        std::string text(length, '\0');
        EXPECT_EQ(nc_get_att_text(ncid_, var, attribute, text.data()), NC_NOERR);
        return text;
    }

  private:
    int ncid_ = -1;
};

std::vector<double> Centres(double first, double step, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(first + i * step);
    }
    return values;
}

TEST(Cube, DaysInOrderWithFillAsMissingAndCfAttributes) {
    TempDir dir;
    // Given out of order; 4 January is a gap, not a time step.
    for (const int day : {5, 1, 3, 2}) {
        WriteDay(dir / ("day" + std::to_string(day) + ".ept"), day);
    }
    // The order on the command line differs from the dates. The time axis must come out sorted,
    // while the history attribute, checked further down, keeps the order as given.
    const ToolRun run =
        RunTool({"--cube", "jan.nc", "day5.ept", "day1.ept", "day3.ept", "day2.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote 'jan.nc': 4 time steps of 6 x 8 cells"), std::string::npos) << run.err;
    // The whole folder is compared, so a temporary file left beside the cube would fail here too.
    EXPECT_EQ(Listing(dir.Path()),
              (std::vector<std::string>{"day1.ept", "day2.ept", "day3.ept", "day5.ept", "jan.nc"}));

    Cube cube(dir / "jan.nc");
    ASSERT_TRUE(cube.Open());
    // These three sizes are asserted, not merely expected: the reads below use buffers sized for 4
    // steps of 6 x 8 cells, and a cube of another size must stop the test first.
    ASSERT_EQ(cube.Dimension("time"), 4u);
    ASSERT_EQ(cube.Dimension("lat"), 6u);
    ASSERT_EQ(cube.Dimension("lon"), 8u);
    EXPECT_EQ(cube.DimensionsOf("total_ozone"), (std::vector<std::string>{"time", "lat", "lon"}));

    // 2005-01-01 is day 12784 since 1970-01-01; a day stands from its 00:00 to the next day's.
    EXPECT_EQ(cube.Doubles("time", 4), (std::vector<double>{12784, 12785, 12786, 12788}));
    // The bounds are pairs, start and end of each step. The third pair ends at 12787 and the
    // fourth starts at 12788, so the missing 4 January stays visible as a gap.
    EXPECT_EQ(cube.Doubles("time_bnds", 8),
              (std::vector<double>{12784, 12785, 12785, 12786, 12786, 12787, 12788, 12789}));
    EXPECT_EQ(cube.Doubles("lat", 6), Centres(-75, 30, 6));
    EXPECT_EQ(cube.Doubles("lon", 8), Centres(-157.5, 45, 8));
    // Two edges per latitude, cell after cell: entries 0 and 1 are the south and north edge of the
    // first cell, -75 - 15 = -90 and -75 + 15 = -60. The last entry is 75 + 15 = 90.
    const std::vector<double> latBounds = cube.Doubles("lat_bnds", 12);
    EXPECT_EQ(latBounds.front(), -90.0);
    EXPECT_EQ(latBounds[1], -60.0);
    EXPECT_EQ(latBounds.back(), 90.0);
    const std::vector<double> lonBounds = cube.Doubles("lon_bnds", 16);
    // Half a cell is 22.5 degrees, so the outer edges are -157.5 - 22.5 = -180 and 157.5 + 22.5 =
    // 180.
    EXPECT_EQ(lonBounds.front(), -180.0);
    EXPECT_EQ(lonBounds.back(), 180.0);

    const std::vector<float> values = cube.Floats("total_ozone", 4 * 6 * 8);
    // The day behind each time step. Step 3 is day 5, so the expected values must come from this
    // table and not from t + 1.
    const int days[] = {1, 2, 3, 5};
    for (int t = 0; t < 4; ++t) {
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 8; ++i) {
                // Longitude runs fastest, then latitude, then time. The zero field of day 2 at (2,
                // 3) is thus found at (1 * 6 + 3) * 8 + 2 = 74.
                const float value = values[static_cast<std::size_t>((t * 6 + j) * 8 + i)];
                const bool missing = (days[t] == 2 && i == 2 && j == 3) || (days[t] == 3 && i == 5 && j == 1);
                const float expected = missing ? -999.0f : static_cast<float>(100 + 10 * j + i + days[t]);
                // ASSERT stops at the first wrong cell, since a shifted axis would otherwise
                // report nearly all of the 192 values.
                ASSERT_EQ(value, expected) << "day " << days[t] << ", cell " << i << ", " << j;
            }
        }
    }

    EXPECT_EQ(cube.Text("time", "units"), "days since 1970-01-01");
    EXPECT_EQ(cube.Text("time", "calendar"), "standard");
    EXPECT_EQ(cube.Text("time", "bounds"), "time_bnds");
    EXPECT_EQ(cube.Text("lat", "units"), "degrees_north");
    EXPECT_EQ(cube.Text("lat", "bounds"), "lat_bnds");
    EXPECT_EQ(cube.Text("lon", "units"), "degrees_east");
    EXPECT_EQ(cube.Text("lon", "standard_name"), "longitude");
    EXPECT_EQ(cube.Text("total_ozone", "units"), "DU");
    EXPECT_EQ(cube.Text("total_ozone", "long_name"), "total column ozone");
    EXPECT_EQ(cube.Text("total_ozone", "standard_name"), "atmosphere_mole_content_of_ozone");
    // Text() reads character attributes only; the fill value is a number and is fetched by its own
    // call. Starting from 0 keeps a failed read from passing the comparison with -999.
    float fill = 0.0f;
    EXPECT_EQ(nc_get_att_float(cube.Id(), cube.Variable("total_ozone"), "_FillValue", &fill), NC_NOERR);
    EXPECT_EQ(fill, -999.0f);
    EXPECT_EQ(cube.Text(nullptr, "Conventions"), "CF-1.8");
    // The first file here is the first in time, day 1, although day 5 came first on the command
    // line. Its first line is quoted without the leading blank.
    EXPECT_EQ(
        cube.Text(nullptr, "source"),
        "4 grid files, the first with the first line \"Day: 1 Jan  1, 2005 EP/TOMS    OZONE    GEN:05.100\"; "
        "the variables input_file and input_first_line give each time step's file and its first line");
    // Each step names its file and that file's first line.
    for (std::size_t t = 0; t < 4; ++t) {
        const int day = days[t];
        EXPECT_EQ(cube.StepText("input_file", t), "day" + std::to_string(day) + ".ept");
        char line[64];
        // %2d pads the day of the month, giving "Day: 1 Jan  1, 2005" with two blanks before the
        // 1. The line has 50 characters with a one-digit day, so it fits the 64 bytes.
        std::snprintf(line, sizeof line, "Day: %d Jan %2d, 2005 EP/TOMS    OZONE    GEN:05.100", day, day);
        EXPECT_EQ(cube.StepText("input_first_line", t), line);
    }
    EXPECT_EQ(cube.DimensionsOf("input_file"), (std::vector<std::string>{"time"}));
    // WGS 84 through CF's grid mapping; daily grids carry no cell method.
    EXPECT_EQ(cube.Text("total_ozone", "grid_mapping"), "crs");
    EXPECT_EQ(cube.Text("crs", "grid_mapping_name"), "latitude_longitude");
    EXPECT_NE(cube.Text("crs", "crs_wkt").find("AUTHORITY[\"EPSG\",\"4326\"]]"), std::string::npos);
    // The same well-known text is stored under both names, because some readers look for crs_wkt
    // and others, such as GDAL, for spatial_ref.
    EXPECT_EQ(cube.Text("crs", "spatial_ref"), cube.Text("crs", "crs_wkt"));
    double axis = 0.0;
    EXPECT_EQ(nc_get_att_double(cube.Id(), cube.Variable("crs"), "semi_major_axis", &axis), NC_NOERR);
    EXPECT_EQ(axis, 6378137.0);
    EXPECT_EQ(cube.Text("total_ozone", "cell_methods"), "(none)");
    EXPECT_EQ(cube.Text(nullptr, "title"), "Total ozone, 4 daily grids from 2005-01-01 to 2005-01-05");
    // What stands before the Z is left unchecked, and only the start of the command is compared,
    // with the inputs in the order they were typed.
    EXPECT_NE(cube.Text(nullptr, "history").find("Z: varnolt-convert --cube jan.nc day5.ept day1.ept"),
              std::string::npos)
        << cube.Text(nullptr, "history");
    // The grid mapping's value is written (it means nothing, but every reader sees the same one), and the
    // global attributes are those the Python module's Dataset of the same files has, then the history.
    int crs = -1;
    EXPECT_EQ(nc_get_var_int(cube.Id(), cube.Variable("crs"), &crs), NC_NOERR);
    EXPECT_EQ(crs, 0);
    // Compared as a vector, so an attribute that is added, dropped or moved fails the test, and
    // history must stay last.
    EXPECT_EQ(cube.GlobalNames(),
              (std::vector<std::string>{"Conventions", "title", "source", "product", "product_source",
                                        "date_source", "grid", "read_by", "grid_reason", "header_lines",
                                        "history"}));
    EXPECT_EQ(cube.Text(nullptr, "product"), "ozone");
    EXPECT_EQ(cube.Text(nullptr, "product_source"), "first line");
    EXPECT_EQ(cube.Text(nullptr, "date_source"), "first line");
    EXPECT_EQ(cube.Text(nullptr, "grid"), "8 x 6 cells of 45 x 30 degrees from 157.5 W, 75 S");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    // Unlike source and input_first_line, header_lines keeps the blanks at both ends of the line.
    EXPECT_EQ(cube.Text(nullptr, "header_lines")
                  .rfind(" Day: 1 Jan  1, 2005 EP/TOMS    OZONE    GEN:05.100 \n Longitudes:  8 bins", 0),
              0u)
        << cube.Text(nullptr, "header_lines");

    // One chunk per time step, deflated with shuffle.
    int storage = -1;
    std::size_t chunks[3] = {};
    EXPECT_EQ(nc_inq_var_chunking(cube.Id(), cube.Variable("total_ozone"), &storage, chunks), NC_NOERR);
    EXPECT_EQ(storage, NC_CHUNKED);
    // A chunk of 1 x 6 x 8 holds exactly one day, so reading one time step inflates one chunk, and
    // a step can be written without touching its neighbours.
    EXPECT_EQ(chunks[0], 1u);
    EXPECT_EQ(chunks[1], 6u);
    EXPECT_EQ(chunks[2], 8u);
    // The deflate level is fetched because the call returns it, but no value is required of it;
    // only shuffle and deflate must be on.
    int shuffle = 0, deflate = 0, level = 0;
    EXPECT_EQ(nc_inq_var_deflate(cube.Id(), cube.Variable("total_ozone"), &shuffle, &deflate, &level),
              NC_NOERR);
    EXPECT_EQ(shuffle, 1);
    EXPECT_EQ(deflate, 1);
    int format = 0;
    EXPECT_EQ(nc_inq_format(cube.Id(), &format), NC_NOERR);
    // The full NetCDF-4 model is required, not the classic one: input_file and input_first_line
    // are string variables, which the classic model does not have.
    EXPECT_EQ(format, NC_FORMAT_NETCDF4);
}

TEST(Cube, BoxKeepsTheCellsInside) {
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    WriteDay(dir / "day2.ept", 2);
    // The cells are chosen by their centres. Longitudes 0 to 90 take the centres 22.5 and 67.5;
    // latitudes -20 to 50 take -15, 15 and 45, although the outer two cells reach beyond the box.
    const ToolRun run = RunTool({"--west", "0", "--east", "90", "--south", "-20", "--north", "50", "--cube",
                                 "box.nc", "day1.ept", "day2.ept"},
                                dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "box.nc");
    ASSERT_TRUE(cube.Open());
    // The expected columns are 4 and 5 of the grid, since -157.5 + 4 * 45 = 22.5.
    EXPECT_EQ(cube.Doubles("lon", 2), (std::vector<double>{22.5, 67.5}));
    EXPECT_EQ(cube.Doubles("lat", 3), (std::vector<double>{-15, 15, 45}));
    const std::vector<float> values = cube.Floats("total_ozone", 2 * 3 * 2);
    // Day 2, band 3 (latitude 15), column 4 (longitude 22.5).
    EXPECT_EQ(values[6 + 1 * 2 + 0], 100.0f + 30 + 4 + 2);
    EXPECT_EQ(values[0], 100.0f + 20 + 4 + 1);  // day 1, band 2 (latitude -15), column 4
    // The box from 1 to 2 degrees lies within the cell from 0 to 45 but holds no centre, so no
    // cell is left. That is refused with status 2, and no file is made.
    EXPECT_EQ(RunTool({"--west", "1", "--east", "2", "--cube", "none.nc", "day1.ept"}, dir.Path()).status, 2);
    EXPECT_FALSE(fs::exists(dir / "none.nc"));
}

// The grid declared from 0 to 360 degrees (centres 22.5 ... 337.5): a box from -50 to 50 holds the cells
// on both sides of 0, its axis rising from the first east of 0 and staying below 360.
TEST(Cube, BoxOnAGridFrom0To360TakesBothSidesOf0) {
    TempDir dir;
    GridShape east = examples::ShapeOf(8, 22.5, 45.0, 6, -75.0, 30.0);
    // Only the longitudes should differ from the usual grid, so the first line is taken from the
    // usual shape and dates the file 1 January 2005.
    east.dateLine = examples::SmallOzoneShape(1).dateLine;
    WriteDay(dir / "day1.ept", 1, east);
    const ToolRun run =
        RunTool({"--west", "-50", "--east", "50", "--cube", "box.nc", "day1.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "box.nc");
    ASSERT_TRUE(cube.Open());
    ASSERT_EQ(cube.Dimension("lon"), 2u);
    // The centre 337.5 is 22.5 W, inside the box. It is kept as 337.5 and placed after 22.5, so
    // the axis rises; written as -22.5 it would have to come first.
    EXPECT_EQ(cube.Doubles("lon", 2), (std::vector<double>{22.5, 337.5}));
    const std::vector<float> values = cube.Floats("total_ozone", 6 * 2);
    EXPECT_EQ(values[0], 100.0f + 0 + 1);  // band 0, column 0 (22.5)
    EXPECT_EQ(values[1], 100.0f + 7 + 1);  // band 0, column 7 (337.5)
    // Band 5 starts at index 10, two columns per band. Its first value is 100 + 50 + 0 + 1 = 151,
    // which shows that the columns keep their order up to the last band.
    EXPECT_EQ(values[5 * 2], 100.0f + 50 + 0 + 1);
}

// A cube named through symbolic links is written beside the file the chain ends at and replaces it (with
// --force), or creates the file a link that leads nowhere names; the links stay links.
TEST(Cube, OutputLinksAreFollowedAndKept) {
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    fs::create_directory(dir / "far");
    WriteBytes(dir / "far" / "old.nc", "old cube");
    // A relative link counts from the folder it lies in. From `far`, "../far/old.nc" is the file
    // beside the link; taken from the working folder it would lead out of the test's directory.
    fs::create_symlink("../far/old.nc", dir / "far" / "hop.nc");
    fs::create_symlink("far/hop.nc", dir / "link.nc");
    fs::create_symlink("far/new.nc", dir / "nowhere.nc");

    // Without -f the existing file at the end of the chain counts as the output, so the run is
    // refused and the old bytes must stay.
    const ToolRun refused = RunTool({"--cube", "link.nc", "day1.ept"}, dir.Path());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(ReadBytes(dir / "far" / "old.nc"), "old cube");
    // The second run needs no -f, because the link's target does not exist yet and nothing would
    // be replaced.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", "--cube", "link.nc", "day1.ept"},
          {"--cube", "nowhere.nc", "day1.ept"}}) {
        const ToolRun run = RunTool(args, dir.Path());
        ASSERT_EQ(run.status, 0) << args[1] << ": " << run.err;
        // In both argument lists the output's name is the last but one, whether or not -f stands
        // in front.
        EXPECT_TRUE(fs::is_symlink(dir / args[args.size() - 2])) << args[args.size() - 2];
    }
    EXPECT_TRUE(fs::is_symlink(dir / "far" / "hop.nc"));
    for (const char* written : {"old.nc", "new.nc"}) {
        Cube cube(dir / "far" / written);
        ASSERT_TRUE(cube.Open()) << written;
        EXPECT_EQ(cube.Dimension("lon"), 8u);
    }
    // The temporary file is expected beside the final target, so this folder is the one to search
    // for leftovers. Only the link and the two cubes may be there.
    EXPECT_EQ(Listing(dir / "far"), (std::vector<std::string>{"hop.nc", "new.nc", "old.nc"}));
}

TEST(Cube, MonthlyTimeIsTheMiddleOfTheMonthWithItsBounds) {
    TempDir dir;
    GridShape january = examples::SmallOzoneShape(0);
    GridShape february = january;
    february.dateLine = " Month: February 2004 EP/TOMS    OZONE ";
    // The name gm0401 could be read as January 2004. The expected time 12784 belongs to January
    // 2005, so the first line decides over the name.
    WriteDay(dir / "gm0401.ept", 1, january);  // the first line says January 2005
    WriteDay(dir / "feb.ept", 1, february);
    const ToolRun run = RunTool({"--cube", "months.nc", "gm0401.ept", "feb.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "months.nc");
    ASSERT_TRUE(cube.Open());
    // 2004-02-01 is day 12449 (29 days), 2005-01-01 day 12784 (31 days).
    EXPECT_EQ(cube.Doubles("time", 2), (std::vector<double>{12449 + 14.5, 12784 + 15.5}));
    // The upper bound is the first day of the next month: 12449 + 29 = 12478 and 12784 + 31 =
    // 12815. The months in between are not filled in.
    EXPECT_EQ(cube.Doubles("time_bnds", 4), (std::vector<double>{12449, 12478, 12784, 12815}));
    EXPECT_EQ(cube.Text(nullptr, "title"), "Total ozone, 2 monthly grids from 2004-02 to 2005-01");
    EXPECT_EQ(cube.Text("total_ozone", "cell_methods"), "time: mean");
    EXPECT_EQ(cube.Text("time", "bounds"), "time_bnds");
    EXPECT_EQ(cube.StepText("input_file", 0), "feb.ept");
    EXPECT_EQ(cube.StepText("input_first_line", 1), "Month: January 2005 EP/TOMS    OZONE");
}

// A Meteor-3 monthly mean (its month only in " aug93" and in its name) and an Earth Probe month in one
// cube: each step says which instrument's file it came from.
TEST(Cube, MeteorAndEarthProbeMonths) {
    TempDir dir;
    GridShape meteor = examples::SmallOzoneShape(0);
    meteor.dateLine = " aug93  monthly mean           Meteor-3    Version: 0.9";
    WriteDay(dir / "m3_aug93.mon", 1, meteor);
    GridShape earthProbe = examples::SmallOzoneShape(0);
    earthProbe.dateLine = " Month: September 1996 EP/TOMS    OZONE ";
    WriteDay(dir / "gm9609.ept", 2, earthProbe);
    const ToolRun info = RunTool({"--info", "m3_aug93.mon"}, dir.Path());
    EXPECT_NE(info.out.find("date: 1993-08 (monthly), from the first line"), std::string::npos) << info.out;
    // Its first line names no product: the product is named for the series.
    const ToolRun run =
        RunTool({"--product", "ozone", "--cube", "months.nc", "gm9609.ept", "m3_aug93.mon"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "months.nc");
    ASSERT_TRUE(cube.Open());
    // 1993-08-01 is day 8613, 1996-09-01 day 9740.
    EXPECT_EQ(cube.Doubles("time", 2), (std::vector<double>{8613 + 15.5, 9740 + 15.0}));
    EXPECT_EQ(cube.Text("total_ozone", "cell_methods"), "time: mean");
    EXPECT_EQ(cube.Text("total_ozone", "standard_name"), "atmosphere_mole_content_of_ozone");
    EXPECT_EQ(cube.StepText("input_file", 0), "m3_aug93.mon");
    // The leading blank of the first line is cut off, but the runs of blanks inside it stay as
    // they are in the file.
    EXPECT_EQ(cube.StepText("input_first_line", 0), "aug93  monthly mean           Meteor-3    Version: 0.9");
    EXPECT_EQ(cube.StepText("input_file", 1), "gm9609.ept");
    EXPECT_EQ(cube.StepText("input_first_line", 1), "Month: September 1996 EP/TOMS    OZONE");
}

TEST(Cube, DateOptionDatesASingleFile) {
    TempDir dir;
    GridShape undated = examples::SmallOzoneShape(1);
    // Neither this line nor the name grid.ept gives a date, so only --date can place the grid in
    // time.
    undated.dateLine = " EP/TOMS    OZONE ";
    WriteDay(dir / "grid.ept", 1, undated);
    // A file that cannot be dated fails with status 1. Status 2, used further down, marks options
    // or inputs that do not go together.
    EXPECT_EQ(RunTool({"--cube", "none.nc", "grid.ept"}, dir.Path()).status, 1);
    const ToolRun run = RunTool({"--date", "2005-02", "--cube", "feb.nc", "grid.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "feb.nc");
    ASSERT_TRUE(cube.Open());
    // 2005-02-01 is day 12815; February 2005 has 28 days.
    EXPECT_EQ(cube.Doubles("time", 1), (std::vector<double>{12815 + 14.0}));
    EXPECT_EQ(cube.Text("total_ozone", "cell_methods"), "time: mean");
    // A day, and refusals: several inputs, a date that is none.
    const ToolRun day = RunTool({"--date", "2005-02-03", "--cube", "day.nc", "grid.ept"}, dir.Path());
    ASSERT_EQ(day.status, 0) << day.err;
    // A full date makes a daily step, which stands at the start of its day: 12815 + 2 = 12817,
    // with no half day added. The unnamed Cube lives until the end of the statement, so the file
    // is open while it is read.
    EXPECT_EQ(Cube(dir / "day.nc").Doubles("time", 1), (std::vector<double>{12817}));
    WriteDay(dir / "day2.ept", 2);
    const ToolRun two =
        RunTool({"--date", "2005-02", "--cube", "two.nc", "grid.ept", "day2.ept"}, dir.Path());
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("--date sets the date of a single INPUT; 2 are given"), std::string::npos)
        << two.err;
    // In turn: a day that 2005, no leap year, does not have; a month past 12; a year before the
    // first one allowed; a year of two digits; and the wrong separator. The same message has to
    // answer all five.
    for (const char* wrong : {"2005-02-29", "2005-13", "1899-12", "05-02-01", "2005/02"}) {
        const ToolRun refused = RunTool({"--date", wrong, "--cube", "x.nc", "grid.ept"}, dir.Path());
        EXPECT_EQ(refused.status, 2) << wrong;
        EXPECT_NE(refused.err.find("the years 1900 to 2199"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(fs::exists(dir / "x.nc"));
}

// The longitudes of a cube and the columns of the 8 x 6 grid (centres -157.5 + 45 i) they hold.
struct LongitudeCase {
    // The name becomes part of the test's name, for which GoogleTest takes only letters, digits
    // and underscores, and it must be unique within the suite.
    const char* name;
    std::vector<std::string> options;
    std::vector<double> longitudes;
    // Entry k is the grid column whose cells must appear under longitudes[k], so both lists need
    // the same length. In the case across the date line, 202.5 is column 0, as -157.5 + 360 =
    // 202.5.
    std::vector<int> columns;
    double westCentre = -157.5;  // of the grid's first column
};

// GoogleTest finds this by the type's namespace, so it has to stay beside the struct. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const LongitudeCase& c, std::ostream* os) {
    *os << c.name;
}

class CubeLongitudes : public ::testing::TestWithParam<LongitudeCase> {};

TEST_P(CubeLongitudes, AxisMonotonicAndCellsAsReadByHand) {
    TempDir dir;
    GridShape shape = examples::SmallOzoneShape(1);
    // Moves the whole grid while the cell values still follow the column number, so a value tells
    // which column of the file it came from.
    shape.westCentre = GetParam().westCentre;
    WriteDay(dir / "day1.ept", 1, shape);
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"--cube", "out.nc", "day1.ept"});
    const ToolRun run = RunTool(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "out.nc");
    ASSERT_TRUE(cube.Open());
    const std::vector<double>& longitudes = GetParam().longitudes;
    // The vectors below are sized from the expected longitudes, so another number of columns must
    // end the test before they are filled.
    ASSERT_EQ(cube.Dimension("lon"), longitudes.size());
    EXPECT_EQ(cube.Doubles("lon", longitudes.size()), longitudes);
    const std::vector<double> bounds = cube.Doubles("lon_bnds", 2 * longitudes.size());
    // Half a cell is 22.5 degrees. The bounds must be turned together with the centres: an axis
    // from 112.5 to 247.5 has the outer edges 90 and 270.
    EXPECT_EQ(bounds.front(), longitudes.front() - 22.5);
    EXPECT_EQ(bounds.back(), longitudes.back() + 22.5);
    const std::size_t columns = longitudes.size();
    const std::vector<float> values = cube.Floats("total_ozone", 6 * columns);
    for (int j = 0; j < 6; ++j) {
        for (std::size_t k = 0; k < columns; ++k) {
            const int i = GetParam().columns[k];
            // The expected value uses the file's column i, not the place k in the cube. With
            // --lon-0-360 the first place holds column 4, so band 0 starts with 100 + 0 + 4 + 1 =
            // 105. Day 1 has no missing cells, so no fill needs handling.
            EXPECT_EQ(values[static_cast<std::size_t>(j) * columns + k], 100.0f + 10 * j + i + 1)
                << "band " << j << ", longitude " << longitudes[k];
        }
    }
}

// The last parameter, where given, is the first centre the file declares. From -337.5, which is
// 22.5 less a full turn, column 4 lies at -157.5, so a cube from -180 to 180 starts with column 4
// and one from 0 to 360 with column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CubeLongitudes,
    ::testing::Values(LongitudeCase{"across_the_date_line",
                                    {"--west", "100", "--east", "-100"},
                                    {112.5, 157.5, 202.5, 247.5},
                                    {6, 7, 0, 1}},
                      LongitudeCase{"east_edge_past_180",
                                    {"--west", "100", "--east", "260"},
                                    {112.5, 157.5, 202.5, 247.5},
                                    {6, 7, 0, 1}},
                      LongitudeCase{"from_0_to_360",
                                    {"--lon-0-360"},
                                    {22.5, 67.5, 112.5, 157.5, 202.5, 247.5, 292.5, 337.5},
                                    {4, 5, 6, 7, 0, 1, 2, 3}},
                      LongitudeCase{"from_0_to_360_west_box",
                                    {"--lon-0-360", "--west", "-90", "--east", "-20"},
                                    {292.5, 337.5},
                                    {2, 3}},
                      // Across 0 degrees from 0 to 360: turned to start east of 0, below 360.
                      LongitudeCase{"from_0_to_360_across_0",
                                    {"--lon-0-360", "--west", "-50", "--east", "50"},
                                    {22.5, 337.5},
                                    {4, 3}},
                      // Declared from 337.5 W: the same places a turn further east, from -180 to 180 or
                      // from 0 to 360.
                      LongitudeCase{"declared_west_of_minus_180",
                                    {},
                                    {-157.5, -112.5, -67.5, -22.5, 22.5, 67.5, 112.5, 157.5},
                                    {4, 5, 6, 7, 0, 1, 2, 3},
                                    -337.5},
                      LongitudeCase{"declared_west_of_minus_180_from_0_to_360",
                                    {"--lon-0-360"},
                                    {22.5, 67.5, 112.5, 157.5, 202.5, 247.5, 292.5, 337.5},
                                    {0, 1, 2, 3, 4, 5, 6, 7},
                                    -337.5},
                      LongitudeCase{"declared_west_of_minus_180_box_across_0",
                                    {"--west", "-50", "--east", "50"},
                                    {-22.5, 22.5},
                                    {7, 0},
                                    -337.5}),
    [](const ::testing::TestParamInfo<LongitudeCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> inputs;
    // 2 where readable inputs do not fit together in one cube, 1 where an input is missing or has
    // no date.
    int status;
    std::vector<std::string> named;  // what the message names
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CubeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CubeRefusal, NothingWrittenAndTheFilesNamed) {
    // All six files are written for each case, though a case names only some. The ones it leaves
    // out must not affect the result.
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    WriteDay(dir / "day2.ept", 2);
    WriteDay(dir / "again2.ept", 2);
    GridShape toms;  // the 288 x 180 grid
    // The first line gives 3 January, a date of its own, so that only the size of the grid can
    // clash with day 1.
    toms.dateLine = examples::SmallOzoneShape(3).dateLine;
    WriteDay(dir / "toms3.ept", 3, toms);
    GridShape reflectivity = examples::SmallOzoneShape(4);
    // Dated 4 January for the same reason: grid and date fit day 1, and the product alone differs.
    reflectivity.dateLine = " Day: 4 Jan  4, 2005 EP/TOMS    REFLECTIVITY ";
    WriteDay(dir / "refl4.epr", 4, reflectivity);
    GridShape undated = examples::SmallOzoneShape(4);
    undated.dateLine = " EP/TOMS    OZONE ";
    WriteDay(dir / "undated.ept", 4, undated);
    // Taken after the inputs are written and compared again at the end, so a cube, a temporary
    // file or a lost input would show.
    const std::vector<std::string> before = Listing(dir.Path());

    std::vector<std::string> args = {"--cube", "out.nc"};
    args.insert(args.end(), GetParam().inputs.begin(), GetParam().inputs.end());
    const ToolRun run = RunTool(args, dir.Path());
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    for (const std::string& text : GetParam().named) {
        EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    }
    // Every refusal in this table must end by telling the user that no output exists, whichever
    // check stopped the run.
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CubeRefusal,
    ::testing::Values(
        RefusalCase{"same_date", {"day1.ept", "day2.ept", "again2.ept"}, 2, {"'day2.ept'", "'again2.ept'"}},
        RefusalCase{"two_grids", {"day1.ept", "toms3.ept"}, 2, {"'day1.ept'", "'toms3.ept'", "288 x 180"}},
        RefusalCase{"two_products", {"day1.ept", "refl4.epr"}, 2, {"'day1.ept'", "'refl4.epr'"}},
        RefusalCase{"no_date", {"day1.ept", "undated.ept"}, 1, {"'undated.ept'", "date"}},
        RefusalCase{"missing_input", {"day1.ept", "nowhere.ept"}, 1, {"'nowhere.ept'"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A file that would not give the whole TOMS grid fails the cube, naming its first line at fault.
class CubeOfADamagedFile : public ::testing::TestWithParam<examples::DamagedGrid> {};

TEST_P(CubeOfADamagedFile, RefusedNamingTheLine) {
    const examples::DamagedGrid& c = GetParam();
    TempDir dir;
    // Each case takes a sound 288 x 180 grid and returns it with one kind of damage, together with
    // the number of the line that must be named.
    WriteBytes(dir / "day.ept", c.damage(examples::MakeGridText()));
    // The date is given as an option, so the run does not depend on the first line for it.
    const ToolRun run = RunTool({"--cube", "out.nc", "--date", "1997-01-01", "day.ept"}, dir.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string named = "line " + std::to_string(c.line);
    EXPECT_TRUE(run.err.find(named + " ") != std::string::npos ||
                run.err.find(named + ":") != std::string::npos)
        << run.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day.ept"});
}

// One test per damage, from the shared list in the grid generator, so a kind of damage added there
// is tried on the cube as well.
INSTANTIATE_TEST_SUITE_P(Files, CubeOfADamagedFile, ::testing::ValuesIn(examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cube, ExistingOutputNeedsForce) {
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    WriteBytes(dir / "out.nc", "keep");
    const ToolRun refused = RunTool({"--cube", "out.nc", "day1.ept"}, dir.Path());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(ReadBytes(dir / "out.nc"), "keep");
    // The output is also the input here. Even -f must not allow that, since the cube would replace
    // the grid it is made from.
    EXPECT_EQ(RunTool({"--cube", "day1.ept", "-f", "day1.ept"}, dir.Path()).status, 2);
    const ToolRun forced = RunTool({"-f", "--cube", "out.nc", "day1.ept"}, dir.Path());
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Cube(dir / "out.nc").Open());
}

TEST(Cube, BrokenFileFailsTheCubeAndLeavesNothing) {
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    std::string broken =
        examples::MakeGridText(examples::SmallOzoneShape(2), [](int i, int j) { return Field(i, j, 2); });
    // Cutting 40 bytes off the end leaves the last band short of values while the first line and
    // its date stay whole, so the fault shows only when the cells are read.
    broken.resize(broken.size() - 40);
    WriteBytes(dir / "day2.ept", broken);
    const ToolRun run = RunTool({"--cube", "out.nc", "day1.ept", "day2.ept"}, dir.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read 'day2.ept': "), std::string::npos) << run.err;
    // Day 1 was sound, yet no cube with that day alone may remain: one unreadable input fails the
    // whole series.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day1.ept", "day2.ept"}));
}

// With -j 2 the files are read ahead on a second thread while the cube is written: the same time steps and
// values as with -j 1, and a broken file in the middle of the series fails the cube naming it, after the
// files before it were taken and while the one after it may already have been read.
class CubeJobs : public ::testing::TestWithParam<const char*> {};

TEST_P(CubeJobs, SameStepsAndTheBrokenFileNamed) {
    TempDir dir;
    // Twelve files give the reading thread several to fetch ahead of the writer, and put the
    // broken day 7 in the middle with sound days on both sides.
    constexpr int kDays = 12;
    std::vector<std::string> args = {"-j", GetParam(), "--cube", "out.nc"};
    for (int day = 1; day <= kDays; ++day) {
        WriteDay(dir / ("day" + std::to_string(day) + ".ept"), day);
        args.push_back("day" + std::to_string(day) + ".ept");
    }
    const ToolRun run = RunTool(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    {
        Cube cube(dir / "out.nc");
        ASSERT_TRUE(cube.Open());
        const std::vector<float> values = cube.Floats("total_ozone", kDays * 6 * 8);
        for (int t = 0; t < kDays; ++t) {
            EXPECT_EQ(cube.StepText("input_file", static_cast<std::size_t>(t)),
                      "day" + std::to_string(t + 1) + ".ept");
            for (int j = 0; j < 6; ++j) {
                for (int i = 0; i < 8; ++i) {
                    // Step t holds day t + 1 here, so the two missing cells of days 2 and 3 fall
                    // on steps 1 and 2. The last cell of step 11 is 100 + 50 + 7 + 12 = 169.
                    const bool missing = (t == 1 && i == 2 && j == 3) || (t == 2 && i == 5 && j == 1);
                    const float expected = missing ? -999.0f : static_cast<float>(100 + 10 * j + i + t + 1);
                    ASSERT_EQ(values[static_cast<std::size_t>((t * 6 + j) * 8 + i)], expected)
                        << "day " << t + 1 << ", cell " << i << ", " << j;
                }
            }
        }
    }
    // Without this the second run would be refused because the output exists, before the broken
    // file played any part. It also lets the count at the end expect only the twelve days.
    fs::remove(dir / "out.nc");
    std::string broken =
        examples::MakeGridText(examples::SmallOzoneShape(7), [](int i, int j) { return Field(i, j, 7); });
    broken.resize(broken.size() - 40);
    WriteBytes(dir / "day7.ept", broken);
    const ToolRun failed = RunTool(args, dir.Path());
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("cannot read 'day7.ept': "), std::string::npos) << failed.err;
    EXPECT_EQ(Listing(dir.Path()).size(), static_cast<std::size_t>(kDays))
        << "a file was left beside the days";
}

// The values are strings because they are handed to -j as they stand.
INSTANTIATE_TEST_SUITE_P(Jobs, CubeJobs, ::testing::Values("1", "2"));

// The parameter is the number of the signal that stops the run.
class CubeInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(CubeInterrupted, LeavesNoFile) {
    TempDir dir;
    // One 288 x 180 grid whose first line has no date, under 1,000 names that give the days.
    GridShape shape;
    // The shape's defaults are the 288 x 180 grid. With no date in the first line, the date has to
    // come from the name of each link.
    shape.dateLine = " EP/TOMS    OZONE ";
    WriteBytes(dir / "grid.src", examples::MakeGridText(shape, [](int i, int j) {
                   return std::to_string(100 + (i + j) % 300);
               }));
    std::vector<std::string> args = {"--cube", "long.nc"};
    // The links share one file on disk, so a series long enough to be interrupted costs the space
    // of a single grid.
    for (const std::string& name : DatedLinks(dir.Path(), dir / "grid.src", 1000)) {
        args.push_back(name);
    }
    ToolProcess tool(args, dir.Path(), dir.Path());
    // Interrupt once the cube is being written (its temporary file is there).
    ASSERT_TRUE(WaitForName(dir.Path(), ".long.nc.")) << "the cube was not started";
    // Gives the tool time to get some way into the series, so that there is partly written data to
    // clear away.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tool.Signal(GetParam());
    const ToolRun run = tool.Wait();
    // The shell's convention for a program ended by a signal: 128 + 2 = 130 for SIGINT and 128 +
    // 15 = 143 for SIGTERM.
    EXPECT_EQ(run.status, 128 + GetParam()) << run.err;
    EXPECT_NE(run.err.find("interrupted: no cube written"), std::string::npos) << run.err;
    for (const std::string& name : Listing(dir.Path())) {
        EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
        EXPECT_NE(name, "long.nc");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CubeInterrupted, ::testing::Values(SIGINT, SIGTERM));

// The 288 x 180 ozone grid of `day` in January 2005, its first line `extra` bytes longer than usual.
std::string TomsDay(int day, std::size_t extra = 0) {
    GridShape shape;
    // The extra bytes are blanks at the end of the line, so the date and the product in front of
    // them read as before.
    shape.dateLine = examples::SmallOzoneShape(day).dateLine + std::string(extra, ' ');
    // The values stay between 100 and 499, so none is the fill 0. Cell (287, 179) on day 5 gives
    // 2009 + 179 + 5 = 2193, which leaves 193 and so 293.
    return examples::MakeGridText(
        shape, [day](int i, int j) { return std::to_string(100 + (i * 7 + j + day) % 400); });
}

// A disk that fills while the cube is written, at every amount of room from none to enough: the run
// fails in the user's words naming the cube (or succeeds with a cube that reads), never crashes, and
// leaves nothing behind; the room runs out in each phase of the writing.
TEST(Cube, FullDiskInEveryPhaseFailsCleanly) {
    TempDir dir;
    SmallFileSystem small;
    // Where no small file system can be mounted, the test is skipped with the reason, since
    // filling the machine's own disk is no option.
    if (!small.Mounted()) {
        GTEST_SKIP() << small.Why();
    }
    // The link gives the small file system a short relative name, so the message can be compared
    // with 'full/c.nc' wherever it is mounted.
    fs::create_directory_symlink(small.Path(), dir / "full");
    std::vector<std::string> args = {"--cube", "full/c.nc"};
    for (int day = 1; day <= 5; ++day) {
        const std::string name = "d" + std::to_string(day) + ".ept";
        WriteBytes(dir / name, TomsDay(day));
        args.push_back(name);
    }
    std::set<std::string> phases;
    bool completed = false;
    // Starts with no room and adds 8 KiB a run, at most 41 runs up to 320 KiB, ending at the first
    // that succeeds. A coarser step could jump over a phase that writes little.
    for (std::uintmax_t room = 0; room <= 320 * 1024 && !completed; room += 8 * 1024) {
        small.LeaveFree(room);
        const ToolRun run = RunTool(args, dir.Path());
        // Listed straight after the run, before the checks below open anything there.
        const std::vector<std::string> left = Listing(small.Path());
        if (run.status == 0) {
            completed = true;
            EXPECT_TRUE(Cube(small.Path() / "c.nc").Open()) << room;
            continue;
        }
        ASSERT_EQ(run.status, 1) << "with " << room << " bytes free: " << run.err;
        EXPECT_NE(run.err.find("cannot write NetCDF file 'full/c.nc' ("), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("): no space left on the device; no cube was written"), std::string::npos)
            << run.err;
        // The filler that takes up the room is the only file allowed to remain, so the partly
        // written cube must be gone.
        EXPECT_EQ(left, std::vector<std::string>{"filler"}) << "with " << room << " bytes free";
        // Cuts the phase out of the message: it starts 3 characters after the quote that closes
        // the file name and ends at the next closing bracket, as in "' (time step):".
        const std::size_t open = run.err.find("' (") + 3;
        phases.insert(run.err.substr(open, run.err.find(')', open) - open));
    }
    EXPECT_TRUE(completed) << "no amount of room was enough";
    // Shows that the loop really reached these three places. If the cube's size or the order of
    // its writes changes, the amounts of room may have to change too.
    for (const char* phase : {"definitions", "time step", "close"}) {
        EXPECT_EQ(phases.count(phase), 1u) << "never ran out of room at " << phase;
    }
}

// A device or a pipe is never replaced by a cube, even with --force; "-" is no file either.
TEST(Cube, DeviceOrPipeAsOutputRefused) {
    TempDir dir;
    WriteDay(dir / "day1.ept", 1);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::vector<std::string> outputs = {"pipe"};
    // Making a device node needs privileges, so this output is added only where the call succeeds;
    // the pipe is tried in either case. The numbers 1 and 3 are those of /dev/null on Linux.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        outputs.push_back("null");
    }
    for (const std::string& output : outputs) {
        ToolRun run = RunTool({"-f", "--cube", output, "day1.ept"}, dir.Path());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("'" + output + "' is a device or a pipe"), std::string::npos) << run.err;
        // Without --force the same refusal: a device or a pipe is no file that exists to be replaced.
        run = RunTool({"--cube", output, "day1.ept"}, dir.Path());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("'" + output + "' is a device or a pipe"), std::string::npos) << run.err;
        struct stat info {};
        // lstat looks at the name itself and does not open it. Opening the pipe could block, as
        // nothing is at its other end.
        ASSERT_EQ(::lstat((dir / output).c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << output << " was replaced";
    }
    EXPECT_TRUE(HiddenNames(dir.Path()).empty());
}

// Two stop requests while the read of the second file waits: the second request ends the run at once,
// and the cube's temporary file goes with it.
TEST(Cube, TwoStopRequestsLeaveNoTemporaryFile) {
    TempDir dir;
    WriteBytes(dir / "d1.ept", TomsDay(1));
    // The second input is a pipe that hands over the first 8,192 bytes of a day. The grid's 51,840
    // cells need far more, so the tool is left waiting inside a read.
    const HeldPipe stalled(dir / "d2.ept", TomsDay(2).substr(0, 8192));
    // The last argument is the start of the temporary file's name, which ties the stop requests to
    // a cube already begun.
    const ToolRun run =
        StopTwiceWhileAReadWaits({"--cube", "c.nc", "d1.ept", "d2.ept"}, dir.Path(), ".c.nc.");
    EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
    EXPECT_EQ(HiddenNames(dir.Path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "c.nc"));
}

// First lines of 5,000 characters, and one with bytes that are not UTF-8: the cube reads every file, and
// its source attribute is valid UTF-8.
TEST(Cube, LongAndNonUtf8FirstLines) {
    TempDir dir;
    std::string first = TomsDay(1, 5000);
    // Inserted before the first OZONE, which stands in the first line. The literal is split
    // because the letter a is a hex digit and would otherwise be taken into the escape. The byte
    // E9 opens a longer UTF-8 sequence that the next letter does not continue, so it is invalid.
    first.insert(first.find("OZONE"),
                 "Montr\xe9"
                 "al ");
    WriteBytes(dir / "d1.ept", first);
    WriteBytes(dir / "d2.ept", TomsDay(2, 5000));
    const ToolRun run = RunTool({"--cube", "c.nc", "d1.ept", "d2.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Cube cube(dir / "c.nc");
    ASSERT_TRUE(cube.Open());
    EXPECT_EQ(cube.Dimension("time"), 2u);
    // The single bad byte must come out as U+FFFD, whose UTF-8 form is EF BF BD, with the text
    // around it unchanged.
    EXPECT_NE(cube.Text(nullptr, "source")
                  .find("Montr\xef\xbf\xbd"
                        "al OZONE"),
              std::string::npos)
        << cube.Text(nullptr, "source");
}

}  // namespace
}  // namespace varnolt::cli::testing
