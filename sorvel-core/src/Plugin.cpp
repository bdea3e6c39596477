/*
 * Supplies the default answers of a plugin and splits release texts into major and minor numbers,
 * which stay text throughout.
 */
#include <sorvel/Plugin.h>

namespace svl {
namespace {
// The digits before the first '.' of a release text, or after it; "0" where there are none.
std::string releasePart(const std::string& release, bool afterDot) {
    std::size_t begin = 0;
    if (afterDot) {
        // Only the first dot matters, and the scan below stops at the next non-digit: "5.12.3"
        // gives major "5" and minor "12", while "5" alone gives minor "0".
        const std::size_t dot = release.find('.');
        if (dot == std::string::npos) {
            return "0";
        }
        begin = dot + 1;
    }
    std::size_t end = begin;
    while (end < release.size() && release[end] >= '0' && release[end] <= '9') {
        ++end;
    }
    // A part that starts with a non-digit has no leading digits, so "v5.1" has major "0".
    return end == begin ? "0" : release.substr(begin, end - begin);
}
} // namespace

WithParameter::~WithParameter() = default;
WithDependency::~WithDependency() = default;
Plugin::~Plugin() = default;

std::string Plugin::icon() const {
    return ":/sorvel/gui/icons/32/plugin.png";
}

std::string Plugin::major() const {
    return releasePart(release(), false);
}

std::string Plugin::minor() const {
    return releasePart(release(), true);
}

std::string Plugin::sorvelMajor() const {
    return releasePart(sorvelRelease(), false);
}

std::string Plugin::sorvelMinor() const {
    return releasePart(sorvelRelease(), true);
}

int Plugin::id() const {
    return 0;
}

std::string Plugin::programmingLanguage() const {
    return "C++";
}

} // namespace svl
