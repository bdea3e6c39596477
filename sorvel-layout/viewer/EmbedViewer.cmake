# Turns viewer.js into a C++ source that defines the script the HTML writer puts into every page.
# Run as `cmake -DINPUT=viewer.js -DOUTPUT=ViewerScript.cpp -P EmbedViewer.cmake`.
#
# The script lands inside a <script> element, whose text ends at the first "</script" and changes
# its parsing after "<!--", so a viewer.js holding either is refused here rather than breaking
# every page the tool writes.
file(READ "${INPUT}" text)
string(TOLOWER "${text}" lower)
foreach(bad "</script" "<!--" "<script")
    string(FIND "${lower}" "${bad}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${INPUT}: contains '${bad}', which would end or confuse the page's "
                            "<script> element; write '<' as \\x3c in strings or reword comments")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Bytes, not a string literal: no escaping to get wrong and no limit on a literal's length.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from viewer.js by EmbedViewer.cmake; edit viewer.js instead.
#include <string_view>

namespace svl::cli {
namespace {
const char SCRIPT[${size}] = {
    ${bytes}};
} // namespace

std::string_view viewerScript() { return std::string_view(SCRIPT, sizeof SCRIPT); }

} // namespace svl::cli
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
