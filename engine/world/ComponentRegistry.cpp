/*
 * Lets component factories read their JSON entry with type checks, and keeps the table of
 * factories by type name. The typed getters go through Require and Take, which marks each member
 * it finds as read; RejectUnread then fails on whatever is left, so it has to run after the
 * factory has done its reading. Bad data ends in Fail, which adds the template, node and component
 * to the message. References to other nodes are not looked up here but queued in refs.
 */
#include "engine/world/ComponentRegistry.h"

#include "engine/resources/ResourceStore.h"
#include "engine/world/TemplateError.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {
namespace {

using JsonValue = nlohmann::ordered_json;

constexpr const char* kBuilder = "TemplateStore::Instantiate";

// The entry members that belong to the store, never to a factory.
bool IsStoreKey(std::string_view key) { return key == "type" || key == "enabled"; }

// A short rendering of a value for "got ..." in messages.
std::string Shown(const JsonValue& value)
{
    // Cuts by bytes: a dump longer than 40 keeps its first 37 and gains three dots, so the result
    // is at most 40 long.
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

} // namespace

namespace template_detail {

// Walks from the innermost template outwards. Template "b" at node "x" inside "a" at node "y"
// gives: (nested in Template "b" at node "x", in Template "a" at node "y"). A null trail gives an
// empty string.
std::string DescribeTrail(const Trail* trail)
{
    std::string out;
    for (const Trail* t = trail; t; t = t->outer)
        out += (out.empty() ? " (nested in Template " : ", in Template ") + Quoted(t->templatePath) + " at node " +
               Quoted(t->nodePath);
    if (!out.empty()) out += ")";
    return out;
}

std::string Describe(const Site& site)
{
    return "node " + Quoted(site.nodePath) + " component #" + std::to_string(site.index) + " " + Quoted(site.type);
}

} // namespace template_detail

ComponentEntry::ComponentEntry(World& w, ResourceStore& r, Node& n, const JsonValue& j, template_detail::Site s, Node& root,
                               std::vector<template_detail::PendingRef>& pending)
    : world(w), resources(r), node(n), json(j), site(s), instanceRoot(root), refs(pending)
{
}

// Always throws. Callers rely on that: Require, for one, dereferences its pointer right after the
// failing branch.
void ComponentEntry::Fail(std::string_view problem) const
{
    throw TemplateError(kBuilder, std::string(site.templatePath),
                        template_detail::Describe(site) + ": " + std::string(problem) +
                            template_detail::DescribeTrail(site.trail));
}

void ComponentEntry::FailProperty(std::string_view key, std::string_view problem) const
{
    Fail("property " + Quoted(key) + ": " + std::string(problem));
}

void ComponentEntry::FailEnum(std::string_view key, const std::string& value, const std::string& allowed) const
{
    FailProperty(key, "expected one of " + allowed + ", got " + Quoted(value));
}

// Does not mark the member as read, so a property that is only tested with Has is still refused by
// RejectUnread.
bool ComponentEntry::Has(std::string_view key) const { return !IsStoreKey(key) && json.contains(key); }

// Marks a member by its position in the entry, with store members counted too: in {"type",
// "speed", "color"}, taking "speed" sets bit 1 and "color" bit 2. The result points into the JSON
// rather than copying it; both pointers are null for a store member or a missing key.
ComponentEntry::Member ComponentEntry::Take(std::string_view key)
{
    if (IsStoreKey(key)) return {};
    int index = 0;
    for (auto it = json.begin(); it != json.end(); ++it, ++index) {
        if (it.key() == key) {
            taken |= std::uint64_t{1} << index;
            return {&it.key(), &it.value()};
        }
    }
    return {};
}

const JsonValue& ComponentEntry::Require(std::string_view key)
{
    const Member m = Take(key);
    if (!m.value) FailProperty(key, "missing");
    return *m.value;
}

const JsonValue& ComponentEntry::Raw(std::string_view key) { return Require(key); }

const JsonValue* ComponentEntry::RawIfPresent(std::string_view key) { return Take(key).value; }

void ComponentEntry::Ignore(std::string_view key) { Take(key); }

void ComponentEntry::RejectUnread() const
{
    // Has to count positions exactly as Take does, store members included, or the bits would be
    // matched to the wrong properties.
    int index = 0;
    for (auto it = json.begin(); it != json.end(); ++it, ++index)
        if (!IsStoreKey(it.key()) && !(taken & (std::uint64_t{1} << index)))
            Fail("unknown property " + Quoted(it.key()));
}

template <>
bool ComponentEntry::Get<bool>(std::string_view key)
{
    const JsonValue& v = Require(key);
    if (!v.is_boolean()) FailProperty(key, "expected true or false, got " + Shown(v));
    return v.get<bool>();
}

template <>
int ComponentEntry::Get<int>(std::string_view key)
{
    const JsonValue& v = Require(key);
    // Goes by how the number is written: 3.0 is a floating-point value in JSON and is refused,
    // although it is whole.
    if (!v.is_number_integer()) FailProperty(key, "expected a whole number, got " + Shown(v));
    // Unsigned values are compared as unsigned first. Read straight into a signed 64-bit integer,
    // 18446744073709551615 would become -1 and pass the range check.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > 2147483647u
                               : (v.get<std::int64_t>() < -2147483648LL || v.get<std::int64_t>() > 2147483647LL))
        FailProperty(key, "number out of range: " + Shown(v));
    return static_cast<int>(v.get<std::int64_t>());
}

template <>
float ComponentEntry::Get<float>(std::string_view key)
{
    const JsonValue& v = Require(key);
    // Whole numbers are accepted as well, so 3 reads as 3.0f.
    if (!v.is_number()) FailProperty(key, "expected a number, got " + Shown(v));
    return v.get<float>();
}

template <>
std::string ComponentEntry::Get<std::string>(std::string_view key)
{
    const JsonValue& v = Require(key);
    if (!v.is_string()) FailProperty(key, "expected a string, got " + Shown(v));
    return v.get<std::string>();
}

namespace {

// Numbers of an array of exactly min..max numbers, or false.
bool ReadNumbers(const JsonValue& v, std::size_t min, std::size_t max, float* out)
{
    // The caller's array needs room for max floats. Elements beyond the JSON array's size are left
    // untouched, and after a false return the earlier ones may already be overwritten.
    if (!v.is_array() || v.size() < min || v.size() > max) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

} // namespace

template <>
Vec2 ComponentEntry::Get<Vec2>(std::string_view key)
{
    const JsonValue& v = Require(key);
    float n[2];
    if (!ReadNumbers(v, 2, 2, n)) FailProperty(key, "expected [x, y], got " + Shown(v));
    return {n[0], n[1]};
}

template <>
Vec3 ComponentEntry::Get<Vec3>(std::string_view key)
{
    const JsonValue& v = Require(key);
    float n[3];
    if (!ReadNumbers(v, 3, 3, n)) FailProperty(key, "expected [x, y, z], got " + Shown(v));
    return {n[0], n[1], n[2]};
}

template <>
Color ComponentEntry::Get<Color>(std::string_view key)
{
    const JsonValue& v = Require(key);
    // Starting from ones makes alpha 1 when only three channels are given: [0.5, 0, 0] becomes
    // (0.5, 0, 0, 1).
    float n[4] = {1, 1, 1, 1};
    if (!ReadNumbers(v, 3, 4, n)) FailProperty(key, "expected [r, g, b] or [r, g, b, a], got " + Shown(v));
    // Channels run 0..1; a 0..255 colour pasted in would otherwise show as white.
    for (float c : n)
        if (!(c >= 0.0f && c <= 1.0f)) FailProperty(key, "colour channels run from 0 to 1, got " + Shown(v));
    return {n[0], n[1], n[2], n[3]};
}

std::string ComponentEntry::GetResource(std::string_view key, std::string_view extension)
{
    std::string path = Get<std::string>(key);
    bool exists = false;
    // A ResourceError knows nothing of the template, so it is turned into a property failure that
    // names the place. The path is returned as written in the entry.
    try {
        exists = resources.Exists(path, extension);
    } catch (const ResourceError& e) {
        FailProperty(key, e.what());
    }
    if (!exists) FailProperty(key, "resource " + Quoted(path) + " (" + std::string(extension) + ") not found");
    return path;
}

std::string ComponentEntry::GetPicturePath(std::string_view key)
{
    std::string path = Get<std::string>(key);
    // Resolve is called only to see whether it throws ResourceError; its result is dropped and the
    // caller gets the path as written.
    try {
        (void)resources.Resolve(path, ".png");
    } catch (const ResourceError& e) {
        FailProperty(key, e.what());
    }
    return path;
}

bool ComponentEntry::NodeRef(std::string_view key, std::function<void(Node&)> assign, bool required)
{
    // Has is false for store members as well, so Take below is sure to find a value. An explicit
    // null counts as present and fails the string check, even when the reference is optional.
    if (!Has(key)) {
        if (required) FailProperty(key, "missing");
        return false;
    }
    const Member m = Take(key);
    const JsonValue& v = *m.value;
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
        FailProperty(key, "expected a node path, got " + Shown(v));
    // assign is only stored here, not called. Returning true therefore means that a reference was
    // queued, not that its node was found.
    refs.push_back({site, *m.key, v.get_ref<const std::string&>(), &node, &instanceRoot, std::move(assign)});
    return true;
}

void ComponentRegistry::Register(std::string type, Factory factory)
{
    // Registration mistakes are errors in the program, not in template data, hence logic_error. A
    // second factory for a type is refused rather than replacing the first.
    if (type.empty() || !factory) throw std::logic_error("ComponentRegistry::Register(): empty type name or factory");
    if (Has(type)) throw std::logic_error("ComponentRegistry::Register(): \"" + type + "\" is already registered");
    factories.emplace(std::move(type), std::move(factory));
}

// Gives null for an unknown type and leaves it to the caller to report that.
const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view type) const
{
    const auto it = factories.find(type);
    return it == factories.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Types() const
{
    std::vector<std::string> out;
    out.reserve(factories.size());
    for (const auto& [type, factory] : factories) out.push_back(type);
    return out;
}

} // namespace engine
