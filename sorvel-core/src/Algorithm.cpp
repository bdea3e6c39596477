/*
 * Passes a plugin's context up the constructor chain to Algorithm, which copies graph, dataSet and
 * pluginProgress from it, while each level names its own category.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/Categories.h>

namespace svl {

PluginContext::~PluginContext() = default;

Algorithm::Algorithm(const PluginContext* context) {
    // The cast yields null for a null context or one of another type, and the three members are
    // then not assigned here.
    if (const auto* c = dynamic_cast<const AlgorithmContext*>(context)) {
        graph = c->graph;
        dataSet = c->dataSet;
        pluginProgress = c->pluginProgress;
    }
}

std::string Algorithm::icon() const {
    return ":/sorvel/gui/icons/32/plugin_algorithm.png";
}

std::string Algorithm::category() const {
    return ALGORITHM_CATEGORY;
}

// Accepts every input and leaves the message untouched.
bool Algorithm::check(std::string& /*errorMessage*/) {
    return true;
}

PropertyAlgorithm::PropertyAlgorithm(const PluginContext* context) : Algorithm(context) {}

std::string PropertyAlgorithm::category() const {
    return PROPERTY_ALGORITHM_CATEGORY;
}

LayoutAlgorithm::LayoutAlgorithm(const PluginContext* context)
    : TemplateAlgorithm<LayoutProperty>(context) {}

std::string LayoutAlgorithm::category() const {
    return LAYOUT_ALGORITHM_CATEGORY;
}

} // namespace svl
