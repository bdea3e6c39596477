#pragma once

#include "Options.h"
#include "Output.h"

namespace svl::cli {

/// The whole tool: parses argv, loads the plugins, reads, lays out, checks and writes. Returns
/// the exit code; throws only what main reports (allocation failure, failed writes).
int runTool(int argc, const char* const* argv);

} // namespace svl::cli
