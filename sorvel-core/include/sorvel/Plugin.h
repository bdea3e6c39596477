#pragma once

#include <sorvel/SorvelExport.h>

#include <string>
#include <vector>

namespace svl {

/// A parameter a plugin declares.
struct ParameterDescription {
    std::string name;
    std::string type;
    std::string help;
    std::string defaultValue;
    bool mandatory = false;
};

/// Another plugin a plugin needs.
struct Dependency {
    std::string factoryName;
    std::string pluginName;
    std::string pluginRelease;
};

class SVL_EXPORT WithParameter {
public:
    virtual ~WithParameter();
    const std::vector<ParameterDescription>& getParameters() const { return m_parameters; }

protected:
    void addParameter(const ParameterDescription& p) { m_parameters.push_back(p); }

private:
    std::vector<ParameterDescription> m_parameters;
};

class SVL_EXPORT WithDependency {
public:
    virtual ~WithDependency();
    const std::vector<Dependency>& getDependencies() const { return m_dependencies; }

protected:
    void addDependency(const Dependency& d) { m_dependencies.push_back(d); }

private:
    std::vector<Dependency> m_dependencies;
};

/// Anything a plugin library registers. Identity texts are returned by value.
class SVL_EXPORT Plugin : public WithParameter, public WithDependency {
public:
    ~Plugin() override;
    virtual std::string icon() const;
    virtual std::string category() const = 0;
    virtual std::string name() const = 0;
    virtual std::string group() const = 0;
    virtual std::string author() const = 0;
    virtual std::string date() const = 0;
    virtual std::string info() const = 0;
    virtual std::string release() const = 0;
    virtual std::string sorvelRelease() const = 0;
    /// The numbers before and after the first '.' of release(); 0 where there is none.
    virtual std::string major() const;
    virtual std::string minor() const;
    /// The same for sorvelRelease().
    virtual std::string sorvelMajor() const;
    virtual std::string sorvelMinor() const;
    /// 0: plugins of this framework carry no numeric id of their own.
    virtual int id() const;
    /// "C++".
    virtual std::string programmingLanguage() const;
};

} // namespace svl
