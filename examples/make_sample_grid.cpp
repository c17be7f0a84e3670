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
    return varnolt::examples::WriteGeneratedFile(argv[1], text) ? 0 : 1;
}
