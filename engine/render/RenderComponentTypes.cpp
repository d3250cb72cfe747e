/*
 * Turns the JSON entries of scene templates into configured render components.
 * RegisterRenderComponents ties each component name to a Configure function, which reads
 * properties from a ComponentEntry over the component's defaults and checks their ranges. Nested
 * values go through ObjectReader, whose faults travel as Problem exceptions until Nested reports
 * them against the property. Meshes and pictures come from caches held as services of the World,
 * so entries that name the same source share one object. Mesh data passes through Piece values,
 * which Combined merges into one mesh.
 */
#include "engine/render/RenderComponentTypes.h"

#include "engine/graphics/ImageCache.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Layers.h"
#include "engine/world/World.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace {

using JsonValue = nlohmann::ordered_json;

// A fault inside a nested value (a primitive, a mesh file, a burst); the
// factory turns it into a TemplateError naming the entry and the property.
class Problem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Quotes a faulty value in a message, cut to at most 40 characters: 37 of the text and three dots.
std::string Shown(const JsonValue& value)
{
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Reads numbers of an array of exactly n numbers.
bool Numbers(const JsonValue& v, std::size_t n, float* out)
{
    // The length is checked before anything is written, but a bad element part way through leaves
    // the earlier ones in out, so callers must not use out after false.
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

Color ColorValue(const JsonValue& v, const std::string& where)
{
    float n[4] = {1, 1, 1, 1};
    // Three elements leave the preset alpha of 1 in place. Any other length, and any value that is
    // not an array, is tested against 4 and so ends in the message.
    if (!Numbers(v, v.is_array() && v.size() == 3 ? 3 : 4, n))
        throw Problem(where + ": expected [r, g, b] or [r, g, b, a], got " + Shown(v));
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // as well.
    for (float c : n)
        if (!(c >= 0.0f && c <= 1.0f)) throw Problem(where + ": colour channels run from 0 to 1, got " + Shown(v));
    return {n[0], n[1], n[2], n[3]};
}

// Strict reads of a nested object: every member must be read, like the
// properties of an entry.
class ObjectReader {
public:
    // Keeps a reference to the value, not a copy, so the JSON must outlive the reader and any
    // pointer that Take hands out.
    ObjectReader(const JsonValue& v, std::string where) : object(v), place(std::move(where))
    {
        if (!object.is_object()) throw Problem(place + ": expected an object, got " + Shown(object));
    }

    // Looking a key up here is what marks it as read for RejectUnread. The key's pointer is stored
    // as it is, so callers must pass strings that outlive the reader, such as literals.
    const JsonValue* Take(const char* key)
    {
        auto it = object.find(key);
        if (it == object.end()) return nullptr;
        taken.push_back(key);
        return &*it;
    }
    const JsonValue& Require(const char* key)
    {
        const JsonValue* v = Take(key);
        if (!v) throw Problem(place + ": \"" + key + "\" missing");
        return *v;
    }
    float Float(const char* key)
    {
        const JsonValue& v = Require(key);
        if (!v.is_number()) throw Problem(Where(key) + ": expected a number, got " + Shown(v));
        return v.get<float>();
    }
    // Has does not mark the key, but the one-argument Float behind it does, so an optional number
    // still counts as read.
    float Float(const char* key, float fallback) { return Has(key) ? Float(key) : fallback; }
    int Int(const char* key, int fallback)
    {
        const JsonValue* v = Take(key);
        if (!v) return fallback;
        // 16.0 is refused too, because the JSON library stores it as a floating-point number and
        // not as an integer.
        if (!v->is_number_integer()) throw Problem(Where(key) + ": expected a whole number, got " + Shown(*v));
        return v->get<int>();
    }
    std::string String(const char* key)
    {
        const JsonValue& v = Require(key);
        if (!v.is_string()) throw Problem(Where(key) + ": expected a string, got " + Shown(v));
        return v.get<std::string>();
    }
    Vec3 Vector3(const char* key, Vec3 fallback)
    {
        const JsonValue* v = Take(key);
        if (!v) return fallback;
        float n[3];
        if (!Numbers(*v, 3, n)) throw Problem(Where(key) + ": expected [x, y, z], got " + Shown(*v));
        return {n[0], n[1], n[2]};
    }
    Vec2 Vector2(const char* key)
    {
        const JsonValue& v = Require(key);
        float n[2];
        if (!Numbers(v, 2, n)) throw Problem(Where(key) + ": expected [x, z], got " + Shown(v));
        return {n[0], n[1]};
    }
    Color ColorOf(const char* key, Color fallback)
    {
        const JsonValue* v = Take(key);
        return v ? ColorValue(*v, Where(key)) : fallback;
    }
    // A pure test: a key that was asked for here but not taken still counts as unknown in
    // RejectUnread.
    bool Has(const char* key) const { return object.contains(key); }
    const std::string& Place() const { return place; }
    std::string Where(const char* key) const { return place + ": \"" + key + "\""; }

    // Must come after the last read, since whatever has not been taken by then is reported. This
    // is how a misspelt optional key surfaces instead of silently leaving its default.
    void RejectUnread() const
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool read = false;
            for (const char* k : taken) read = read || it.key() == k;
            if (!read) throw Problem(place + ": unknown key \"" + it.key() + "\"");
        }
    }

private:
    const JsonValue& object;
    std::string place;
    std::vector<const char*> taken;
};

// Meshes and pictures the factories share for the World's life: every
// floor of a kind draws the same mesh, so the renderer keeps one GPU copy.
struct RenderTemplateCache {
    // Keys start with "file:" or "inline:", so a path and the text of an inline list cannot
    // collide.
    std::unordered_map<std::string, std::shared_ptr<const Mesh>> meshes;
};

// Creates the service on first use and finds the same one afterwards, which ties the cached meshes
// to the World and not to a single template.
RenderTemplateCache& CacheOf(World& world)
{
    if (auto* c = world.FindService<RenderTemplateCache>()) return *c;
    return world.SetService(std::make_unique<RenderTemplateCache>());
}

ImageCache& ImagesOf(World& world)
{
    if (auto* c = world.FindService<ImageCache>()) return *c;
    return world.SetService(std::make_unique<ImageCache>(world.Resources()));
}

float Positive(ObjectReader& r, const char* key)
{
    const float v = r.Float(key);
    // Negated so that NaN fails along with zero and negative values.
    if (!(v > 0)) throw Problem(r.Where(key) + ": must be above 0");
    return v;
}

Vec3 PositiveSize(ObjectReader& r)
{
    // Asked first because Vector3 would fall back to a zero vector, and a missing size would then
    // be reported as a side that is not above 0.
    if (!r.Has("size")) throw Problem(r.Place() + ": \"size\" missing");
    const Vec3 s = r.Vector3("size", {});
    if (!(s.x > 0 && s.y > 0 && s.z > 0)) throw Problem(r.Where("size") + ": every side must be above 0");
    return s;
}

// "covered": the box faces something else always hides, by name.
unsigned CoveredFaces(ObjectReader& r)
{
    // Returns the named faces as a bit set for MeshBuilder::Box. No key, or an empty list, gives
    // 0: no face is covered.
    const JsonValue* v = r.Take("covered");
    if (!v) return 0;
    if (!v->is_array()) throw Problem(r.Where("covered") + ": expected a list of face names, got " + Shown(*v));
    static constexpr std::pair<const char*, unsigned> kFaces[] = {{"top", kBoxTop},     {"bottom", kBoxBottom}, {"right", kBoxRight},
                                                                  {"left", kBoxLeft},   {"front", kBoxFront},   {"back", kBoxBack}};
    unsigned covered = 0;
    for (const JsonValue& face : *v) {
        // Zero stands for no match, so an unknown name and an element that is not a string end in
        // the same message.
        unsigned bit = 0;
        if (face.is_string())
            for (const auto& [name, b] : kFaces)
                if (face.get<std::string>() == name) bit = b;
        if (!bit)
            throw Problem(r.Where("covered") + ": expected \"top\", \"bottom\", \"right\", \"left\", \"front\" or \"back\", got " + Shown(face));
        // Faces add up by OR, so naming one twice changes nothing.
        covered |= bit;
    }
    return covered;
}

// One primitive: its mesh, and where and in what colour it joins the whole.
struct Piece {
    Mesh mesh;
    Mat4 transform;
    Color tint;
};

// Reads the shape first, since it decides which other keys are allowed, then the shape's own
// sizes, then the placement and colour that all shapes share.
Piece ReadPrimitive(const JsonValue& v, const std::string& where)
{
    if (!v.is_object()) throw Problem(where + ": expected an object, got " + Shown(v));
    const auto shapeIt = v.find("shape");
    if (shapeIt == v.end() || !shapeIt->is_string()) throw Problem(where + ": \"shape\" missing or not a string");
    const std::string shape = shapeIt->get<std::string>();
    // Messages name the shape, so a fault is easy to find in a long list.
    ObjectReader named(v, where + " (" + shape + ")");
    // The shape was read straight from the JSON above; taking it again marks it, or RejectUnread
    // would call it unknown.
    named.Take("shape");
    Piece p;
    if (shape == "box") {
        // Size is read in its own statement so that a bad size is reported before a bad covered
        // list; as two arguments of one call their order would be open.
        const Vec3 size = PositiveSize(named);
        p.mesh = MeshBuilder::Box(size, CoveredFaces(named));
    } else if (shape == "wedge") {
        p.mesh = MeshBuilder::Wedge(PositiveSize(named));
    } else if (shape == "plane") {
        const Vec2 s = named.Vector2("size");
        if (!(s.x > 0 && s.y > 0)) throw Problem(named.Where("size") + ": both sides must be above 0");
        p.mesh = MeshBuilder::Plane(s.x, s.y);
    } else if (shape == "cylinder") {
        const float radius = Positive(named, "radius");
        const float height = Positive(named, "height");
        const int segments = named.Int("segments", 16);
        // Three sides are the fewest that enclose an area; the upper bound keeps one entry from
        // asking for a huge mesh.
        if (segments < 3 || segments > 256) throw Problem(named.Where("segments") + ": must be 3 to 256");
        p.mesh = MeshBuilder::Cylinder(radius, height, segments);
    } else {
        throw Problem(where + ": \"shape\": expected one of \"box\", \"wedge\", \"plane\", \"cylinder\", got \"" + shape + "\"");
    }
    // All three are optional and default to no offset, no turn and unit scale, so a bare shape
    // stays at the mesh's own origin.
    const Vec3 position = named.Vector3("position", {});
    const Vec3 rotation = named.Vector3("rotation", {});
    const Vec3 scale = named.Vector3("scale", Vec3::One());
    p.transform = Mat4::TRS(position, Quat::Euler(rotation), scale);
    p.tint = named.ColorOf("color", Color::White());
    // Also catches keys that belong to another shape: a "radius" on a box was not taken by the box
    // branch and is refused.
    named.RejectUnread();
    return p;
}

void AppendPrimitives(std::vector<Piece>& pieces, const JsonValue& list, const std::string& where)
{
    if (!list.is_array() || list.empty()) throw Problem(where + ": expected a list of primitives, got " + Shown(list));
    // The position in the list goes into the place text, so a fault in the first box reads like
    // "primitive #0 (box): ...".
    for (std::size_t i = 0; i < list.size(); ++i) pieces.push_back(ReadPrimitive(list[i], where + " #" + std::to_string(i)));
}

// An array of numbers whose length is a multiple of `group`.
std::vector<float> FloatArray(ObjectReader& r, const char* key, std::size_t group)
{
    // An absent key gives an empty list, which the caller takes as "not supplied"; whether that is
    // allowed is decided there.
    const JsonValue* v = r.Take(key);
    std::vector<float> out;
    if (!v) return out;
    if (!v->is_array()) throw Problem(r.Where(key) + ": expected a list of numbers");
    out.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
        if (!(*v)[i].is_number()) throw Problem(r.Where(key) + ": element " + std::to_string(i) + " is not a number");
        out.push_back((*v)[i].get<float>());
    }
    // Seven numbers in groups of 3 leave one over and are refused, so callers can index whole
    // groups without checking the end.
    if (out.size() % group != 0)
        throw Problem(r.Where(key) + ": " + std::to_string(out.size()) + " numbers, not a multiple of " + std::to_string(group));
    return out;
}

// Builds a mesh from flat arrays with one entry per vertex. Positions set the vertex count, the
// other vertex arrays must match it or be absent, and absent ones are filled in at the end so all
// the arrays have equal length.
Mesh ReadRawTriangles(ObjectReader& r)
{
    Mesh m;
    const std::vector<float> positions = FloatArray(r, "positions", 3);
    const std::size_t count = positions.size() / 3;
    for (std::size_t i = 0; i < count; ++i) m.positions.push_back({positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]});
    // Zero entries pass because they mean the array was left out: 12 position numbers make 4
    // vertices, so normals need 12 numbers or none.
    auto mustMatch = [&](const char* key, std::size_t got) {
        if (got != 0 && got != count)
            throw Problem(r.Where(key) + ": " + std::to_string(got) + " entries for " + std::to_string(count) + " positions");
    };
    const std::vector<float> normals = FloatArray(r, "normals", 3);
    mustMatch("normals", normals.size() / 3);
    // Normals may be given at any length; they are scaled to unit length here.
    for (std::size_t i = 0; i * 3 < normals.size(); ++i) m.normals.push_back(Vec3{normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]}.Normalized());
    const std::vector<float> uvs = FloatArray(r, "uvs", 2);
    mustMatch("uvs", uvs.size() / 2);
    for (std::size_t i = 0; i * 2 < uvs.size(); ++i) m.uvs.push_back({uvs[i * 2], uvs[i * 2 + 1]});
    const std::vector<float> colors = FloatArray(r, "colors", 4);
    mustMatch("colors", colors.size() / 4);
    for (std::size_t i = 0; i * 4 < colors.size(); ++i) {
        const Color c{colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]};
        for (float ch : {c.r, c.g, c.b, c.a})
            if (!(ch >= 0.0f && ch <= 1.0f)) throw Problem(r.Where("colors") + ": colour channels run from 0 to 1");
        m.colors.push_back(c);
    }
    const JsonValue* indices = r.Take("indices");
    // A key that is missing is an error even when the positions are valid, since they say nothing
    // about how vertices join into triangles.
    if (!indices) throw Problem(r.Place() + ": \"indices\" missing for the positions");
    if (!indices->is_array() || indices->size() % 3 != 0)
        throw Problem(r.Where("indices") + ": expected a list of whole numbers, three per triangle");
    for (std::size_t i = 0; i < indices->size(); ++i) {
        const JsonValue& n = (*indices)[i];
        // The sign is tested before the unsigned read, where a negative number would turn into a
        // huge one. With 4 positions the valid indices are 0 to 3.
        if (!n.is_number_integer() || n.get<std::int64_t>() < 0 || n.get<std::uint64_t>() >= count)
            throw Problem(r.Where("indices") + ": element " + std::to_string(i) + " is not a position index, got " + Shown(n));
        m.indices.push_back(n.get<std::uint32_t>());
    }
    // Defaults for absent arrays: normals point up, texture coordinates are zero, and white leaves
    // the colour to the tint and the material.
    if (m.normals.empty()) m.normals.assign(count, Vec3::Up());
    if (m.uvs.empty()) m.uvs.assign(count, Vec2{});
    if (m.colors.empty()) m.colors.assign(count, Color::White());
    return m;
}

std::shared_ptr<const Mesh> Combined(std::vector<Piece>& pieces, std::string name)
{
    std::vector<MeshPart> parts;
    parts.reserve(pieces.size());
    // Each part points at the mesh inside its piece, so the pieces must stay alive and in place
    // until Combine returns.
    for (const Piece& p : pieces) parts.push_back({&p.mesh, p.transform, p.tint});
    return std::make_shared<const Mesh>(MeshBuilder::Combine(parts, std::move(name)));
}

// Loads a mesh file that may hold primitives, raw triangles or both; both kinds end up in the same
// piece list and are merged.
std::shared_ptr<const Mesh> LoadMeshFile(const ResourceStore& store, const std::string& path)
{
    JsonValue doc;
    try {
        // Parse and resource errors are rethrown as Problem because Nested catches that type
        // alone; other exceptions would pass it without the property's name.
        doc = JsonValue::parse(store.LoadText(path, ".json"));
    } catch (const nlohmann::json::parse_error& e) {
        throw Problem("mesh \"" + path + "\": invalid JSON: " + e.what());
    } catch (const ResourceError& e) {
        throw Problem(e.what());
    }
    ObjectReader r(doc, "mesh \"" + path + "\"");
    std::vector<Piece> pieces;
    if (const JsonValue* list = r.Take("primitives")) AppendPrimitives(pieces, *list, r.Where("primitives"));
    // Raw triangles join as one untinted piece at the origin. Normals, uvs or colors without
    // positions or indices are not read, so RejectUnread reports them as unknown.
    if (r.Has("positions") || r.Has("indices")) pieces.push_back({ReadRawTriangles(r), Mat4::Identity(), Color::White()});
    r.RejectUnread();
    if (pieces.empty()) throw Problem(r.Place() + ": holds neither primitives nor positions");
    return Combined(pieces, path);
}

template <typename T>
void Read(ComponentEntry& e, std::string_view key, T& field)
{
    // The field's present value serves as the fallback, so defaults live in the component classes
    // and are not repeated here.
    field = e.Get<T>(key, field);
}

// Runs a read of nested values and reports its Problem against the property.
template <typename F>
auto Nested(ComponentEntry& e, std::string_view key, F&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const Problem& p) {
        // The Problem's text already tells the place inside the value; the property key is added
        // here.
        e.FailProperty(key, p.what());
    }
}

// Takes the present value as the fallback and returns the result, leaving the assignment to the
// caller.
float NonNegative(ComponentEntry& e, std::string_view key, float value)
{
    const float v = e.Get<float>(key, value);
    if (!(v >= 0)) e.FailProperty(key, "must not be negative");
    return v;
}

// Shared by meshes, particles and trails. It covers what they have in common; lit, outline and the
// like are read by the mesh function alone.
void ReadMaterial(ComponentEntry& e, Material& m, bool allowOpaque)
{
    Read(e, "color", m.color);
    if (e.Has("texture")) {
        const std::string path = e.GetPicturePath("texture");
        try {
            // The material keeps a bare pointer into the World's image cache and does not own the
            // picture, so the cache must outlive the component's use of it.
            m.texture = &ImagesOf(e.GetWorld()).Get(path);
        } catch (const std::exception& ex) {
            e.FailProperty("texture", ex.what());
        }
    }
    // Particles and trails pass false, so "Opaque" is not among the names they accept.
    if (allowOpaque)
        m.blend = e.GetEnum<BlendMode>("blend", {{"Opaque", BlendMode::Opaque}, {"Transparent", BlendMode::Transparent}, {"Additive", BlendMode::Additive}}, m.blend);
    else
        m.blend = e.GetEnum<BlendMode>("blend", {{"Transparent", BlendMode::Transparent}, {"Additive", BlendMode::Additive}}, m.blend);
}

void ConfigureMeshRenderer(MeshRenderer& r, ComponentEntry& e)
{
    const bool file = e.Has("mesh"), inline_ = e.Has("primitives");
    // Equal flags mean both keys or neither, and the value of file then tells which of the two
    // messages fits.
    if (file == inline_) e.Fail(file ? "give either \"mesh\" or \"primitives\", not both" : "needs \"mesh\" or \"primitives\"");
    RenderTemplateCache& cache = CacheOf(e.GetWorld());
    if (file) {
        const std::string path = e.GetResource("mesh", ".json");
        // Looking up creates an empty slot. If loading throws, the slot stays null and the next
        // entry with this path tries again.
        auto& slot = cache.meshes["file:" + path];
        if (!slot) slot = Nested(e, "mesh", [&] { return LoadMeshFile(e.Resources(), path); });
        r.mesh = slot;
    } else {
        const JsonValue& list = e.Raw("primitives");
        // The list's own text is the key, so equal lists share a mesh even across templates.
        // Members keep their written order, so the same primitive with its keys swapped counts as
        // a different list.
        auto& slot = cache.meshes["inline:" + list.dump()];
        if (!slot) {
            slot = Nested(e, "primitives", [&] {
                std::vector<Piece> pieces;
                AppendPrimitives(pieces, list, "primitive");
                // The mesh is named after the template and node that built it first; later users
                // of the same list share that name.
                return Combined(pieces, std::string(e.TemplatePath()) + ":" + std::string(e.NodePath()));
            });
        }
        r.mesh = slot;
    }
    ReadMaterial(e, r.material, true);
    Read(e, "lit", r.material.lit);
    Read(e, "doubleSided", r.material.doubleSided);
    Read(e, "outline", r.material.outline);
    Read(e, "outlineWidth", r.material.outlineWidth);
    if (!(r.material.outlineWidth >= 0)) e.FailProperty("outlineWidth", "must be 0 or more");
}

// Turns the two fixed words or a list of layers into a bit mask. An empty list gives 0, the same
// as "Nothing".
unsigned CullingMask(ComponentEntry& e)
{
    const JsonValue& v = e.Raw("cullingMask");
    if (v.is_string()) {
        if (v == "Everything") return Layers::Everything;
        if (v == "Nothing") return 0;
        e.FailProperty("cullingMask", "expected \"Everything\", \"Nothing\" or a list of layers, got " + Shown(v));
    }
    if (!v.is_array()) e.FailProperty("cullingMask", "expected \"Everything\", \"Nothing\" or a list of layers, got " + Shown(v));
    unsigned mask = 0;
    for (const JsonValue& layer : v) {
        // Starts out invalid, so an element that is neither a string nor a whole number falls into
        // the range check below.
        int index = -1;
        if (layer.is_string()) index = Layers::NameToLayer(layer.get<std::string>());
        else if (layer.is_number_integer()) index = layer.get<int>();
        // The range 0 to 31 matches the 32 bits of the mask and must be checked before the index
        // is used for one.
        if (index < 0 || index > 31) e.FailProperty("cullingMask", "not a layer: " + Shown(layer));
        mask |= Layers::Mask(index);
    }
    return mask;
}

void ConfigureCamera(Camera& c, ComponentEntry& e)
{
    c.projection = e.GetEnum<Projection>("projection", {{"Perspective", Projection::Perspective}, {"Orthographic", Projection::Orthographic}}, c.projection);
    Read(e, "fieldOfView", c.fieldOfView);
    // Both ends are excluded: at 0 the view has no extent, and at 180 the tangent of the half
    // angle grows without bound.
    if (!(c.fieldOfView > 0 && c.fieldOfView < 180)) e.FailProperty("fieldOfView", "must lie between 0 and 180 degrees");
    Read(e, "orthographicSize", c.orthographicSize);
    if (!(c.orthographicSize > 0)) e.FailProperty("orthographicSize", "must be above 0");
    Read(e, "nearClip", c.nearClip);
    Read(e, "farClip", c.farClip);
    // Checked once both are read, since one value may be valid only with the other. The fault is
    // laid on farClip if the entry gives it, otherwise on nearClip.
    if (!(c.nearClip > 0 && c.farClip > c.nearClip)) e.FailProperty(e.Has("farClip") ? "farClip" : "nearClip", "needs 0 < nearClip < farClip");
    Read(e, "depth", c.depth);
    if (e.Has("cullingMask")) c.cullingMask = CullingMask(e);
    c.clearFlags = e.GetEnum<CameraClear>("clearFlags", {{"SolidColor", CameraClear::SolidColor}, {"DepthOnly", CameraClear::DepthOnly}, {"Nothing", CameraClear::Nothing}}, c.clearFlags);
    Read(e, "backgroundColor", c.backgroundColor);
    if (const JsonValue* rect = e.RawIfPresent("rect")) {
        float n[4];
        if (!Numbers(*rect, 4, n)) e.FailProperty("rect", "expected [x, y, w, h], got " + Shown(*rect));
        if (!(n[2] > 0 && n[3] > 0)) e.FailProperty("rect", "width and height must be above 0");
        c.rect = {n[0], n[1], n[2], n[3]};
    }
    // Naming either colour switches the backdrop on, and the other keeps its default. Giving
    // backdropTiles alone does not enable it.
    if (e.Has("backdropTop") || e.Has("backdropBottom")) c.backdrop.enabled = true;
    Read(e, "backdropTop", c.backdrop.top);
    Read(e, "backdropBottom", c.backdrop.bottom);
    Read(e, "backdropTiles", c.backdrop.tiles);
    c.depthTextureMode = e.GetEnum<DepthTextureMode>("depthTextureMode", {{"None", DepthTextureMode::None}, {"Depth", DepthTextureMode::Depth}}, c.depthTextureMode);
    if (e.Has("targetTexture")) {
        const std::string name = e.Get<std::string>("targetTexture");
        ImageCache& images = ImagesOf(e.GetWorld());
        // The first camera to name a picture creates it with its targetSize; later ones find it in
        // the cache and draw into the same one. A material can show it by the same name.
        if (images.Has(name)) {
            if (e.Has("targetSize")) e.Ignore("targetSize");
            c.targetTexture = &images.Get(name);
        } else {
            if (!e.Has("targetSize")) e.FailProperty("targetSize", "missing for the new picture \"" + name + "\"");
            const Vec2 size = e.Get<Vec2>("targetSize");
            const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
            // Comparing the cast back with the original refuses fractions: 256.5 becomes 256,
            // which differs.
            if (w < 1 || h < 1 || w > 4096 || h > 4096 || static_cast<float>(w) != size.x || static_cast<float>(h) != size.y)
                e.FailProperty("targetSize", "expected whole numbers of pixels, 1 to 4096");
            Image target;
            target.width = w;
            target.height = h;
            target.name = name;
            // The camera points at the image inside the cache, not at the local one, which has
            // been moved from.
            c.targetTexture = &images.Put(name, std::move(target));
        }
    } else if (e.Has("targetSize")) {
        // A size without a picture to apply it to is reported rather than dropped.
        e.FailProperty("targetSize", "needs a targetTexture");
    }
}

void ConfigureLight(Light& l, ComponentEntry& e)
{
    Read(e, "color", l.color);
    l.intensity = NonNegative(e, "intensity", l.intensity);
    Read(e, "ambient", l.ambient);
}

// A number, or [min, max] with min <= max.
void ReadRange(ComponentEntry& e, std::string_view key, float& min, float& max)
{
    // Reads one property into a pair of bounds, which are written after all checks pass; without
    // the key both keep their defaults.
    const JsonValue* v = e.RawIfPresent(key);
    if (!v) return;
    float n[2];
    // A single number fills both ends, so 2 means the same as [2, 2] and every particle gets that
    // value.
    if (v->is_number()) n[0] = n[1] = v->get<float>();
    else if (!Numbers(*v, 2, n)) e.FailProperty(key, "expected a number or [min, max], got " + Shown(*v));
    if (!(n[0] <= n[1])) e.FailProperty(key, "min above max");
    // The lower end is enough to test, because the upper one is known to be no smaller.
    if (!(n[0] >= 0)) e.FailProperty(key, "must not be negative");
    min = n[0];
    max = n[1];
}

void ConfigureParticles(ParticleSystem& p, ComponentEntry& e)
{
    Read(e, "duration", p.duration);
    // ParticleSystem::Update stops playing at once when duration is 0 or less, even if looping is
    // set.
    if (!(p.duration > 0)) e.FailProperty("duration", "must be above 0");
    Read(e, "looping", p.looping);
    Read(e, "playOnAwake", p.playOnAwake);
    p.rateOverTime = NonNegative(e, "rateOverTime", p.rateOverTime);
    if (const JsonValue* list = e.RawIfPresent("bursts")) {
        p.bursts = Nested(e, "bursts", [&] {
            if (!list->is_array()) throw Problem("expected a list of { \"time\", \"count\" }, got " + Shown(*list));
            std::vector<ParticleBurst> bursts;
            // Bursts are built in a local list, so the component's own list is replaced when all
            // entries have passed.
            for (std::size_t i = 0; i < list->size(); ++i) {
                ObjectReader r((*list)[i], "#" + std::to_string(i));
                ParticleBurst b;
                b.time = r.Float("time");
                b.count = r.Int("count", b.count);
                if (!(b.time >= 0)) throw Problem(r.Where("time") + ": must not be negative");
                if (b.count < 1) throw Problem(r.Where("count") + ": must be at least 1");
                // Equal times are allowed, so several bursts may fire together.
                if (!bursts.empty() && b.time < bursts.back().time) throw Problem(r.Where("time") + ": bursts must come in time order");
                r.RejectUnread();
                bursts.push_back(b);
            }
            return bursts;
        });
    }
    Read(e, "maxParticles", p.maxParticles);
    // Storage for this many particles is reserved up front, so the limit also bounds the memory
    // one system can take.
    if (p.maxParticles < 1 || p.maxParticles > 100000) e.FailProperty("maxParticles", "must be 1 to 100000");
    ReadRange(e, "startLifetime", p.startLifetimeMin, p.startLifetimeMax);
    // ReadRange lets 0 through, which suits speed and size, but a lifetime needs more.
    if (!(p.startLifetimeMin > 0)) e.FailProperty("startLifetime", "must be above 0");
    ReadRange(e, "startSpeed", p.startSpeedMin, p.startSpeedMax);
    ReadRange(e, "startSize", p.startSizeMin, p.startSizeMax);
    // Sets both ends, so startColor alone gives one plain colour. startColorB has to be read
    // afterwards to widen it into a mix.
    if (e.Has("startColor")) p.startColorA = p.startColorB = e.Get<Color>("startColor");
    Read(e, "startColorB", p.startColorB);
    Read(e, "coneAngle", p.coneAngle);
    if (!(p.coneAngle >= 0 && p.coneAngle <= 180)) e.FailProperty("coneAngle", "must be 0 to 180 degrees");
    p.shapeRadius = NonNegative(e, "shapeRadius", p.shapeRadius);
    if (const JsonValue* keys = e.RawIfPresent("colorOverLifetime")) {
        p.colorOverLifetime = Nested(e, "colorOverLifetime", [&] {
            // The key count is checked before the loop because the keys go into the gradient's
            // storage by index.
            if (!keys->is_array() || keys->empty() || keys->size() > Gradient::kMaxKeys)
                throw Problem("expected 1 to 4 keys { \"time\", \"color\" }, got " + Shown(*keys));
            Gradient g;
            g.keyCount = static_cast<int>(keys->size());
            for (std::size_t i = 0; i < keys->size(); ++i) {
                ObjectReader r((*keys)[i], "key #" + std::to_string(i));
                Gradient::Key k;
                k.time = r.Float("time");
                if (!(k.time >= 0 && k.time <= 1)) throw Problem(r.Where("time") + ": must be 0 to 1");
                // Compares with the key stored in the previous round; equal times pass, which
                // allows a sharp change of colour.
                if (i > 0 && k.time < g.keys[i - 1].time) throw Problem(r.Where("time") + ": keys must come in time order");
                // ColorOf would quietly supply white for a missing colour, so its presence is
                // checked first.
                if (!r.Has("color")) throw Problem(r.Place() + ": \"color\" missing");
                k.color = r.ColorOf("color", Color::White());
                r.RejectUnread();
                g.keys[i] = k;
            }
            return g;
        });
    }
    if (e.Has("sizeOverLifetime")) {
        const Vec2 s = e.Get<Vec2>("sizeOverLifetime");
        if (!(s.x >= 0 && s.y >= 0)) e.FailProperty("sizeOverLifetime", "must not be negative");
        // The pair holds the size factors at birth and at death: [1, 0] makes a particle shrink
        // away to nothing.
        p.sizeOverLifetimeStart = s.x;
        p.sizeOverLifetimeEnd = s.y;
    }
    Read(e, "gravity", p.gravity);
    p.drag = NonNegative(e, "drag", p.drag);
    p.simulationSpace = e.GetEnum<ParticleSpace>("simulationSpace", {{"World", ParticleSpace::World}, {"Local", ParticleSpace::Local}}, p.simulationSpace);
    if (e.Has("randomSeed")) {
        const int seed = e.Get<int>("randomSeed");
        // Giving 0 is accepted but has the same effect as leaving the seed out: the system draws
        // one from the World when it wakes.
        if (seed < 0) e.FailProperty("randomSeed", "must not be negative");
        p.randomSeed = static_cast<std::uint64_t>(seed);
    }
    ReadMaterial(e, p.material, false);
}

void ConfigureTrail(TrailRenderer& t, ComponentEntry& e)
{
    Read(e, "time", t.time);
    if (!(t.time > 0)) e.FailProperty("time", "must be above 0");
    t.minVertexDistance = NonNegative(e, "minVertexDistance", t.minVertexDistance);
    t.startWidth = NonNegative(e, "startWidth", t.startWidth);
    t.endWidth = NonNegative(e, "endWidth", t.endWidth);
    Read(e, "startColor", t.startColor);
    Read(e, "endColor", t.endColor);
    t.alignment = e.GetEnum<TrailAlignment>("alignment", {{"View", TrailAlignment::View}, {"Normal", TrailAlignment::Normal}}, t.alignment);
    if (e.Has("normal")) {
        const Vec3 n = e.Get<Vec3>("normal");
        // A zero vector has no direction, so it must be refused before it is scaled to unit
        // length.
        if (!(n.Length() > 0)) e.FailProperty("normal", "must not be zero");
        t.normal = n.Normalized();
    }
    Read(e, "emitting", t.emitting);
    Read(e, "maxPoints", t.maxPoints);
    // Two points are the fewest that span a strip.
    if (t.maxPoints < 2 || t.maxPoints > 65536) e.FailProperty("maxPoints", "must be 2 to 65536");
    ReadMaterial(e, t.material, false);
}

} // namespace

// The strings are the component names that templates use, so renaming one breaks the templates
// that hold it.
void RegisterRenderComponents(ComponentRegistry& registry)
{
    registry.Register<Camera>("Camera", ConfigureCamera);
    registry.Register<Light>("Light", ConfigureLight);
    registry.Register<MeshRenderer>("MeshRenderer", ConfigureMeshRenderer);
    registry.Register<ParticleSystem>("ParticleSystem", ConfigureParticles);
    registry.Register<TrailRenderer>("TrailRenderer", ConfigureTrail);
}

} // namespace engine
