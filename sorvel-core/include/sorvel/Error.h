#pragma once

#include <sorvel/SorvelExport.h>

#include <iosfwd>

namespace svl {

/// The framework's stream for diagnostic lines; standard error unless redirected.
SVL_EXPORT std::ostream& error();
/// Sends error() to `stream` from now on; nullptr goes back to standard error. The stream
/// must outlive its use.
SVL_EXPORT void setErrorStream(std::ostream* stream);

} // namespace svl
