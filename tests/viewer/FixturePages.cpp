// Writes the pages the browser test opens that the tool cannot make from a file: names no
// reader accepts (invalid UTF-8, control characters), labels, and a hostile graph name.
#include <cstdio>
#include <string>

#include "HostileGraph.h"

int main(int argc, char** argv) {
    using namespace svl::cli;
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewer_fixture_pages FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    try {
        test::HostileDrawing hostile;
        OutputFile file(folder + "/hostile.html");
        writeHtml(hostile.drawing(), file.sink());
        file.commit();
    } catch (const OutputError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return 1;
    }
    return 0;
}
