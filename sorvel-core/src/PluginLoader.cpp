/*
 * Loads plugin libraries with dlopen and runs layout plugins by name. A library registers its
 * factories from its static constructors while dlopen runs, so success is judged by what the
 * PluginLister holds afterwards and not by the handle alone. loadPlugins applies loadPluginLibrary
 * to each .so file in a folder and gathers the failures, and applyLayoutAlgorithm then creates,
 * checks and runs a registered plugin.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "PluginRegistry.h"

namespace svl {
namespace {

// The load address of the library behind `handle`, as dladdr reports it for its symbols.
const void* libraryBase(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const void*>(map->l_addr);
}

bool registersSomething(void* handle) {
    const void* base = libraryBase(handle);
    // A registered factory whose address falls in the library at base shows that this library
    // registered it. dladdr returns 0 when no loaded object contains the address.
    for (const void* factory : detail::registeredFactories()) {
        Dl_info info{};
        if (dladdr(factory, &info) != 0 && info.dli_fbase == base) {
            return true;
        }
    }
    return false;
}

} // namespace

bool loadPluginLibrary(const std::string& path, std::string& errorMessage) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        errorMessage = path + ": no such file";
        return false;
    }
    if (fs::is_directory(status)) {
        errorMessage = path + ": a folder, not a shared library";
        return false;
    }
    // A path without a slash would make dlopen search the library path instead of this file.
    const fs::path absolute = fs::absolute(path, ec);
    // If the absolute path cannot be formed, the path is tried as given.
    const std::string target = ec ? path : absolute.string();
    // Has to be read before dlopen, because registration happens inside that call.
    const unsigned before = PluginLister::registeredCount();
    // RTLD_NOW resolves every symbol at once, so a missing one fails here with a message and not
    // later in a call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries
    // loaded afterwards.
    void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        errorMessage = path + ": not a loadable shared library (" +
                       (why != nullptr ? why : "unknown reason") + ")";
        return false;
    }
    // A library loaded before (by us or by the linker) runs no constructors again; it still
    // counts as loaded when its factories are in the registry.
    if (PluginLister::registeredCount() > before || registersSomething(handle)) {
        // The handle is left open on purpose: the registry points to factories inside the library,
        // and unloading it would leave those pointers dangling.
        return true;
    }
    // Also reached when all of the library's plugin names were already taken; the registry kept
    // none of its factories, so nothing there points into it.
    dlclose(handle);
    errorMessage = path + ": registers no plugin";
    return false;
}

unsigned loadPlugins(const std::string& directory, std::string& errorMessage) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> libraries;
    // The error_code forms end the loop on failure and do not throw, so a folder that cannot be
    // opened yields 0.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Separate from ec, so that a failed type query on one entry does not end the whole
        // listing.
        std::error_code typeError;
        if (p.extension() == ".so" && !it->is_directory(typeError)) {
            libraries.push_back(p);
        }
    }
    // Directory order is unspecified, but the first registration of a name wins; sorting makes the
    // winner the same on every run.
    std::sort(libraries.begin(), libraries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    unsigned loaded = 0;
    for (const fs::path& p : libraries) {
        std::string why;
        if (loadPluginLibrary(p.string(), why)) {
            ++loaded;
        } else {
            // Failures are appended one per line, and the remaining libraries are still tried.
            errorMessage += why + "\n";
        }
    }
    return loaded;
}

bool applyLayoutAlgorithm(Graph* graph, const std::string& name, LayoutProperty* layout,
                          std::string& errorMessage) {
    // Declared before plugin so that it is destroyed after it; the plugin is given its address.
    AlgorithmContext context;
    context.graph = graph;
    context.result = layout;
    const std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(name, &context));
    if (plugin == nullptr) {
        errorMessage = name + ": no such plugin";
        return false;
    }
    auto* layoutAlgorithm = dynamic_cast<LayoutAlgorithm*>(plugin.get());
    if (layoutAlgorithm == nullptr) {
        errorMessage = name + ": not a layout algorithm";
        return false;
    }
    // check gets errorMessage to fill in itself, so no text is added here.
    if (!layoutAlgorithm->check(errorMessage)) {
        return false;
    }
    if (!layoutAlgorithm->run()) {
        errorMessage = name + ": the layout failed";
        return false;
    }
    return true;
}

} // namespace svl
