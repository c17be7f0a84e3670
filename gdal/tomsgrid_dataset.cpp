// The TOMSGrid raster driver: a TOMS/OMI level-3 text grid as a one-band raster, north up, in WGS 84
// longitude/latitude. The file is read whole by the conversion library's grid reader (ReadGridContents)
// when it is opened; the band serves rows from what that reader yields.
//
// One band: the decoded quantity as Float32, or with the open option RAW=YES the codes as written as
// Int16; either way the product's fill code is the NoData value, and a cell whose field is no code
// ("***", garbage, missing) is NoData too.
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_pam.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "base/name_text.h"
#include "files/input_loading.h"
#include "grid/grid_declaration.h"
#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "product/product_table.h"
#include "series/time_series.h"
#include "table/grid_contents.h"
#include "tomsgrid_driver.h"

namespace {

constexpr const char* kDriverName = "TOMSGrid";

// The extensions GDAL lists for the driver: the grid files', and "txt". A file with one of the grid
// files' extensions is claimed without a declaration when its first data line reads like one; a ".txt"
// file only with a declaration on lines 2 and 3.
std::string ExtensionList() {
    std::string list;
    for (const std::string_view known : varnolt::GridExtensions()) {
        list += std::string(known) + " ";
    }
    return list + "txt";
}

// Identify looks only at the bytes GDAL already read (the first kilobyte), by RecogniseGridHead: lines 2
// and 3 that begin a grid declaration claim the file whatever its name (a broken declaration too, so that
// opening it reports what is wrong); without one, a file with a product's extension whose head the TOMS
// rules read (so that the driver claims every such file the tool converts).
int Identify(GDALOpenInfo* info) {
    if (info->fpL == nullptr || info->nHeaderBytes <= 0 || info->pabyHeader == nullptr) {
        return FALSE;
    }
    try {
        const std::string_view head(reinterpret_cast<const char*>(info->pabyHeader),
                                    static_cast<std::size_t>(info->nHeaderBytes));
        switch (varnolt::RecogniseGridHead(head)) {
            case varnolt::GridHead::Declared:
                return TRUE;
            case varnolt::GridHead::TomsLines:
                return varnolt::HasGridExtension(info->pszFilename) ? TRUE : FALSE;
            case varnolt::GridHead::None:
                break;
        }
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Metadata values as GDAL writes them into XML and JSON: ASCII where the line is not UTF-8, control
// characters as "?", trailing blanks dropped.
std::string MetadataText(std::string_view text) {
    std::string value(text);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    if (!CPLIsUTF8(value.c_str(), static_cast<int>(value.size()))) {
        char* ascii = CPLForceToASCII(value.c_str(), static_cast<int>(value.size()), '?');
        value = ascii;
        CPLFree(ascii);
    }
    for (char& c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return value;
}

// The grid modes as the open option GRID names them: "AUTO", "TOMS", "HEADER".
std::vector<std::string> GridOptionValues() {
    std::vector<std::string> values;
    for (const std::string_view name : varnolt::GridModeNames()) {
        std::string value(name);
        for (char& c : value) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        values.push_back(std::move(value));
    }
    return values;
}

// The driver's names for the choices that the conversion library's causes and reasons mention.
constexpr varnolt::FrontEndTerms kGdalTerms{"the open option GRID=TOMS", "the open option GRID=HEADER",
                                            "the open option PRODUCT", "open option DATE",
                                            "the open option DATE"};

class TomsGridDataset;

class TomsGridBand final : public GDALPamRasterBand {
  public:
    TomsGridBand(TomsGridDataset* dataset, bool raw);

    CPLErr IReadBlock(int blockX, int blockY, void* image) override;
    double GetNoDataValue(int* success) override;
    const char* GetUnitType() override;
    double GetScale(int* success) override;
    double GetOffset(int* success) override;

  private:
    bool RawAndLinear() const;

    const varnolt::GridContents& contents_;
    bool raw_;
    std::string units_;
};

class TomsGridDataset final : public GDALPamDataset {
  public:
    TomsGridDataset(varnolt::GridContents contents, bool raw);
    ~TomsGridDataset() override;

    static GDALDataset* Open(GDALOpenInfo* info);

    CPLErr GetGeoTransform(double* transform) override;
    const OGRSpatialReference* GetSpatialRef() const override { return &srs_; }

    const varnolt::GridContents& Contents() const { return contents_; }

  private:
    static std::unique_ptr<TomsGridDataset> Read(GDALOpenInfo* info);
    void SetGridMetadata();

    varnolt::GridContents contents_;
    std::array<double, 6> geoTransform_{};
    OGRSpatialReference srs_;
};

TomsGridBand::TomsGridBand(TomsGridDataset* dataset, bool raw)
    : contents_(dataset->Contents()), raw_(raw), units_(raw ? "" : dataset->Contents().product.udunits) {
    poDS = dataset;
    nBand = 1;
    eDataType = raw ? GDT_Int16 : GDT_Float32;
    // One block per row: a row is made from the reader's cells on demand.
    nBlockXSize = dataset->GetRasterXSize();
    nBlockYSize = 1;
    if (units_ == "1") {
        units_.clear();
    }
    const varnolt::ProductInfo& product = contents_.product;
    std::string description = product.LongName();
    if (raw) {
        description += " (codes as written)";
    }
    GDALMajorObject::SetDescription(description.c_str());
    GDALMajorObject::SetMetadataItem("PRODUCT", std::string(product.Key()).c_str());
    GDALMajorObject::SetMetadataItem("UNITS", std::string(product.udunits).c_str());
    GDALMajorObject::SetMetadataItem("FILL_CODE", std::to_string(product.fillCode).c_str());
    GDALMajorObject::SetMetadataItem("VALUES", raw ? "codes as written" : "decoded quantity");
}

CPLErr TomsGridBand::IReadBlock(int, int blockY, void* image) {
    const varnolt::GridGeometry& geometry = contents_.geometry;
    if (blockY < 0 || blockY >= geometry.bands) {
        CPLError(CE_Failure, CPLE_IllegalArg, "TOMSGrid: row %d is outside the grid", blockY);
        return CE_Failure;
    }
    // Row 0 is the northernmost band; the reader keeps bands from the south.
    const varnolt::GridWindow row{0, geometry.columns, geometry.bands - 1 - blockY, 1, geometry.west};
    const int fill = contents_.product.fillCode;
    if (raw_) {
        varnolt::CodeSlice(contents_, row, contents_.Decoder(), static_cast<std::int16_t>(fill),
                           static_cast<std::int16_t*>(image));
    } else {
        std::vector<float> values;
        varnolt::DecodedSlice(contents_, row, static_cast<float>(fill), values);
        std::copy(values.begin(), values.end(), static_cast<float*>(image));
    }
    return CE_None;
}

double TomsGridBand::GetNoDataValue(int* success) {
    if (success != nullptr) {
        *success = TRUE;
    }
    return contents_.product.fillCode;
}

const char* TomsGridBand::GetUnitType() {
    return units_.c_str();
}

// The raw codes of a product decoded by a linear rule carry that rule as scale and offset, so that
// "gdal_translate -unscale" gives the quantity; other rules have neither.
bool TomsGridBand::RawAndLinear() const {
    return raw_ && contents_.product.Description().rule == varnolt::DecodingRule::Linear;
}

double TomsGridBand::GetScale(int* success) {
    if (success != nullptr) {
        *success = RawAndLinear() ? TRUE : FALSE;
    }
    return RawAndLinear() ? std::pow(10.0, contents_.product.Description().scale) : 1.0;
}

double TomsGridBand::GetOffset(int* success) {
    if (success != nullptr) {
        *success = RawAndLinear() ? TRUE : FALSE;
    }
    return 0.0;
}

TomsGridDataset::TomsGridDataset(varnolt::GridContents contents, bool raw) : contents_(std::move(contents)) {
    const varnolt::GridGeometry& geometry = contents_.geometry;
    nRasterXSize = geometry.columns;
    nRasterYSize = geometry.bands;
    // The edges of the cells whose centres the grid names: west edge of the first column, north edge of
    // the last band. A grid declared from west of -180 degrees starts where a table's first row is, a turn
    // further east.
    geoTransform_ = {varnolt::WithinATurn(geometry.west) - geometry.longitudeStep / 2,
                     geometry.longitudeStep,
                     0.0,
                     geometry.south + (geometry.bands - 0.5) * geometry.latitudeStep,
                     0.0,
                     -geometry.latitudeStep};
    srs_.SetWellKnownGeogCS("WGS84");
    srs_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    SetBand(1, new TomsGridBand(this, raw));
    SetGridMetadata();
}

TomsGridDataset::~TomsGridDataset() {
    FlushCache(true);
}

void TomsGridDataset::SetGridMetadata() {
    const varnolt::ProductInfo& product = contents_.product;
    const auto set = [this](const char* key, std::string_view value) {
        GDALMajorObject::SetMetadataItem(key, MetadataText(value).c_str());
    };
    set("PRODUCT", product.Key());
    set("PRODUCT_NAME", product.Name());
    set("PRODUCT_LONG_NAME", product.LongName());
    set("PRODUCT_FROM", product.SourceText(kGdalTerms));
    set("UNITS", product.udunits);
    if (const std::optional<varnolt::GridDate>& date = contents_.date.date) {
        set("DATE", date->Text());
        set("DATE_KIND", date->Monthly() ? "monthly" : "daily");
        set("DATE_FROM", contents_.date.SourceText(kGdalTerms));
        if (contents_.date.nameDisagrees) {
            set("DATE_IN_FILE_NAME", contents_.date.nameDisagrees->Text());
        }
    }
    for (std::size_t i = 0; i < contents_.headerLines.size(); ++i) {
        set(("HEADER_LINE_" + std::to_string(i + 1)).c_str(), contents_.headerLines[i]);
    }
    set("GRID", contents_.choice.Reason(kGdalTerms));
    if (const std::string warning = contents_.choice.Warning(kGdalTerms); !warning.empty()) {
        set("GRID_WARNING", warning);
    }
}

CPLErr TomsGridDataset::GetGeoTransform(double* transform) {
    std::copy(geoTransform_.begin(), geoTransform_.end(), transform);
    return CE_None;
}

// The whole file read through GDAL's virtual file layer (so /vsimem/, /vsigzip/ and /vsicurl/ work), then
// by the conversion library's reader.
std::unique_ptr<TomsGridDataset> TomsGridDataset::Read(GDALOpenInfo* info) {
    VSILFILE* file = info->fpL;
    // A virtual file reports a failure to read (a damaged compressed stream, a broken connection) as a GDAL
    // error while it still hands over bytes: any error raised during the loading fails the open.
    CPLErrorReset();
    const auto failed = [] {
        return CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal;
    };
    const auto readError = [] {
        return varnolt::ConversionError(std::string("the file cannot be read: ") + CPLGetLastErrorMsg());
    };
    // Read through the handle up to one byte past the limit, never by seeking to the end first: a stream
    // (/vsistdin/) reaches its end only by being read, and an endless one never does.
    if (VSIFSeekL(file, 0, SEEK_SET) != 0) {
        throw varnolt::ConversionError("the file cannot be read from its start");
    }
    std::string bytes;
    std::size_t size = 0;
    while (true) {
        if (size == bytes.size()) {
            if (size > varnolt::kMaxInputBytes) {
                throw varnolt::ConversionError("the file is " + varnolt::InputTooLargeText());
            }
            bytes.resize(std::min(std::max(size * 2, std::size_t{1} << 20), varnolt::kMaxInputBytes + 1));
        }
        const std::size_t done = VSIFReadL(bytes.data() + size, 1, bytes.size() - size, file);
        size += done;
        if (failed()) {
            throw readError();
        }
        if (size < bytes.size()) {
            break;  // its end
        }
    }
    bytes.resize(size);
    if (failed()) {
        throw readError();
    }

    varnolt::TableSettings options;
    const char* grid = CSLFetchNameValueDef(info->papszOpenOptions, "GRID", "AUTO");
    if (const std::optional<varnolt::GridMode> mode = varnolt::GridModeNamed(varnolt::text::Lowered(grid))) {
        options.grid = *mode;
    } else {
        const std::vector<std::string> values = GridOptionValues();
        std::string taken;
        for (std::size_t k = 0; k < values.size(); ++k) {
            taken += (k == 0 ? "" : k + 1 == values.size() ? " or " : ", ") + values[k];
        }
        throw varnolt::ConversionError(std::string("the open option GRID is '") + grid + "'; it takes " +
                                       taken);
    }
    if (const char* product = CSLFetchNameValue(info->papszOpenOptions, "PRODUCT")) {
        options.product = product;
    }
    if (const char* date = CSLFetchNameValue(info->papszOpenOptions, "DATE")) {
        options.date = varnolt::ParseGivenDate(date);
        if (!options.date) {
            throw varnolt::ConversionError(std::string("the open option DATE is '") + date + "'; it takes " +
                                           varnolt::GivenDateForms());
        }
    }
    const bool raw = CPLFetchBool(info->papszOpenOptions, "RAW", false);

    varnolt::GridContents contents =
        varnolt::ReadGridContents(bytes, CPLGetFilename(info->pszFilename), options);
    if (!GDALCheckDatasetDimensions(contents.geometry.columns, contents.geometry.bands)) {
        return nullptr;  // reported by GDAL
    }
    // A damaged declaration read by the TOMS rules, or GRID=TOMS over another declared grid: the raster
    // opens, with a word on what was set aside.
    if (const std::string warning = contents.choice.Warning(kGdalTerms); !warning.empty()) {
        CPLError(CE_Warning, CPLE_AppDefined, "%s: %s", info->pszFilename, warning.c_str());
    }
    // Quantities of a product nobody named: 0 is one, though many zeros may be a fill.
    if (const std::string hint = contents.ZeroFillHint(!raw, "-oo PRODUCT=ozone"); !hint.empty()) {
        CPLError(CE_Warning, CPLE_AppDefined, "%s: %s", info->pszFilename, hint.c_str());
    }
    bytes = std::string();
    return std::make_unique<TomsGridDataset>(std::move(contents), raw);
}

GDALDataset* TomsGridDataset::Open(GDALOpenInfo* info) {
    if (!Identify(info)) {
        return nullptr;
    }
    if (info->eAccess == GA_Update) {
        CPLError(CE_Failure, CPLE_NotSupported, "The TOMSGrid driver does not support update access to %s",
                 info->pszFilename);
        return nullptr;
    }
    // No exception may cross into GDAL: every failure becomes a GDAL error naming the file.
    try {
        std::unique_ptr<TomsGridDataset> dataset = Read(info);
        if (!dataset) {
            return nullptr;
        }
        dataset->SetDescription(info->pszFilename);
        dataset->TryLoadXML(info->GetSiblingFiles());
        dataset->oOvManager.Initialize(dataset.get(), info->pszFilename, info->GetSiblingFiles());
        return dataset.release();
    } catch (const varnolt::ConversionError& error) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", info->pszFilename, error.Worded(kGdalTerms).c_str());
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: not enough memory to read the grid", info->pszFilename);
    } catch (const std::exception& error) {
        CPLError(CE_Failure, CPLE_AppDefined, "%s: %s", info->pszFilename, error.what());
    } catch (...) {
        CPLError(CE_Failure, CPLE_AppDefined, "%s: the grid cannot be read", info->pszFilename);
    }
    return nullptr;
}

// The open options, the products' keys among them.
std::string OpenOptionList() {
    std::string keys;
    for (const varnolt::ProductDescription& description : varnolt::kProducts) {
        keys += "<Value>" + std::string(description.key) + "</Value>";
    }
    std::string modes;
    for (const std::string& value : GridOptionValues()) {
        modes += "<Value>" + value + "</Value>";
    }
    return "<OpenOptionList>"
           "  <Option name='RAW' type='boolean' default='NO' description='The codes as written (Int16) "
           "instead of the decoded quantity (Float32)'/>"
           "  <Option name='GRID' type='string-select' default='AUTO' description='How the grid is chosen: "
           "by the declaration of lines 2 and 3, by the 288 x 180 TOMS rules when they declare none (AUTO); "
           "always by the TOMS rules (TOMS); always by the declaration (HEADER)'>"
           "    " +
           modes +
           "  </Option>"
           "  <Option name='PRODUCT' type='string-select' description='The product to read the file as, "
           "whatever its first line and name say'>" +
           keys +
           "  </Option>"
           "  <Option name='DATE' type='string' description='The date of the file, YYYY-MM-DD for a day or "
           "YYYY-MM for a month, whatever its first line and name say'/>"
           "</OpenOptionList>";
}

}  // namespace

extern "C" void GDALRegister_TOMSGrid() {
    if (!GDAL_CHECK_VERSION(kDriverName)) {
        return;
    }
    if (GDALGetDriverByName(kDriverName) != nullptr) {
        return;
    }
    auto* driver = new GDALDriver();
    driver->SetDescription(kDriverName);
    driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
    driver->SetMetadataItem(GDAL_DMD_LONGNAME, "TOMS/OMI level-3 text grid");
    driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, ExtensionList().c_str());
    driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, OpenOptionList().c_str());
    driver->pfnIdentify = Identify;
    driver->pfnOpen = TomsGridDataset::Open;
    GetGDALDriverManager()->RegisterDriver(driver);
}

extern "C" void GDALRegisterMe() {
    GDALRegister_TOMSGrid();
}
