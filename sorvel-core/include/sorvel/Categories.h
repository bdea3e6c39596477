#pragma once

#include <string>

namespace svl {

// Namespace-scope constants: every unit that includes this header builds its own copies, in
// this order, while it is loaded.
const std::string ALGORITHM_CATEGORY("Algorithm");
const std::string PROPERTY_ALGORITHM_CATEGORY("Property");
const std::string BOOLEAN_ALGORITHM_CATEGORY("Selection");
const std::string COLOR_ALGORITHM_CATEGORY("Coloring");
const std::string DOUBLE_ALGORITHM_CATEGORY("Measure");
const std::string INTEGER_ALGORITHM_CATEGORY("Measure");
const std::string LAYOUT_ALGORITHM_CATEGORY("Layout");
const std::string SIZE_ALGORITHM_CATEGORY("Resizing");
const std::string STRING_ALGORITHM_CATEGORY("Labeling");
const std::string IMPORT_CATEGORY("Import");
const std::string EXPORT_CATEGORY("Export");

} // namespace svl
