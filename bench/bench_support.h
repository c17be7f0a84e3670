#pragma once

// What the benchmark programs share: a regular 288 x 180 grid file to convert, and a reporter that keeps
// each benchmark's time so that a program can print the ratios its goals are stated in.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid_generator.h"

namespace varnolt::bench {

// A scratch folder holding `grid.epr`, a regular grid, and the path `grid.txt` for its table; removed at the
// end of the program.
struct BenchFiles {
    std::filesystem::path dir;
    std::string input;
    std::string output;

    BenchFiles() {
        dir = std::filesystem::temp_directory_path() /
              ("varnolt-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir);
        input = (dir / "grid.epr").string();
        output = (dir / "grid.txt").string();
        std::ofstream(input, std::ios::binary) << examples::MakeGridText();
    }
    ~BenchFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;
};

// The files of this program, made on first use.
inline BenchFiles& TheFiles() {
    static BenchFiles files;
    return files;
}

// The console report, with each benchmark's adjusted real time kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "LABEL = RATIO (GOAL)" for the time of `numerator` over that of `denominator`, when both ran.
    void PrintRatio(const std::string& numerator, const std::string& denominator, const char* label,
                    const char* goal) const {
        const auto top = times_.find(numerator);
        const auto bottom = times_.find(denominator);
        if (top != times_.end() && bottom != times_.end() && bottom->second > 0) {
            std::printf("%s = %.2f (%s)\n", label, top->second / bottom->second, goal);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace varnolt::bench
