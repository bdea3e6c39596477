/*
 * Keeps the process-wide table of plugin factories by plugin name. Registration makes one
 * throwaway plugin to read its description and stores that beside the factory; later lookups
 * answer from the stored copy, and only getPluginObject calls the factory again. A mutex guards
 * each access to the table but is never held while a factory runs.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/Assert.h>
#include <sorvel/Error.h>
#include <sorvel/PluginLister.h>

#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "PluginRegistry.h"

namespace svl {
namespace {

struct Entry {
    // Not owned: nothing here deletes it, so the factory has to live as long as its entry.
    FactoryInterface* factory;
    PluginInfo info;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

// Built on first use: plugin libraries register while they load, which may be before or
// after this unit's own static initialisation.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

FactoryInterface::~FactoryInterface() = default;

void PluginLister::registerPlugin(FactoryInterface* f) {
    SVL_ASSERT(f != nullptr);
    if (f == nullptr) {
        return;
    }
    // Made with a null context just to be asked for its description, so plugin constructors must
    // cope with null. It runs before the lock is taken, which leaves plugin code free to call the
    // lister.
    const std::unique_ptr<Plugin> plugin(f->createPluginObject(nullptr));
    if (plugin == nullptr) {
        error() << "PluginLister: a factory made no plugin object; registration ignored\n";
        return;
    }
    PluginInfo info{plugin->name(), plugin->category(), plugin->group(),   plugin->author(),
                    plugin->date(), plugin->info(),     plugin->release(), plugin->sorvelRelease()};
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Copied because info is moved from on the next line, even when the name turns out to be
    // taken, and the message still needs it.
    const std::string name = info.name;
    if (!r.entries.try_emplace(name, Entry{f, std::move(info)}).second) {
        error() << "PluginLister: a plugin named '" << name
                << "' is already registered; the second registration is ignored\n";
    }
}

bool PluginLister::pluginExists(const std::string& name) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.entries.count(name) != 0;
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
    FactoryInterface* factory = nullptr;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        const auto it = r.entries.find(name);
        if (it == r.entries.end()) {
            return nullptr;
        }
        // Only the pointer is taken under the lock. The mutex is not recursive, so a plugin whose
        // constructor uses the lister would otherwise block itself.
        factory = it->second.factory;
    }
    return factory->createPluginObject(context);
}

const PluginInfo* PluginLister::pluginInformation(const std::string& name) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.entries.find(name);
    // The pointer stays usable after the lock is released: map entries do not move on later
    // insertions, and nothing here erases or rewrites one.
    return it == r.entries.end() ? nullptr : &it->second.info;
}

std::vector<PluginInfo> PluginLister::availablePlugins() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::vector<PluginInfo> result;
    result.reserve(r.entries.size());
    // Map order, so the list comes out sorted by name.
    for (const auto& [name, entry] : r.entries) {
        result.push_back(entry.info);
    }
    return result;
}

unsigned PluginLister::registeredCount() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return static_cast<unsigned>(r.entries.size());
}

namespace detail {
std::vector<const void*> registeredFactories() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::vector<const void*> result;
    for (const auto& [name, entry] : r.entries) {
        result.push_back(entry.factory);
    }
    return result;
}
} // namespace detail

} // namespace svl
