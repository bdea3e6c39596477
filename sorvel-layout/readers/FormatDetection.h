#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Options.h"

namespace svl::cli {

/// How many leading bytes detectFormat looks at; fewer are fine at the end of a file.
inline constexpr std::size_t DETECTION_BYTES = std::size_t{64} << 10;

/// The format that the first bytes of a file announce: DOT's `graph`/`digraph`/`strict`, GML's
/// `graph [` (or igraph's `Creator` line), XML for GraphML, JSON's `{` or `[`, Pajek's `*Vertices`
/// or `*Network`. Leading byte-order marks, blanks and comments are skipped. Nothing when no
/// format announces itself: the text is then an edge list.
std::optional<InputFormat> detectFormat(std::string_view head);

/// The format's name as -f takes it.
std::string formatName(InputFormat f);

} // namespace svl::cli
