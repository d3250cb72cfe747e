/*
 * Turns JSON object templates into trees of scene nodes in two phases. Loading parses a file
 * strictly, checks its structure, binds each component entry to its factory and caches the
 * resulting immutable description, loading nested templates on the way. Instantiating walks that
 * description, creates nodes, runs the factories, resolves the node references they queued and
 * holds back every Awake until the tree is complete. Structural mistakes therefore surface at
 * load, but wrong component properties only at instantiation. A failure while building, or in an
 * Awake as the batch ends, discards the whole new tree.
 */
#include "engine/world/TemplateStore.h"

#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/world/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kLoad = "TemplateStore::Load";
constexpr const char* kInstantiate = "TemplateStore::Instantiate";
constexpr const char* kInstantiateCopy = "TemplateStore::InstantiateCopy";
// ComponentEntry keeps one bit per member of an entry.
constexpr std::size_t kMaxEntryMembers = 64;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Renders a value for an error message, cut to 40 bytes: a dump of 41 bytes becomes its first 37
// plus "...".
std::string Shown(const Json& value)
{
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// The part after the last slash: "Prefab/UI/MainUI" gives "MainUI", and a path without a slash is
// returned whole. The result is a view into the argument, so it must not outlive it.
std::string_view BaseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Thrown out of the parser callback. It does not derive from std::exception, so callers of
// ParseStrict have to catch it in a handler of its own.
struct DuplicateKey {
    std::string key;
};

// Parses text, refusing an object that holds the same key twice (the library
// would quietly keep one of them).
Json ParseStrict(const std::string& text)
{
    // One list of seen keys per object that is currently open, innermost last. In {"a": {"x": 1},
    // "x": 2} the inner list is popped at its closing brace, so the second "x" is compared with
    // "a" alone and passes.
    std::vector<std::vector<std::string>> open;
    const Json::parser_callback_t check = [&open](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: open.emplace_back(); break;
        case Json::parse_event_t::object_end: open.pop_back(); break;
        case Json::parse_event_t::key: {
            const auto& key = parsed.get_ref<const std::string&>();
            auto& seen = open.back();
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) throw DuplicateKey{key};
            seen.push_back(key);
            break;
        }
        default: break;
        }
        // Returning true keeps the value; false would make the library drop it from the result.
        return true;
    };
    return Json::parse(text, check);
}

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string WithoutTag(const char* what)
{
    std::string_view text(what);
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
}

} // namespace

// One checked component entry. The factory pointer refers into the store's own registry, so it
// relies on types never being removed. The JSON is a copy, because the parsed document may be gone
// once loading ends while each later instantiation still reads the properties.
struct TemplateStore::ComponentDesc {
    std::string type;
    const ComponentRegistry::Factory* factory = nullptr;
    Json json;
    std::optional<bool> enabled;
};

// One node as the template describes it. The optionals separate "not given" from a given default:
// for a nested template, an absent value falls back to the nested root's own value and only then
// to the built-in default. A node with nested set has no components or children of its own, since
// the parser rejects those fields beside "template".
struct TemplateStore::NodeDesc {
    // For a nested template's node: whether "name" was given.
    bool hasName = false;
    std::string name;
    // From the template's root, names joined by '/': "MainUI/top/coinText".
    std::string path;
    std::optional<bool> active;
    std::optional<int> layer;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
    std::vector<ComponentDesc> components;
    std::vector<NodeDesc> children;
    // Set on a node that instantiates another template.
    std::shared_ptr<const Template> nested;
};

// A loaded template, shared as const by the cache, by outer templates that nest it and by the
// nodes built from it. Sites and pending references hold views into its strings, so it must stay
// alive while an instance is being built.
struct TemplateStore::Template {
    std::string path;
    std::string name;
    NodeDesc root;
};

// What one build shares across its recursion. The root is the outermost node, kept so that a
// failure can discard the whole tree; refs works as a stack on which each nested instance resolves
// and removes only its own tail.
struct TemplateStore::BuildState {
    Node* root = nullptr;
    std::vector<template_detail::PendingRef> refs;
};

// Reads the fields of one node object, failing with the node's place.
class TemplateStore::NodeParser {
public:
    NodeParser(TemplateStore& s, const std::string& p) : store(s), path(p) {}

    // Fills out from one node object and recurses into its children with a fresh parser each, so
    // every node keeps its own place for messages. The name is read before the field check so that
    // later errors can give the node's path, and a nested template is loaded only once the field
    // names have been accepted.
    void Parse(const Json& j, NodeDesc& out, const std::string& parentPath, std::size_t childIndex, bool isRoot)
    {
        // Until the name is known, the node is named by its place.
        where = isRoot ? std::string("root node")
                       : "child #" + std::to_string(childIndex) + " of node " + Quoted(parentPath);
        if (!j.is_object()) Fail("expected an object, got " + Shown(j));

        const bool isReference = j.contains("template");
        if (isReference && isRoot) Fail("the root cannot be a nested template");
        ReadName(j, out, parentPath, isReference);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const bool common = key == "name" || key == "active" || key == "layer" || key == "transform";
            // A nested template brings its own contents, so "components" and "children" count as
            // unknown fields beside "template".
            const bool own = isReference ? key == "template" : key == "components" || key == "children";
            if (!common && !own)
                Fail("unknown field " + Quoted(key) +
                     (isReference ? " (a nested template takes template, name, active, layer, transform)" : ""));
        }
        if (isReference) ReadReference(j, out, parentPath);

        if (const auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) Fail("field \"active\": expected true or false, got " + Shown(*it));
            out.active = it->get<bool>();
        }
        if (const auto it = j.find("layer"); it != j.end()) out.layer = ReadLayer(*it);
        if (const auto it = j.find("transform"); it != j.end()) ReadTransform(*it, out);
        if (const auto it = j.find("components"); it != j.end()) ReadComponents(*it, out);
        if (const auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) Fail("field \"children\": expected an array, got " + Shown(*it));
            // Sized once before the loop, so the references handed to the recursive calls stay
            // valid.
            out.children.resize(it->size());
            for (std::size_t i = 0; i < it->size(); ++i) {
                NodeParser child(store, path);
                child.Parse((*it)[i], out.children[i], out.path, i, false);
            }
        }
    }

private:
    // Uses the current value of where, which starts as a position and becomes the node's path as
    // soon as the name is known.
    [[noreturn]] void Fail(const std::string& problem) const { throw TemplateError(kLoad, path, where + ": " + problem); }
    // Same shape as the builder's messages: node "A/b" component #1 "Text": ...
    [[noreturn]] void FailComponent(const std::string& problem) const
    {
        throw TemplateError(kLoad, path, where + " " + problem);
    }

    void ReadName(const Json& j, NodeDesc& out, const std::string& parentPath, bool isReference)
    {
        const auto it = j.find("name");
        if (it == j.end()) {
            if (!isReference) Fail("missing field \"name\"");
            return;  // the nested template's own name, once it is loaded
        }
        if (!it->is_string()) Fail("field \"name\": expected a string, got " + Shown(*it));
        const auto& name = it->get_ref<const std::string&>();
        if (name.empty() || name.find('/') != std::string::npos)
            Fail("field \"name\": " + Quoted(name) + " is not a node name (non-empty, no '/')");
        out.hasName = true;
        out.name = name;
        out.path = parentPath.empty() ? name : parentPath + "/" + name;
        where = "node " + Quoted(out.path);
    }

    // Loads the nested template through the store, which parses it recursively if it is not
    // cached. A TemplateError from inside is rethrown under the outer template's path with the
    // inner path in its text, so a deep fault reads as a chain of places.
    void ReadReference(const Json& j, NodeDesc& out, const std::string& parentPath)
    {
        const Json& ref = j.at("template");
        if (!ref.is_string() || ref.get_ref<const std::string&>().empty())
            Fail("field \"template\": expected a resource path, got " + Shown(ref));
        const std::string& nestedPath = ref.get_ref<const std::string&>();
        if (!out.hasName) {
            // A template's name is its file's base name, so this is known
            // before the nested template loads (or fails to).
            out.name = BaseName(nestedPath);
            out.path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
            where = "node " + Quoted(out.path);
        }
        // The store's stack of unfinished loads, outermost first. If A nests B and B nests A, the
        // stack is A, B when A turns up again, and the message reads "A -> B -> A". Without the
        // check, nesting would re-enter a load that cannot finish.
        const auto& loading = store.loading;
        if (std::find(loading.begin(), loading.end(), nestedPath) != loading.end()) {
            std::string chain;
            for (const auto& p : loading) chain += p + " -> ";
            Fail("nested template cycle: " + chain + nestedPath);
        }
        try {
            out.nested = store.LoadShared(nestedPath);
        } catch (const TemplateError& e) {
            Fail("nested Template " + Quoted(e.TemplatePath()) + ": " + e.Detail());
        }
    }

    int ReadLayer(const Json& v) const
    {
        // Read as 64 bits before the range check, so 4294967296 is refused instead of being
        // narrowed to layer 0. A literal such as 3.0 is not an integer here and falls through to
        // the last error.
        if (v.is_number_integer()) {
            const auto layer = v.get<std::int64_t>();
            if (layer < 0 || layer > 31) Fail("field \"layer\": " + Shown(v) + " is outside 0..31");
            return static_cast<int>(layer);
        }
        if (v.is_string()) {
            const int layer = Layers::NameToLayer(v.get_ref<const std::string&>());
            if (layer < 0) Fail("field \"layer\": no layer is named " + Shown(v));
            return layer;
        }
        Fail("field \"layer\": expected a layer number or name, got " + Shown(v));
    }

    Vec3 ReadVec3(const Json& v, const char* field) const
    {
        // The array test comes first because size() and the iterators also work on other kinds of
        // value; a three-member object must not pass.
        const bool ok = v.is_array() && v.size() == 3 &&
                        std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number(); });
        if (!ok) Fail(std::string("field \"transform\": \"") + field + "\": expected [x, y, z], got " + Shown(v));
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    void ReadTransform(const Json& t, NodeDesc& out) const
    {
        if (!t.is_object()) Fail("field \"transform\": expected an object, got " + Shown(t));
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            if (key == "position") out.position = ReadVec3(*it, "position");
            else if (key == "rotation") out.rotation = Quat::Euler(ReadVec3(*it, "rotation"));
            else if (key == "scale") out.scale = ReadVec3(*it, "scale");
            else Fail("field \"transform\": unknown field " + Quoted(key) + " (position, rotation, scale)");
        }
    }

    // Checks what the store itself understands: the type, "enabled" and the number of members. The
    // other properties stay unread until a factory runs, so a misspelt one is not noticed here.
    void ReadComponents(const Json& list, NodeDesc& out) const
    {
        if (!list.is_array()) Fail("field \"components\": expected an array, got " + Shown(list));
        out.components.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& entry = list[i];
            ComponentDesc& desc = out.components[i];
            const std::string at = "component #" + std::to_string(i);
            if (!entry.is_object()) FailComponent(at + ": expected an object, got " + Shown(entry));
            const auto type = entry.find("type");
            if (type == entry.end() || !type->is_string() || type->get_ref<const std::string&>().empty())
                FailComponent(at + ": missing \"type\"");
            desc.type = type->get<std::string>();
            const std::string named = at + " " + Quoted(desc.type);
            // Looked up once at load, so an unregistered type fails before any node is created and
            // building needs no further lookup.
            desc.factory = store.registry.Find(desc.type);
            if (!desc.factory) FailComponent(named + ": unknown component type");
            if (const auto enabled = entry.find("enabled"); enabled != entry.end()) {
                if (!enabled->is_boolean()) FailComponent(named + ": \"enabled\": expected true or false, got " + Shown(*enabled));
                desc.enabled = enabled->get<bool>();
            }
            // The count includes "type" and "enabled", as those occupy bits too: 64 members fit,
            // 65 are refused.
            if (entry.size() > kMaxEntryMembers)
                FailComponent(named + ": more than " + std::to_string(kMaxEntryMembers) + " properties");
            desc.json = entry;
        }
    }

    TemplateStore& store;
    const std::string& path;
    std::string where;
};

class TemplateStore::SharedParses {
public:
    struct File {
        std::string text;
        Json json;
    };
    // The parse of path when the file's text is still text.
    const Json* Find(const std::string& path, const std::string& text) const
    {
        const auto it = files.find(path);
        return it != files.end() && it->second.text == text ? &it->second.json : nullptr;
    }
    std::unordered_map<std::string, File> files;
};

// Parses every .json file below folder ahead of time, without touching any store's cache. It
// yields only raw documents; nodes, component types and nesting are still checked when a template
// is loaded.
std::shared_ptr<const TemplateStore::SharedParses> TemplateStore::ParseAll(const ResourceStore& resources,
                                                                           std::string_view folder)
{
    auto parses = std::make_shared<SharedParses>();
    const std::filesystem::path top = resources.Resolve(folder, "");
    const auto options = std::filesystem::directory_options::follow_directory_symlink;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top, options)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // Rebuilds the resource path a template is requested by: with folder "Prefab", the file
        // UI/MainUI.json below it becomes "Prefab/UI/MainUI". The generic form keeps forward
        // slashes on every platform, which the lookup by path needs.
        std::string path = (std::filesystem::path(folder) / entry.path().lexically_relative(top)).replace_extension().generic_string();
        // A file that cannot be read or parsed is simply left out. Loading it later finds no
        // shared parse, does the work itself and reports the error with the template's path.
        try {
            std::string text = resources.LoadText(path, ".json");
            Json json = ParseStrict(text);
            parses->files.emplace(std::move(path), SharedParses::File{std::move(text), std::move(json)});
        } catch (const ResourceError&) {
        } catch (const DuplicateKey&) {
        } catch (const Json::exception&) {
        }
    }
    return parses;
}

TemplateStore::TemplateStore(World& w, ComponentRegistry r) : world(w), registry(std::move(r)) {}

TemplateStore::~TemplateStore() = default;

// Removes every occurrence, not just a trailing one, since copying a copy adds the suffix again.
// The search resumes at the erased position, so suffixes standing directly behind each other are
// all found.
std::string TemplateStore::WithoutCloneSuffix(std::string name)
{
    for (auto at = name.find(kCloneSuffix); at != std::string::npos; at = name.find(kCloneSuffix, at))
        name.erase(at, kCloneSuffix.size());
    return name;
}

void TemplateStore::Load(std::string_view path) { LoadShared(path); }

bool TemplateStore::IsLoaded(std::string_view path) const { return cache.contains(std::string(path)); }

// Returns the cached template or parses it. Nested references come back in here through
// NodeParser, so the loading list grows by one entry per nesting level.
std::shared_ptr<const TemplateStore::Template> TemplateStore::LoadShared(std::string_view pathView)
{
    std::string path(pathView);
    if (const auto it = cache.find(path); it != cache.end()) return it->second;

    // Nested references check for cycles themselves, with the node's place.
    if (std::find(loading.begin(), loading.end(), path) != loading.end())
        throw std::logic_error(std::string(kLoad) + "(): \"" + path + "\" is already being loaded");
    // Pushed before parsing so that nested references can see this path. The guard pops it on an
    // exception as well; a leftover entry would make the next attempt look like a cycle.
    loading.push_back(path);
    struct Pop {
        std::vector<std::string>& list;
        ~Pop() { list.pop_back(); }
    } pop{loading};

    auto parsed = Parse(path);
    // Reached only when parsing succeeded, so a broken template is never cached and the next
    // request reads its file again.
    cache.emplace(path, parsed);
    return parsed;
}

std::shared_ptr<const TemplateStore::Template> TemplateStore::Parse(const std::string& path)
{
    std::string text;
    try {
        if (!world.Resources().Exists(path, ".json"))
            throw TemplateError(kLoad, path, "not found (" + world.Resources().Resolve(path, ".json").string() + ")");
        text = world.Resources().LoadText(path, ".json");
    } catch (const ResourceError& e) {
        throw TemplateError(kLoad, path, e.what());
    }

    // The text is always read afresh, and only the JSON parsing is saved when it matches. The
    // shared document is used in place, not copied.
    const Json* sharedDoc = shared ? shared->Find(path, text) : nullptr;
    Json doc;
    try {
        if (!sharedDoc) doc = ParseStrict(text);
    } catch (const DuplicateKey& d) {
        throw TemplateError(kLoad, path, "invalid JSON: key " + Quoted(d.key) + " appears twice in one object");
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for a double (out_of_range).
        throw TemplateError(kLoad, path, "invalid JSON: " + WithoutTag(e.what()));
    }

    auto tpl = std::make_shared<Template>();
    tpl->path = path;
    // The parser keeps a reference to the path it is given, here the template's own string, which
    // outlives it.
    NodeParser(*this, tpl->path).Parse(sharedDoc ? *sharedDoc : doc, tpl->root, "", 0, true);
    tpl->name = tpl->root.name;
    // ReadReference names an unnamed nested node after the file before loading it; this check
    // keeps that name equal to the template's real one.
    if (tpl->name != BaseName(path))
        throw TemplateError(kLoad, path,
                            "root node is named " + Quoted(tpl->name) + " but the file is " + Quoted(BaseName(path)) +
                                "; a template's name is its file's name");
    return tpl;
}

Node& TemplateStore::Instantiate(std::string_view path, Node* parent)
{
    const std::shared_ptr<const Template> tpl = LoadShared(path);
    if (parent && parent->IsDestroyed())
        throw std::logic_error(std::string(kInstantiate) + "(): parent '" + parent->Name() + "' is being destroyed");

    // The layer passed down is 0, not the parent's: a root without a "layer" lands on layer 0
    // wherever it is attached. The clone suffix is added only after the build, so factories see
    // the plain template name.
    return BuildGuarded(*tpl, [&](BuildState& state) {
        Node& root = BuildInstance(tpl, nullptr, parent, 0, state, nullptr);
        root.SetName(tpl->name + std::string(kCloneSuffix));
    });
}

bool TemplateStore::CanInstantiateCopy(const Node& node) { return node.templateSource != nullptr; }

// Builds a new instance from the original's template instead of cloning its live state. Only the
// name, layer, active flag and local transform of the original's root carry over; changes made to
// its components or children do not. Roots of nested instances qualify too, as they also record
// their template.
Node& TemplateStore::InstantiateCopy(const Node& original, Node* parent)
{
    if (!original.templateSource)
        throw std::logic_error(std::string(kInstantiateCopy) + "(): node '" + original.Name() +
                               "' is not the root of a template instance");
    if (parent && parent->IsDestroyed())
        throw std::logic_error(std::string(kInstantiateCopy) + "(): parent '" + parent->Name() + "' is being destroyed");

    // The cast is unchecked, so templateSource must never hold anything but a Template.
    const auto tpl = std::static_pointer_cast<const Template>(original.templateSource);
    return BuildGuarded(*tpl, [&](BuildState& state) {
        Node& node = world.GetScene().CreateNode(original.Name() + std::string(kCloneSuffix), parent);
        state.root = &node;
        node.templateSource = tpl;
        node.SetLayer(original.Layer());
        node.SetActive(original.ActiveSelf());
        // The original's current layer is handed down, so children whose template gives no layer
        // follow it rather than the template root's.
        BuildContents(*tpl, tpl->root, node, node, original.Layer(), state, nullptr);
        ResolveRefs(state, 0);
        // After the components: a placement they set (an anchored position)
        // gives way to the original's.
        node.SetLocalPosition(original.LocalPosition());
        node.SetLocalRotation(original.LocalRotation());
        node.SetLocalScale(original.LocalScale());
    });
}

// Runs build inside an Awake batch and cleans up after either kind of failure. The callback must
// set state.root as soon as the first node exists, because both the cleanup and the returned
// reference depend on it.
Node& TemplateStore::BuildGuarded(const Template& tpl, const std::function<void(BuildState&)>& build)
{
    BuildState state;
    bool built = false;
    try {
        Scene::AwakeBatch batch(world.GetScene());
        try {
            build(state);
            built = true;
        } catch (...) {
            // Happens while the batch is still open, so the half-built tree is marked destroyed
            // before the batch ends. The root is null when not even the first node was created.
            if (state.root) Discard(*state.root);
            throw;
        }
    } catch (...) {
        // An unfinished build was already discarded inside, and its error goes on unchanged.
        if (!built) throw;
        // The tree was complete; one of its Awakes failed as the batch ended.
        Discard(*state.root);
        // Rethrows the current exception just to sort it by type: standard ones gain the
        // template's path, others pass through as they are.
        try {
            throw;
        } catch (const std::exception& e) {
            throw TemplateError(kInstantiate, tpl.path, std::string("an Awake of the instance failed: ") + e.what());
        }
    }
    return *state.root;
}

Node& TemplateStore::BuildInstance(const std::shared_ptr<const Template>& tplPtr, const NodeDesc* reference,
                                   Node* parent, int inheritedLayer, BuildState& state,
                                   const template_detail::Trail* trail)
{
    const Template& tpl = *tplPtr;
    const NodeDesc& desc = tpl.root;
    Node& node = world.GetScene().CreateNode(reference ? reference->name : tpl.name, parent);
    // Only the outermost call finds this empty; nested instances leave it alone, so a failure in
    // them discards the entire tree.
    if (!state.root) state.root = &node;
    node.templateSource = tplPtr;

    // A nested template's reference replaces what it names of the root.
    const NodeDesc* ref = reference;
    node.SetLocalPosition(ref && ref->position ? *ref->position : desc.position.value_or(Vec3::Zero()));
    node.SetLocalRotation(ref && ref->rotation ? *ref->rotation : desc.rotation.value_or(Quat::Identity()));
    node.SetLocalScale(ref && ref->scale ? *ref->scale : desc.scale.value_or(Vec3::One()));
    // The nearest statement wins: the reference's layer, then the nested root's own, then the
    // inherited one. With 7 on the reference, 5 on the root and 2 inherited, the node gets 7, and
    // so do descendants that give none.
    const int layer = ref && ref->layer ? *ref->layer : desc.layer.value_or(inheritedLayer);
    node.SetLayer(layer);
    node.SetActive(ref && ref->active ? *ref->active : desc.active.value_or(true));

    // Marks where this instance's references begin. If the outer template has 2 waiting and this
    // one adds 3, entries 2 to 4 are resolved and the list shrinks back to 2. Resolving before
    // returning also matters for lifetime: the entries point to a Trail on the caller's stack.
    const std::size_t firstRef = state.refs.size();
    BuildContents(tpl, desc, node, node, layer, state, trail);
    ResolveRefs(state, firstRef);
    return node;
}

// Adds the node's components, then its children, depth first. A factory therefore runs before the
// children below its node exist, which is why node references are queued instead of looked up at
// once. The instance root stays the same through ordinary children and changes only at a nested
// template.
void TemplateStore::BuildContents(const Template& tpl, const NodeDesc& desc, Node& node, Node& instanceRoot, int layer,
                                  BuildState& state, const template_detail::Trail* trail)
{
    for (std::size_t i = 0; i < desc.components.size(); ++i) {
        const ComponentDesc& c = desc.components[i];
        ComponentEntry entry(world, world.Resources(), node, c.json, {tpl.path, desc.path, i, c.type, trail},
                             instanceRoot, state.refs);
        Component* component = nullptr;
        try {
            component = &(*c.factory)(entry);
            // Has to follow the factory, since only then is it known which properties were read.
            entry.RejectUnread();
        } catch (const TemplateError&) {
            // Already carries its place in the template; wrapping it again would repeat that.
            throw;
        } catch (const std::exception& e) {
            entry.Fail(e.what());
        }
        if (&component->GetNode() != &node) entry.Fail("the factory attached its component to another node");
        // True only for an explicit false. When the field is absent the optional is empty and the
        // component keeps the state its factory gave it.
        if (c.enabled == false) component->SetEnabled(false);
    }
    for (const NodeDesc& childDesc : desc.children) {
        if (childDesc.nested) {
            // Extends the chain of nesting places for error messages. It lives in this scope,
            // which is enough because the nested instance resolves its references before the call
            // returns.
            const template_detail::Trail inner{tpl.path, childDesc.path, trail};
            BuildInstance(childDesc.nested, &childDesc, &node, layer, state, &inner);
            continue;
        }
        Node& child = world.GetScene().CreateNode(childDesc.name, &node);
        child.SetLocalPosition(childDesc.position.value_or(Vec3::Zero()));
        child.SetLocalRotation(childDesc.rotation.value_or(Quat::Identity()));
        child.SetLocalScale(childDesc.scale.value_or(Vec3::One()));
        const int childLayer = childDesc.layer.value_or(layer);
        child.SetLayer(childLayer);
        child.SetActive(childDesc.active.value_or(true));
        BuildContents(tpl, childDesc, child, instanceRoot, childLayer, state, trail);
    }
}

// Resolves the references from first onwards, in the order they were queued, and then drops them.
// Earlier entries belong to enclosing instances whose trees are still incomplete.
void TemplateStore::ResolveRefs(BuildState& state, std::size_t first)
{
    for (std::size_t i = first; i < state.refs.size(); ++i) {
        template_detail::PendingRef& r = state.refs[i];
        Node* target = nullptr;
        // The path picks its starting point: "." is the component's own node, "/" the root of its
        // template's instance, "/top/bar" is searched as "top/bar" from that root, and
        // "Viewport/Content" from the component's node.
        if (r.path == ".") target = r.base;
        else if (r.path.front() == '/') target = r.path.size() == 1 ? r.instanceRoot : r.instanceRoot->Find(r.path.substr(1));
        else target = r.base->Find(r.path);

        auto fail = [&r](const std::string& problem) {
            throw TemplateError(kInstantiate, std::string(r.site.templatePath),
                                template_detail::Describe(r.site) + ": property " + Quoted(r.key) + ": " + problem +
                                    template_detail::DescribeTrail(r.site.trail));
        };
        // The lambda always throws, so the target is non-null from here on.
        if (!target) fail("no node " + Quoted(r.path) + (r.path.front() == '/' ? " in the template" : " below the node"));
        try {
            r.assign(*target);
        } catch (const TemplateError&) {
            throw;
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
    state.refs.resize(first);
}

void TemplateStore::Discard(Node& root)
{
    // Marked destroyed first: no component of it wakes when the batch ends,
    // and those that already woke get OnDisable/OnDestroy as usual.
    root.GetScene().Destroy(root);
    root.SetActive(false);
    // A root created without a parent has nothing to be detached from.
    if (root.Parent()) root.SetParent(nullptr);
}

} // namespace engine
