#pragma once

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>

#include <string>

namespace svl {

/// Loads a plugin library, which registers its plugins while it loads. False, with a message
/// naming the file and the reason, when the file is missing, is not a loadable shared library,
/// or registers nothing. Loading a library that is already loaded succeeds and does nothing.
SVL_EXPORT bool loadPluginLibrary(const std::string& path, std::string& errorMessage);

/// Loads every shared library (*.so) of `directory`, in name order; returns how many loaded.
/// Failures are appended to errorMessage, one line each; a missing folder loads nothing.
SVL_EXPORT unsigned loadPlugins(const std::string& directory, std::string& errorMessage);

/// Makes the named layout plugin for (graph, layout), runs check and then run, and deletes the
/// plugin. False with check's message when the graph is refused, or with a message of its own
/// when the name is unknown, is not a layout, or run fails.
SVL_EXPORT bool applyLayoutAlgorithm(Graph* graph, const std::string& name,
                                     LayoutProperty* layout, std::string& errorMessage);

} // namespace svl
