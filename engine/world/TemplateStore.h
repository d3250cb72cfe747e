#pragma once
// Object templates: JSON files under the resource root that describe a node
// tree with its components. The store loads each template once, keeps it
// parsed, and builds instances of it in the World's scene. A World service:
//   auto& templates = world.SetService(std::make_unique<engine::TemplateStore>(world));
//   game::RegisterComponentTypes(templates.Registry());
//   engine::Node& ui = templates.Instantiate("Prefab/UI/MainUI", uiRoot);  // "MainUI(Clone)"
//
// File format (resource path + ".json", e.g. res/Prefab/UI/MainUI.json):
//
//   {
//     "name": "MainUI",                  required; the root's name is the
//                                        file's base name
//     "active": true,                    optional, default true
//     "layer": "UI",                     optional: 0..31 or a layer name
//                                        (engine/scene/Layers.h); a node
//                                        without one takes its parent's,
//                                        the root defaults to 0
//     "transform": {                     optional, local to the parent
//       "position": [0, 0, 0],           default [0, 0, 0]
//       "rotation": [0, 180, 0],         Euler degrees (z, then x, then y),
//                                        default [0, 0, 0]
//       "scale": [1, 1, 1]               default [1, 1, 1]
//     },
//     "components": [                    optional, attached in this order
//       { "type": "Text", "text": "0", "enabled": true }
//     ],
//     "children": [                      optional, in sibling order
//       { "name": "top", "children": [ ... ] },
//       { "template": "Prefab/UI/CarItem",  a nested template: its whole
//         "name": "pos1",                   tree, renamed (default: the
//         "active": false,                  nested template's name, no
//         "layer": 5,                       "(Clone)"), with these fields
//         "transform": { "position": [0, 40, 0] } }  replacing its root's
//     ]
//   }
//
// Every field is checked: an unknown field, a value of the wrong kind, a
// duplicate key or a component type the registry lacks fails the load.
// Component properties are checked by their factories (ComponentRegistry.h).
// Node names are non-empty and hold no '/', since '/' separates the names of
// a path. Nested templates may nest others; a cycle fails the load.
//
// Errors are TemplateError, naming the template and the place:
//   TemplateStore::Load(): Template "Prefab/UI/X": not found (<file>)
//   TemplateStore::Instantiate(): Template "Prefab/UI/MainUI": node
//   "MainUI/top/coinText" component #1 "Text": unknown property "colour"

#include "engine/world/ComponentRegistry.h"
#include "engine/world/TemplateError.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;
class ResourceStore;
class World;

class TemplateStore {
public:
    // What instantiating appends to the root's name.
    static constexpr std::string_view kCloneSuffix = "(Clone)";

    explicit TemplateStore(World& world, ComponentRegistry registry = {});
    ~TemplateStore();
    TemplateStore(const TemplateStore&) = delete;
    TemplateStore& operator=(const TemplateStore&) = delete;

    // Types may be added at any time; a template that failed for want of a
    // type loads once it is registered.
    ComponentRegistry& Registry() { return registry; }

    // Parses and checks the template and every template it nests, and
    // caches them; a later call is a lookup. Throws TemplateError.
    void Load(std::string_view path);
    bool IsLoaded(std::string_view path) const;

    // Builds an instance under parent (nullptr: a root of the scene), named
    // "<template name>(Clone)". The whole tree, its components and their
    // node references exist before any Awake of the instance runs (one
    // Scene::AwakeBatch), and every Awake runs before any Start. When
    // building fails nothing of the instance stays in the hierarchy (it is
    // destroyed, no component of it ever wakes) and TemplateError is thrown.
    Node& Instantiate(std::string_view path, Node* parent = nullptr);

    // Another instance of the template that `original` is the root of (a
    // node Instantiate returned, or the root of a nested template inside
    // one), under parent, named "<original's name>(Clone)". The new root
    // takes the original's active flag, layer and local transform as they
    // are now; its children, components and their properties come from the
    // template, so changes made to the original's contents since it was
    // built are not copied. Built like Instantiate (one AwakeBatch, nothing
    // left behind on failure). Throws std::logic_error for a node that is
    // not such a root (CanInstantiateCopy), TemplateError when building fails.
    Node& InstantiateCopy(const Node& original, Node* parent = nullptr);
    static bool CanInstantiateCopy(const Node& node);

    // The name with every "(Clone)" removed, as callers that key objects by
    // their template's name want it.
    static std::string WithoutCloneSuffix(std::string name);

    // Template files read and parsed once for many Worlds (a fuzz target or
    // a test builds hundreds of them on one res/). Immutable once made, so
    // any number of stores may share one. A store handed one takes a file's
    // parsed JSON from it only while the file still holds the very text that
    // was parsed, so it loads exactly what it would have loaded without.
    class SharedParses;
    // Every ".json" file under folder (and its subfolders) that parses;
    // those that do not are left to fail in the store that loads them.
    static std::shared_ptr<const SharedParses> ParseAll(const ResourceStore& resources, std::string_view folder);
    void UseSharedParses(std::shared_ptr<const SharedParses> parses) { shared = std::move(parses); }

private:
    struct ComponentDesc;
    struct NodeDesc;
    struct Template;
    struct BuildState;
    class NodeParser;

    std::shared_ptr<const Template> LoadShared(std::string_view path);
    std::shared_ptr<const Template> Parse(const std::string& path);
    // Runs build inside one AwakeBatch; on failure discards what it built
    // and throws TemplateError naming the template.
    Node& BuildGuarded(const Template& tpl, const std::function<void(BuildState&)>& build);
    Node& BuildInstance(const std::shared_ptr<const Template>& tpl, const NodeDesc* reference, Node* parent,
                        int inheritedLayer, BuildState& state, const template_detail::Trail* trail);
    void BuildContents(const Template& tpl, const NodeDesc& desc, Node& node, Node& instanceRoot, int layer,
                       BuildState& state, const template_detail::Trail* trail);
    // Hands the instance's node references their targets and drops them.
    void ResolveRefs(BuildState& state, std::size_t first);
    void Discard(Node& root);

    World& world;
    ComponentRegistry registry;
    std::shared_ptr<const SharedParses> shared;
    std::unordered_map<std::string, std::shared_ptr<const Template>> cache;
    // Templates being loaded, outermost first: a nested path already on it
    // is a cycle.
    std::vector<std::string> loading;
};

} // namespace engine
