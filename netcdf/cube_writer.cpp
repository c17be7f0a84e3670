#include "cube_writer.h"

#include <netcdf.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/conversion_error.h"
#include "files/file_naming.h"
#include "series/cube_layout.h"

namespace varnolt {

namespace {

// Deflate level 1: most of the gain of higher levels on these smooth fields, at a fraction of the time.
constexpr int kDeflateLevel = 1;

// Set once a call of the library has failed on an open file: its storage layer may then hold that file
// in a state that its own clean-up at the end of the process cannot undo.
std::atomic<bool> libraryUnsettled{false};

// The cause of a failed call in the user's words: what the system said where it said something that a
// user can act on (a full disk above all, which the library reports only as an error of its storage
// layer), the library's text otherwise.
std::string Cause(int status, int systemError, const std::string& path) {
    switch (systemError) {
        case ENOSPC:
        case EDQUOT:
            return "no space left on the device";
        case EFBIG:
            return "the file grew past the largest size allowed";
        case EIO:
            return "an input/output error of the device";
        default:
            break;
    }
    // A full disk can leave errno unset by the time the call returns: look at the folder itself.
    const std::string_view typed = PathFolder(path);
    const std::string folder = typed.empty() ? "." : std::string(typed);
    struct statvfs space {};
    if (status != NC_NOERR && ::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0) {
        return "no space left on the device";
    }
    return nc_strerror(status);
}

class NetcdfCalls {
  public:
    // `path` is the file written; messages name `displayName`.
    NetcdfCalls(const std::string& path, const std::string& displayName) : path_(path), name_(displayName) {}
    void operator()(int status, const char* what) const {
        if (status != NC_NOERR) {
            const int systemError = errno;
            throw ConversionError("cannot write NetCDF file '" + name_ + "' (" + what +
                                  "): " + Cause(status, systemError, path_));
        }
    }

  private:
    const std::string& path_;
    const std::string& name_;
};

void PutText(const NetcdfCalls& check, int ncid, int var, const char* name, const std::string& text) {
    check(nc_put_att_text(ncid, var, name, text.size(), text.c_str()), name);
}

void DefineAxis(const NetcdfCalls& check, int ncid, const cube::Axis& axis, int dim, int boundsDim, int& var,
                int& boundsVar) {
    check(nc_def_var(ncid, axis.name, NC_DOUBLE, 1, &dim, &var), axis.name);
    const int dims[2] = {dim, boundsDim};
    check(nc_def_var(ncid, axis.boundsName, NC_DOUBLE, 2, dims, &boundsVar), axis.boundsName);
    for (const cube::TextAttribute& attribute : axis.Attributes()) {
        PutText(check, ncid, var, attribute.name, attribute.value);
    }
}

// Centres and edges of `count` cells from `first`, `step` apart.
void PutCells(const NetcdfCalls& check, int ncid, int var, int boundsVar, const std::vector<double>& centres,
              double step) {
    std::vector<double> edges(centres.size() * 2);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        edges[2 * i] = centres[i] - step / 2;
        edges[2 * i + 1] = centres[i] + step / 2;
    }
    check(nc_put_var_double(ncid, var, centres.data()), "cell centres");
    check(nc_put_var_double(ncid, boundsVar, edges.data()), "cell bounds");
}

// The `crs` variable of the grid mapping.
int DefineCrs(const NetcdfCalls& check, int ncid) {
    int var = -1;
    check(nc_def_var(ncid, cube::kCrsVariable, NC_INT, 0, nullptr, &var), cube::kCrsVariable);
    for (const cube::CrsAttribute& attribute : cube::kCrsAttributes) {
        if (attribute.text != nullptr) {
            PutText(check, ncid, var, attribute.name, attribute.text);
        } else {
            check(nc_put_att_double(ncid, var, attribute.name, NC_DOUBLE, 1, &attribute.number),
                  attribute.name);
        }
    }
    return var;
}

// A variable of one string per time step.
int DefineStepText(const NetcdfCalls& check, int ncid, int timeDim, const cube::TextAttribute& variable) {
    int var = -1;
    check(nc_def_var(ncid, variable.name, NC_STRING, 1, &timeDim, &var), variable.name);
    PutText(check, ncid, var, "long_name", variable.value);
    return var;
}

void PutStepText(const NetcdfCalls& check, int ncid, int var, std::size_t index, const std::string& text,
                 const char* what) {
    const std::size_t at[1] = {index};
    const char* value = text.c_str();
    check(nc_put_var1_string(ncid, var, at, &value), what);
}

}  // namespace

CubeWriter::CubeWriter(const std::string& path, const std::string& displayName, const GridGeometry& geometry,
                       const GridWindow& window, std::size_t timeSteps, const CubeDescription& description)
    : path_(path), displayName_(displayName), window_(window), timeSteps_(timeSteps) {
    const NetcdfCalls check(path_, displayName_);
    errno = 0;
    check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid_), "create");
    try {
        int timeDim = -1, latDim = -1, lonDim = -1, boundsDim = -1;
        check(nc_def_dim(ncid_, cube::kTime.name, timeSteps, &timeDim), cube::kTime.name);
        check(nc_def_dim(ncid_, cube::kLatitude.name, static_cast<std::size_t>(window.bandCount), &latDim),
              cube::kLatitude.name);
        check(nc_def_dim(ncid_, cube::kLongitude.name, static_cast<std::size_t>(window.columnCount), &lonDim),
              cube::kLongitude.name);
        check(nc_def_dim(ncid_, cube::kBoundsDimension, 2, &boundsDim), cube::kBoundsDimension);

        int latVar = -1, latBounds = -1, lonVar = -1, lonBounds = -1;
        DefineAxis(check, ncid_, cube::kTime, timeDim, boundsDim, timeVar_, timeBoundsVar_);
        PutText(check, ncid_, timeVar_, cube::kTimeCalendar.name, cube::kTimeCalendar.value);
        DefineAxis(check, ncid_, cube::kLatitude, latDim, boundsDim, latVar, latBounds);
        DefineAxis(check, ncid_, cube::kLongitude, lonDim, boundsDim, lonVar, lonBounds);

        const int dims[3] = {timeDim, latDim, lonDim};
        check(nc_def_var(ncid_, description.variableName.c_str(), NC_FLOAT, 3, dims, &dataVar_),
              "data variable");
        const std::size_t chunk[3] = {1, static_cast<std::size_t>(window.bandCount),
                                      static_cast<std::size_t>(window.columnCount)};
        check(nc_def_var_chunking(ncid_, dataVar_, NC_CHUNKED, chunk), "chunking");
        check(nc_def_var_deflate(ncid_, dataVar_, 1, 1, kDeflateLevel), "compression");
        // Each chunk is written once, whole: a cache of one chunk keeps memory that of a slice (the
        // library's default cache would grow to many megabytes of chunks never read again).
        check(nc_set_var_chunk_cache(ncid_, dataVar_, window.CellCount() * sizeof(float), 1, 1.0f),
              "chunk cache");
        const float fill = cube::kFill;
        check(nc_def_var_fill(ncid_, dataVar_, NC_FILL, &fill), "_FillValue");
        const int crsVar = DefineCrs(check, ncid_);
        for (const cube::TextAttribute& attribute :
             cube::VariableAttributes(description.longName.c_str(), description.units.c_str(),
                                      description.standardName.c_str(), description.cellMethods.c_str())) {
            if (*attribute.value != '\0') {
                PutText(check, ncid_, dataVar_, attribute.name, attribute.value);
            }
        }
        inputFileVar_ = DefineStepText(check, ncid_, timeDim, cube::kInputFile);
        firstLineVar_ = DefineStepText(check, ncid_, timeDim, cube::kInputFirstLine);

        for (const cube::GlobalAttribute& attribute : description.attributes) {
            PutText(check, ncid_, NC_GLOBAL, attribute.name.c_str(), attribute.value);
        }
        check(nc_enddef(ncid_), "definitions");
        check(nc_put_var_int(ncid_, crsVar, &cube::kCrsValue), cube::kCrsVariable);

        std::vector<double> latitudes(static_cast<std::size_t>(window.bandCount));
        for (int i = 0; i < window.bandCount; ++i) {
            latitudes[static_cast<std::size_t>(i)] =
                geometry.Latitude(window.firstBand) + i * geometry.latitudeStep;
        }
        PutCells(check, ncid_, latVar, latBounds, latitudes, geometry.latitudeStep);
        PutCells(check, ncid_, lonVar, lonBounds, WindowLongitudes(geometry, window), geometry.longitudeStep);
    } catch (...) {
        libraryUnsettled.store(true);
        nc_close(ncid_);
        ncid_ = -1;
        throw;
    }
}

bool CubeWriter::LibraryUnsettled() {
    return libraryUnsettled.load();
}

CubeWriter::~CubeWriter() {
    if (ncid_ >= 0) {
        nc_close(ncid_);
    }
}

void CubeWriter::WriteStep(std::size_t index, const TimeSpan& time, const std::vector<float>& values,
                           const std::string& inputFile, const std::string& firstLine) {
    if (ncid_ < 0 || index >= timeSteps_ || values.size() != window_.CellCount()) {
        throw ConversionError("cannot write NetCDF file '" + displayName_ + "': time step out of place");
    }
    const NetcdfCalls check(path_, displayName_);
    // A failed step leaves the file for the caller to remove; the library is told nothing more of it.
    struct Unsettle {
        bool done = false;
        ~Unsettle() {
            if (!done) {
                libraryUnsettled.store(true);
            }
        }
    } unsettle;
    errno = 0;
    const std::size_t at[1] = {index};
    check(nc_put_var1_double(ncid_, timeVar_, at, &time.value), "time");
    const std::size_t boundsStart[2] = {index, 0};
    const std::size_t boundsCount[2] = {1, 2};
    const double bounds[2] = {time.low, time.high};
    check(nc_put_vara_double(ncid_, timeBoundsVar_, boundsStart, boundsCount, bounds),
          cube::kTime.boundsName);
    const std::size_t start[3] = {index, 0, 0};
    const std::size_t count[3] = {1, static_cast<std::size_t>(window_.bandCount),
                                  static_cast<std::size_t>(window_.columnCount)};
    check(nc_put_vara_float(ncid_, dataVar_, start, count, values.data()), "time step");
    PutStepText(check, ncid_, inputFileVar_, index, inputFile, cube::kInputFile.name);
    PutStepText(check, ncid_, firstLineVar_, index, firstLine, cube::kInputFirstLine.name);
    unsettle.done = true;
}

void CubeWriter::Close() {
    const int ncid = ncid_;
    ncid_ = -1;
    const NetcdfCalls check(path_, displayName_);
    errno = 0;
    const int status = nc_close(ncid);
    if (status != NC_NOERR) {
        libraryUnsettled.store(true);
    }
    check(status, "close");
}

}  // namespace varnolt
