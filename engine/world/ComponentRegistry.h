#pragma once
// Component types that object templates may name, and what a factory sees
// while it builds one component entry.
//
// A template names a component by its type and lists its properties:
//   { "type": "Text", "text": "0", "fontSize": 28, "color": [1, 0.8, 0, 1] }
// The registry maps "Text" to a factory. The factory attaches the component
// to the node being built and reads the properties it knows through the
// strict readers of ComponentEntry. Every property the factory did not read
// is reported as unknown once it returns, so a misspelt key in a template
// fails loudly instead of leaving a default in place. Two keys belong to the
// store, not to the factory: "type" and "enabled" (false: the component is
// attached disabled).
//
// Factories throw TemplateError through ComponentEntry::Fail (or any other
// exception, which the store rewraps with the entry's place), e.g.
//   TemplateStore::Instantiate(): Template "Prefab/UI/MainUI": node
//   "MainUI/top/coinText" component #1 "Text": unknown property "colour"
//
// The file format itself is described in TemplateStore.h and TEMPLATES.md.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ResourceStore;
class World;

namespace template_detail {

// One nested template on the way down from the instantiated one: which
// template, and the node of the outer template that nests it. Lives on the
// stack while the nested instance is built; only error messages read it.
struct Trail {
    std::string_view templatePath;
    std::string_view nodePath;
    const Trail* outer = nullptr;
};

// Where a component entry sits, for error messages.
struct Site {
    std::string_view templatePath;
    std::string_view nodePath;
    std::size_t index = 0;
    std::string_view type;
    const Trail* trail = nullptr;
};

// A node reference waiting for the whole instance to exist.
struct PendingRef {
    Site site;
    std::string_view key;
    std::string_view path;
    Node* base = nullptr;
    Node* instanceRoot = nullptr;
    std::function<void(Node&)> assign;
};

// "node \"A/b\" component #1 \"Text\"" plus the nesting trail.
std::string Describe(const Site& site);
// " (nested in Template \"P\" at node \"X/y\" ...)", or empty.
std::string DescribeTrail(const Trail* trail);

} // namespace template_detail

// Value types a property can be read as: [x, y] for Vec2, [x, y, z] for
// Vec3, [r, g, b] or [r, g, b, a] in 0..1 for Color.
template <typename T>
concept TemplateValue = std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, float> ||
                        std::same_as<T, std::string> || std::same_as<T, Vec2> || std::same_as<T, Vec3> ||
                        std::same_as<T, Color>;

class ComponentEntry {
public:
    ComponentEntry(const ComponentEntry&) = delete;
    ComponentEntry& operator=(const ComponentEntry&) = delete;

    World& GetWorld() const { return world; }
    ResourceStore& Resources() const { return resources; }
    Node& GetNode() const { return node; }
    // Resource path of the template that holds this entry ("Prefab/UI/CarItem").
    std::string_view TemplatePath() const { return site.templatePath; }
    // Path of the node from its template's root ("CarItem/icon").
    std::string_view NodePath() const { return site.nodePath; }
    // Position of the entry in the node's "components" list.
    std::size_t Index() const { return site.index; }
    std::string_view Type() const { return site.type; }
    // The whole entry object, "type" included. Reading it directly does not
    // count as reading a property; use Raw() for that.
    const nlohmann::ordered_json& Json() const { return json; }

    // Attaches a new T to the node being built; its Awake waits until the
    // whole instance exists.
    template <typename T, typename... Args>
    T& Add(Args&&... args)
    {
        return node.AddComponent<T>(std::forward<Args>(args)...);
    }

    bool Has(std::string_view key) const;

    // Strict typed reads. Without a fallback the property is required. A
    // float accepts any number, an int only a whole-number literal, a bool
    // only true/false.
    template <TemplateValue T>
    T Get(std::string_view key);
    template <TemplateValue T>
    T Get(std::string_view key, T fallback)
    {
        return Has(key) ? Get<T>(key) : fallback;
    }

    // A string property that must be one of the given names.
    template <typename E>
    E GetEnum(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> names)
    {
        const std::string value = Get<std::string>(key);
        for (const auto& [name, e] : names)
            if (name == value) return e;
        FailEnum(key, value, Names(names));
    }
    template <typename E>
    E GetEnum(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> names, E fallback)
    {
        return Has(key) ? GetEnum(key, names) : fallback;
    }

    // The raw value of a property (counts as read). Raw throws when the
    // property is missing; RawIfPresent gives nullptr.
    const nlohmann::ordered_json& Raw(std::string_view key);
    const nlohmann::ordered_json* RawIfPresent(std::string_view key);

    // A string property naming a resource ("Texture/Gift/box"); fails unless
    // the resource exists with this extension.
    std::string GetResource(std::string_view key, std::string_view extension);
    // A string property naming a picture ("Texture/Floor/asphalt"): fails
    // only for a path the resource store refuses. A picture that is missing
    // is the picture cache's to report and replace, never a broken template.
    std::string GetPicturePath(std::string_view key);

    // A string property naming another node of the same instance: a path
    // below this node ("Viewport/Content"), "." for this node, or a path
    // from the root of the template that holds the entry ("/", "/top/bar").
    // assign runs once the whole instance exists, before any Awake. A path
    // that names no node fails the instantiation. Returns whether the
    // property is present (a missing required one fails at once).
    bool NodeRef(std::string_view key, std::function<void(Node&)> assign, bool required = true);

    // Marks a property as read without reading it.
    void Ignore(std::string_view key);

    [[noreturn]] void Fail(std::string_view problem) const;
    [[noreturn]] void FailProperty(std::string_view key, std::string_view problem) const;

private:
    friend class TemplateStore;
    ComponentEntry(World& world, ResourceStore& resources, Node& node, const nlohmann::ordered_json& json,
                   template_detail::Site site, Node& instanceRoot, std::vector<template_detail::PendingRef>& refs);

    struct Member {
        const std::string* key = nullptr;
        const nlohmann::ordered_json* value = nullptr;
    };
    // The member with this key (nulls when absent); marks it as read.
    Member Take(std::string_view key);
    const nlohmann::ordered_json& Require(std::string_view key);
    // Throws for the first member that no reader took.
    void RejectUnread() const;
    template <typename E>
    static std::string Names(std::initializer_list<std::pair<std::string_view, E>> names)
    {
        std::string out;
        for (const auto& [name, e] : names) out += (out.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        return out;
    }
    [[noreturn]] void FailEnum(std::string_view key, const std::string& value, const std::string& allowed) const;

    World& world;
    ResourceStore& resources;
    Node& node;
    const nlohmann::ordered_json& json;
    template_detail::Site site;
    Node& instanceRoot;
    std::vector<template_detail::PendingRef>& refs;
    // One bit per member of the entry object, in document order.
    std::uint64_t taken = 0;
};

template <>
bool ComponentEntry::Get<bool>(std::string_view key);
template <>
int ComponentEntry::Get<int>(std::string_view key);
template <>
float ComponentEntry::Get<float>(std::string_view key);
template <>
std::string ComponentEntry::Get<std::string>(std::string_view key);
template <>
Vec2 ComponentEntry::Get<Vec2>(std::string_view key);
template <>
Vec3 ComponentEntry::Get<Vec3>(std::string_view key);
template <>
Color ComponentEntry::Get<Color>(std::string_view key);

class ComponentRegistry {
public:
    // Builds the component of one entry: attaches it to entry.GetNode()
    // (through entry.Add<T>()) and returns it.
    using Factory = std::function<Component&(ComponentEntry&)>;

    // Throws std::logic_error when the type is already registered.
    void Register(std::string type, Factory factory);

    // The common case: attach a default-constructed T, then let configure
    // read the properties (none when configure is empty).
    template <typename T>
    void Register(std::string type, std::function<void(T&, ComponentEntry&)> configure = {})
    {
        Register(std::move(type), [configure = std::move(configure)](ComponentEntry& entry) -> Component& {
            T& component = entry.Add<T>();
            if (configure) configure(component, entry);
            return component;
        });
    }

    bool Has(std::string_view type) const { return factories.find(type) != factories.end(); }
    // The factory for a type, or nullptr. The pointer stays valid for the
    // registry's life (types are never removed).
    const Factory* Find(std::string_view type) const;
    // Every registered type, sorted.
    std::vector<std::string> Types() const;

private:
    std::map<std::string, Factory, std::less<>> factories;
};

} // namespace engine
