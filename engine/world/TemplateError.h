#pragma once
// A broken object template: missing file, bad JSON, a node or component
// entry the engine cannot build. The message names the function, the
// template's resource path and the place inside it, e.g.
//   TemplateStore::Instantiate(): Template "Prefab/UI/MainUI": node
//   "MainUI/top/coinText" component #1 "Text": unknown property "colour"

#include <stdexcept>
#include <string>

namespace engine {

class TemplateError : public std::runtime_error {
public:
    // function: "TemplateStore::Load" and the like, without the parentheses.
    // detail: the place and the problem ("node \"A/b\": ...").
    TemplateError(const std::string& function, std::string templatePath, std::string detail)
        : std::runtime_error(function + "(): Template \"" + templatePath + "\": " + detail),
          path(std::move(templatePath)),
          problem(std::move(detail))
    {
    }

    // Resource path of the template at fault (the innermost one when the
    // fault sits in a nested template).
    const std::string& TemplatePath() const { return path; }
    // The message after the template's path.
    const std::string& Detail() const { return problem; }

private:
    std::string path;
    std::string problem;
};

} // namespace engine
