// varnolt-convert: the command-line front end of the conversion.
#include <string>
#include <vector>

#include "tool.h"
#include "tool_platform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = varnolt::platform::CommandLine(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    pointers.push_back(nullptr);
    return varnolt::cli::RunTool(static_cast<int>(arguments.size()), pointers.data());
}
