#pragma once

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/Plugin.h>

#include <string>

namespace svl {

class DataSet;
class PluginProgress;

/// What a factory receives to make a plugin object; plugins read the kind they need.
class SVL_EXPORT PluginContext {
public:
    virtual ~PluginContext();
};

/// The context of an algorithm: the graph to work on and, for property algorithms, the
/// property that receives the result. Pointers are borrowed, never owned.
class SVL_EXPORT AlgorithmContext : public PluginContext {
public:
    Graph* graph = nullptr;
    PropertyInterface* result = nullptr;
    DataSet* dataSet = nullptr;
    PluginProgress* pluginProgress = nullptr;
};

class SVL_EXPORT Algorithm : public Plugin {
public:
    /// Reads graph, dataSet and pluginProgress from an AlgorithmContext; a null or other
    /// context leaves them null.
    explicit Algorithm(const PluginContext* context);
    std::string icon() const override;
    std::string category() const override;
    /// True when the algorithm accepts `graph`; otherwise false with errorMessage filled.
    /// The base accepts everything and leaves the message alone.
    virtual bool check(std::string& errorMessage);
    /// Does the work; false when it could not.
    virtual bool run() = 0;

protected:
    Graph* graph = nullptr;
    PluginProgress* pluginProgress = nullptr;
    DataSet* dataSet = nullptr;
};

class SVL_EXPORT PropertyAlgorithm : public Algorithm {
public:
    explicit PropertyAlgorithm(const PluginContext* context);
    std::string category() const override;
};

/// A property algorithm whose result is a Property; `result` is null when the context carries
/// no property of that type.
template <class Property>
class TemplateAlgorithm : public PropertyAlgorithm {
public:
    explicit TemplateAlgorithm(const PluginContext* context) : PropertyAlgorithm(context) {
        if (auto* c = dynamic_cast<const AlgorithmContext*>(context)) {
            result = dynamic_cast<Property*>(c->result);
        }
    }

protected:
    Property* result = nullptr;
};

class SVL_EXPORT LayoutAlgorithm : public TemplateAlgorithm<LayoutProperty> {
public:
    explicit LayoutAlgorithm(const PluginContext* context);
    std::string category() const override;
};

} // namespace svl
