// varnolt-convert: the command-line front end of the conversion.
#include "tool.h"

int main(int argc, char** argv) {
    return varnolt::cli::RunTool(argc, argv);
}
