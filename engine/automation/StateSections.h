#pragma once
// Named sections of the automation protocol's "state" reply. Each part of
// the game that wants to be seen adds a section (a function that describes
// it as JSON) while it lives; the state command gathers them in the order
// they were added.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class StateSections {
public:
    using Json = nlohmann::ordered_json;
    using Describe = std::function<Json()>;

    // Replaces a section of the same name. Returns a handle for Remove.
    std::size_t Add(std::string name, Describe describe)
    {
        Remove(name);
        sections.push_back({++last, std::move(name), std::move(describe)});
        return last;
    }
    void Remove(const std::string& name)
    {
        std::erase_if(sections, [&](const Section& s) { return s.name == name; });
    }
    void Remove(std::size_t handle)
    {
        std::erase_if(sections, [&](const Section& s) { return s.handle == handle; });
    }
    // Writes every section into out under its name.
    void DescribeInto(Json& out) const
    {
        for (const auto& s : sections) out[s.name] = s.describe();
    }

private:
    struct Section {
        std::size_t handle;
        std::string name;
        Describe describe;
    };
    std::vector<Section> sections;
    std::size_t last = 0;
};

} // namespace engine
