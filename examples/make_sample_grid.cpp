// Writes a generated grid file: `make_sample_grid OUTPUT` writes the regular 288 x 180 sample.
#include <cstdio>
#include <string>

#include "grid_generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_grid OUTPUT\n");
        return 2;
    }
    const std::string text = varnolt::examples::MakeGridText();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
