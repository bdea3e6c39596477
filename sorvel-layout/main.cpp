#include <cstdio>
#include <exception>
#include <new>

#include "Tool.h"

// The one place that catches everything: whatever escapes becomes a message and exit code 2,
// after the unwinding has removed any temporary output file.
int main(int argc, char** argv) {
    try {
        return svl::cli::runTool(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("sorvel-layout: out of memory; the graph is too large for this machine\n",
                   stderr);
    } catch (const svl::cli::OutputError& e) {
        std::fprintf(stderr, "sorvel-layout: %s\n", e.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvel-layout: %s\n", e.what());
    } catch (...) {
        std::fputs("sorvel-layout: unexpected internal error\n", stderr);
    }
    return svl::cli::EXIT_BAD_INPUT;
}
