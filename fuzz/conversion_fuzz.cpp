// libFuzzer target: one whole conversion in memory on arbitrary bytes.
//
// The first kControlBytes bytes choose the run, the rest is the grid file:
//   byte 0, bit 0   bounds filter on          bit 1   999 filter on
//           bit 2   comma as decimal separator
//           bits 3-4  what LineDone flips at the chosen line: nothing, the bounds flag, the 999 flag or the
//                     separator (so a change from inside a notification is exercised)
//           bits 6-7  fault: 0 and 1 none, 2 the sink fails from its Nth write on, 3 LineDone throws at the
//                     chosen line
//   bytes 1-2  the chosen line (3 to 2162); byte 1 also gives N for the failing sink
//   bytes 3-6  west, east, south and north of the box in whole degrees, in any order
// A text file starts with bytes below 0x80, so a grid file used as a seed runs without a fault.
//
// Every run is checked against a plain model of the conversion written here from the file layout, byte for
// byte, and the table it produced is checked on its own: the header, CR LF after every row, IDs 1, 2, 3...
// without gaps, three fields before the value, longitudes odd multiples of 1/8 within -180 to 180,
// latitudes ending in .5 within -90 to 90, and a run that fails exactly when the input has fewer than 2163
// lines or a data line that would not give the whole 288 x 180 grid (the first such line named).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_pass.h"
#include "fuzz_check.h"
#include "grid/grid_reading.h"

namespace {

constexpr std::size_t kControlBytes = 7;
constexpr std::size_t kFirstData = 3;
constexpr std::size_t kLastData = 2162;

using varnolt::fuzz::Check;
using varnolt::fuzz::Fail;

enum class Flip { None, Bounds, Ignore999, Separator };
enum class Fault { None, SinkFails, NotificationThrows };

struct Run {
    varnolt::ConversionBounds bounds;
    varnolt::ConversionFlags flags;
    char separator = '.';
    Flip flip = Flip::None;
    Fault fault = Fault::None;
    std::size_t chosenLine = kFirstData;
    int failingWrite = 1;
};

Run ReadControls(const std::uint8_t* c) {
    Run run;
    run.flags.BoundsEnabled = (c[0] & 1) != 0;
    run.flags.Ignore999 = (c[0] & 2) != 0;
    run.separator = (c[0] & 4) != 0 ? ',' : '.';
    run.flip = static_cast<Flip>((c[0] >> 3) & 3);
    const int fault = c[0] >> 6;
    run.fault = fault == 2 ? Fault::SinkFails : fault == 3 ? Fault::NotificationThrows : Fault::None;
    run.chosenLine =
        kFirstData + (static_cast<std::size_t>(c[1]) | static_cast<std::size_t>(c[2]) << 8) % 2160;
    run.failingWrite = 1 + c[1] % 4;
    run.bounds.West = c[3] * 361 / 256 - 180;
    run.bounds.East = c[4] * 361 / 256 - 180;
    run.bounds.South = c[5] * 181 / 256 - 90;
    run.bounds.North = c[6] * 181 / 256 - 90;
    return run;
}

struct InjectedFault {};

// Accepts writes until the Nth, which and every later one fail as a full disk would.
class FailingSink final : public varnolt::OutputSink {
  public:
    explicit FailingSink(int failingWrite) : failingWrite_(failingWrite) {}
    void Write(const char* data, std::size_t size) override {
        Check(!closed, "write after close");
        if (++writes_ >= failingWrite_) {
            throw varnolt::ConversionError("injected write failure");
        }
        bytes.append(data, size);
    }
    void Close() override { closed = true; }
    void CloseQuietly() noexcept override { closed = true; }

    std::string bytes;
    bool closed = false;

  private:
    int failingWrite_;
    int writes_ = 0;
};

class Progress final : public varnolt::ConversionProgress {
  public:
    Progress(Run& run, varnolt::ConversionFlags& flags, varnolt::NumberFormat& format)
        : run_(run), flags_(flags), format_(format) {}

    void Started() override {
        Check(!started && !loaded, "Started out of order");
        started = true;
    }
    void LinesLoaded(std::size_t count) override {
        Check(started && !loaded, "LinesLoaded out of order");
        loaded = true;
        lineCount = count;
    }
    void LineDone(std::size_t index) override {
        Check(loaded, "LineDone before LinesLoaded");
        Check(index == nextLine, "LineDone index out of order");
        ++nextLine;
        if (index != run_.chosenLine) {
            return;
        }
        if (run_.fault == Fault::NotificationThrows) {
            throw InjectedFault{};
        }
        switch (run_.flip) {
            case Flip::Bounds:
                flags_.BoundsEnabled = !flags_.BoundsEnabled;
                break;
            case Flip::Ignore999:
                flags_.Ignore999 = !flags_.Ignore999;
                break;
            case Flip::Separator:
                format_.decimalSeparator = format_.decimalSeparator == '.' ? ',' : '.';
                break;
            case Flip::None:
                break;
        }
    }

    bool started = false;
    bool loaded = false;
    std::size_t lineCount = 0;
    std::size_t nextLine = kFirstData;

  private:
    Run& run_;
    varnolt::ConversionFlags& flags_;
    varnolt::NumberFormat& format_;
};

// The model: lines end at CR, LF, CR LF or NUL (which also ends the text), a data line longer than 60
// characters holds 25 three-character cells, a shorter one 13 and then ends its band, one of exactly 60
// none; a data line begins with a blank, each of its fields is well formed (IsWellFormedField), and after
// them come only blanks, or on a closing line the band's label "lat = L" naming the band's latitude; only
// blank lines follow the last band; coordinates printed with three decimals.
std::vector<std::string> ModelLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    const std::size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    while (i < end) {
        std::size_t j = i;
        while (j < end && text[j] != '\r' && text[j] != '\n') {
            ++j;
        }
        lines.push_back(text.substr(i, j - i));
        i = j;
        if (i < end && text[i] == '\r') {
            ++i;
        }
        if (i < end && text[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

// Every coordinate of the model is a multiple of 1/8 (starts and steps are), so its thousandths are whole.
void AppendCoordinate(std::string& out, double value, char separator) {
    long long thousandths = std::llround(value * 1000.0);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    out += std::to_string(thousandths / 1000);
    out += separator;
    const int fraction = static_cast<int>(thousandths % 1000);
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
}

constexpr std::size_t kNoFault = static_cast<std::size_t>(-1);

bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether `rest`, the text after the fields of a closing line, is blanks around a label naming `lat`:
// "lat", blanks, "=", blanks, an optional '+', a decimal number within half a unit of its last decimal.
bool IsLabelOf(std::string_view rest, double lat) {
    const std::size_t first = rest.find_first_not_of(" \t");
    const std::size_t last = rest.find_last_not_of(" \t");
    rest = rest.substr(first, last - first + 1);
    if (rest.size() < 3 || (rest[0] | 0x20) != 'l' || (rest[1] | 0x20) != 'a' || (rest[2] | 0x20) != 't') {
        return false;
    }
    std::size_t i = rest.find_first_not_of(" \t", 3);
    if (i == std::string_view::npos || rest[i] != '=') {
        return false;
    }
    i = rest.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos) {
        return false;
    }
    if (rest[i] == '+') {
        ++i;
    }
    // [-]digits[.digits], at least one digit in all.
    const std::string number(rest.substr(i));
    std::size_t at = !number.empty() && number[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    std::size_t dot = std::string::npos;
    for (; at < number.size(); ++at) {
        if (number[at] >= '0' && number[at] <= '9') {
            ++digits;
        } else if (number[at] == '.' && dot == std::string::npos) {
            dot = at;
        } else {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005};
    const std::size_t decimals = dot == std::string::npos ? 0 : number.size() - dot - 1;
    const double rounding = (decimals < 7 ? kHalfUnit[decimals] : 0.0) + 1e-9;
    return std::fabs(std::strtod(number.c_str(), nullptr) - lat) <= rounding;
}

// Whether a data line of `cells` cells holds the text the rules read: a blank, well-formed fields, then
// blanks or, on a closing line, the label of the band at `lat`.
bool IsWellFormedLine(std::string_view line, int cells, double lat) {
    if (line.empty() || line[0] != ' ') {
        return false;
    }
    for (int k = 0; k < cells; ++k) {
        if (!varnolt::fuzz::IsWellFormedField(line.substr(1 + 3 * static_cast<std::size_t>(k), 3))) {
            return false;
        }
    }
    const std::string_view rest = line.substr(1 + 3 * static_cast<std::size_t>(cells));
    return IsBlankText(rest) || (cells == 13 && IsLabelOf(rest, lat));
}

// The first line after the last band that is not blank, or kNoFault.
std::size_t TextAfterTheGrid(const std::vector<std::string>& lines, std::size_t lastData) {
    for (std::size_t index = lastData + 1; index < lines.size(); ++index) {
        if (!IsBlankText(lines[index])) {
            return index;
        }
    }
    return kNoFault;
}

// The table the run must produce up to and including data line `lastLine`, into `out`. A band is 11 full
// lines and a closing line, every field of a line whole: the walk stops before the first data line that
// breaks that, whose index is returned (kNoFault when none up to `lastLine` does).
std::size_t ModelTable(const std::vector<std::string>& lines, Run run, std::size_t lastLine,
                       std::string& out) {
    out.assign("ID\tLon\tLat\tValue\r\n");
    double lon = -180.625;
    double lat = -89.5;
    int id = 1;
    int cellsInBand = 0;
    for (std::size_t index = kFirstData; index <= lastLine && index < lines.size(); ++index) {
        const std::string& line = lines[index];
        std::string latText;
        AppendCoordinate(latText, lat, run.separator);
        const int cells = line.size() > 60 ? 25 : line.size() < 60 ? 13 : 0;
        const std::size_t origin = !line.empty() && line[0] == ' ' ? 1 : 0;
        if (cells == 0 || (cells == 25 && cellsInBand == 275) || (cells == 13 && cellsInBand != 275) ||
            origin + 3 * static_cast<std::size_t>(cells) > line.size() ||
            !IsWellFormedLine(line, cells, lat)) {
            return index;
        }
        cellsInBand += cells;
        for (int k = 0; k < cells; ++k) {
            lon += 1.25;
            const std::size_t start = origin + 3 * static_cast<std::size_t>(k);
            const std::string_view value = std::string_view(line).substr(start, 3);
            const bool suffix = value.find('.') == std::string_view::npos;
            // A longitude past the date line (a band that runs on) is also the place a whole turn back.
            double place = lon;
            while (place > 180.0) {
                place -= 360.0;
            }
            const bool lonInBox = (run.bounds.West <= lon && lon <= run.bounds.East) ||
                                  (run.bounds.West <= place && place <= run.bounds.East);
            const bool inBox = lonInBox && run.bounds.South <= lat && lat <= run.bounds.North;
            if (run.flags.BoundsEnabled && !inBox) {
                continue;
            }
            if (run.flags.Ignore999 && value == "999") {
                continue;
            }
            out += std::to_string(id++);
            out += '\t';
            AppendCoordinate(out, lon, run.separator);
            out += '\t';
            out += latText;
            out += '\t';
            out += value;
            if (suffix) {
                out += ".0";
            }
            out += "\r\n";
        }
        if (cells == 13) {
            lat += 1.0;
            lon = -180.625;
            cellsInBand = 0;
        }
        if (index == run.chosenLine) {
            switch (run.flip) {
                case Flip::Bounds:
                    run.flags.BoundsEnabled = !run.flags.BoundsEnabled;
                    break;
                case Flip::Ignore999:
                    run.flags.Ignore999 = !run.flags.Ignore999;
                    break;
                case Flip::Separator:
                    run.separator = run.separator == '.' ? ',' : '.';
                    break;
                case Flip::None:
                    break;
            }
        }
    }
    return kNoFault;
}

// Thousandths of a coordinate printed as [-]digits, separator, three digits.
bool ParseThousandths(std::string_view text, long long& out) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() < 5 || (text[text.size() - 4] != '.' && text[text.size() - 4] != ',')) {
        return false;
    }
    long long value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == text.size() - 4) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

// The properties every table holds, whatever its input: checked on the output alone.
void CheckTable(const std::string& table) {
    const std::string_view header = "ID\tLon\tLat\tValue\r\n";
    if (table.empty()) {
        return;
    }
    Check(table.compare(0, header.size(), header) == 0, "header");
    std::size_t pos = header.size();
    long long id = 1;
    while (pos < table.size()) {
        const std::size_t end = table.find("\r\n", pos);
        Check(end != std::string::npos, "row without CR LF");
        const std::string_view row(table.data() + pos, end - pos);
        Check(row.find('\n') == std::string_view::npos && row.find('\r') == std::string_view::npos,
              "line break inside a row");
        const std::size_t t1 = row.find('\t');
        const std::size_t t2 = row.find('\t', t1 + 1);
        const std::size_t t3 = row.find('\t', t2 + 1);
        Check(t1 != std::string_view::npos && t2 != std::string_view::npos && t3 != std::string_view::npos,
              "fewer than four fields", row);
        char idText[24];
        const int idLength = std::snprintf(idText, sizeof idText, "%lld", id);
        Check(row.substr(0, t1) == std::string_view(idText, static_cast<std::size_t>(idLength)),
              "ID out of sequence", row);
        long long lon = 0;
        long long lat = 0;
        Check(ParseThousandths(row.substr(t1 + 1, t2 - t1 - 1), lon), "longitude form", row);
        Check(ParseThousandths(row.substr(t2 + 1, t3 - t2 - 1), lat), "latitude form", row);
        Check(lon % 250 == 125 || lon % 250 == -125, "longitude not an odd multiple of 1/8", row);
        Check(lat % 1000 == 500 || lat % 1000 == -500, "latitude not ending in .5", row);
        Check(-180000 <= lon && lon <= 180000, "longitude off the globe", row);
        Check(-90000 <= lat && lat <= 90000, "latitude off the globe", row);
        // The value is a well-formed field as the file held it, with ".0" after it.
        const std::string_view value = row.substr(t3 + 1);
        Check(varnolt::fuzz::IsCodeValue(value), "a value no well-formed field gives", row);
        ++id;
        pos = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t controls[kControlBytes] = {};
    const std::size_t taken = size < kControlBytes ? size : kControlBytes;
    if (taken > 0) {
        std::memcpy(controls, data, taken);
    }
    Run run = ReadControls(controls);
    const std::string grid(reinterpret_cast<const char*>(data) + taken, size - taken);

    varnolt::ConversionFlags flags = run.flags;
    varnolt::NumberFormat format{run.separator};
    Progress progress(run, flags, format);
    // The big strings live across runs, so that a run does not map and unmap a table's worth of memory.
    static varnolt::MemorySink memory;
    static std::string model;
    memory.bytes.clear();
    memory.closed = false;
    FailingSink failing(run.failingWrite);
    varnolt::OutputSink& sink =
        run.fault == Fault::SinkFails ? static_cast<varnolt::OutputSink&>(failing) : memory;

    bool conversionError = false;
    bool injected = false;
    std::string cause;
    try {
        varnolt::RunConversionPass(grid, sink, run.bounds, flags, format, progress);
    } catch (const varnolt::ConversionError& e) {
        conversionError = true;
        cause = e.what();
    } catch (const InjectedFault&) {
        injected = true;
    } catch (...) {
        Fail("an exception of another kind left the pass");
    }

    // A file whose lines 2 and 3 declare another grid (or begin a declaration that cannot be read) is not
    // read by the TOMS rules that the model knows: check what holds for every table.
    bool otherRules = false;
    try {
        otherRules = varnolt::ChooseGrid(grid, varnolt::GridMode::Auto).byDeclaration;
    } catch (const varnolt::ConversionError&) {
        otherRules = true;
    }
    if (otherRules) {
        Check(run.fault == Fault::SinkFails ? failing.closed : memory.closed, "output left open");
        const std::string& written = run.fault == Fault::SinkFails ? failing.bytes : memory.bytes;
        Check(written.empty() || written.rfind("ID\tLon\tLat\tValue\r\n", 0) == 0,
              "table without its header");
        Check(run.fault != Fault::None || conversionError || !written.empty(),
              "a finished run wrote nothing");
        return 0;
    }

    const std::vector<std::string> lines = ModelLines(grid);
    const bool enoughLines = lines.size() > kLastData;
    const std::string& table = run.fault == Fault::SinkFails ? failing.bytes : memory.bytes;
    const bool closed = run.fault == Fault::SinkFails ? failing.closed : memory.closed;

    Check(closed, "output left open");
    Check(progress.started && progress.loaded, "notifications missing");
    Check(progress.lineCount == lines.size(), "LinesLoaded count differs from the lines of the input");
    CheckTable(table);

    // The first data line at fault, where the walk must stop with a failure: the too few lines of a short
    // file are named in its place, any other line by its number.
    std::size_t fault = ModelTable(lines, run, kLastData, model);
    // Text after the last band fails the run once every data line is done.
    const bool textAfterGrid =
        fault == kNoFault && enoughLines && TextAfterTheGrid(lines, kLastData) != kNoFault;
    if (textAfterGrid) {
        fault = TextAfterTheGrid(lines, kLastData);
    }
    const auto checkRefusal = [&] {
        Check(conversionError, "a file at fault did not fail");
        if (!enoughLines) {
            Check(cause.find("lines; a grid needs") != std::string::npos,
                  "cause does not name the line count", cause);
        } else {
            const std::string named = "line " + std::to_string(fault + 1);
            Check(
                cause.find(named + " ") != std::string::npos || cause.find(named + ":") != std::string::npos,
                "cause does not name the line at fault", cause);
        }
    };
    switch (run.fault) {
        case Fault::None:
            Check(table == model, "table differs from the model");
            if (fault != kNoFault) {
                checkRefusal();
                Check(progress.nextLine == (textAfterGrid ? kLastData + 1 : fault),
                      "lines done before the line at fault");
            } else if (enoughLines) {
                Check(!conversionError && !injected, "a grid of enough lines failed", cause);
                Check(progress.nextLine == kLastData + 1, "not every data line was done");
            } else {
                checkRefusal();
                Check(progress.nextLine == lines.size() ||
                          (lines.size() < kFirstData && progress.nextLine == kFirstData),
                      "lines done before the failure");
            }
            break;
        case Fault::NotificationThrows:
            if (fault != kNoFault && fault <= run.chosenLine) {
                checkRefusal();
                Check(table == model, "rows written before the line at fault differ");
            } else if (run.chosenLine < lines.size()) {
                Check(injected && !conversionError, "the notification's exception did not pass through");
                ModelTable(lines, run, run.chosenLine, model);
                Check(table == model, "rows written before the throw differ");
            } else {
                checkRefusal();
            }
            break;
        case Fault::SinkFails: {
            // A flush happens between rows, so what the sink took is whole rows of the model table.
            const std::string& whole = model;
            Check(whole.compare(0, table.size(), table) == 0, "rows taken before the failure differ");
            if (conversionError && cause == "injected write failure") {
                Check(table.size() < whole.size() || whole.empty(),
                      "write failure with the whole table taken");
            } else {
                Check(!injected, "unexpected notification exception");
                Check(conversionError == (!enoughLines || fault != kNoFault), "outcome with a failing sink",
                      cause);
            }
            break;
        }
    }
    return 0;
}
