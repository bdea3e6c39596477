#pragma once

#include <sorvel/Plugin.h>

#include <string>
#include <vector>

namespace svl {

class PluginContext;

/// Makes the plugin objects of one plugin. A library defines one global factory whose
/// constructor registers it.
class SVL_EXPORT FactoryInterface {
public:
    virtual ~FactoryInterface();
    /// A new plugin object bound to `context` (which may be null for an identity query); the
    /// caller deletes it.
    virtual Plugin* createPluginObject(PluginContext* context) = 0;
};

/// The identity texts of a registered plugin, read once at registration.
struct PluginInfo {
    std::string name;
    std::string category;
    std::string group;
    std::string author;
    std::string date;
    std::string info;
    std::string release;
    std::string sorvelRelease;
};

/// The process-wide registry of plugins, by name.
class SVL_EXPORT PluginLister {
public:
    /// Keeps f under the name of the plugin it makes. A second registration under a name
    /// already taken is refused with a line on error(). The factory is borrowed: it must live
    /// as long as its library stays loaded.
    static void registerPlugin(FactoryInterface* f);
    static bool pluginExists(const std::string& name);
    /// A new plugin object of the named plugin, or nullptr when no such plugin is registered.
    static Plugin* getPluginObject(const std::string& name, PluginContext* context);
    /// The registered plugin's texts, or nullptr.
    static const PluginInfo* pluginInformation(const std::string& name);
    /// Every registered plugin, sorted by name.
    static std::vector<PluginInfo> availablePlugins();
    /// How many plugins are registered; grows by one per accepted registration.
    static unsigned registeredCount();
};

} // namespace svl
