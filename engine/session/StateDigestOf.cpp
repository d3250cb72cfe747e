/*
 * Boils a world down to named short hashes: the sections of its StateSections service, if it has
 * one, then the scene tree, then the clock. Each part is first written out as text and the text is
 * hashed, so the formatting and the order of visiting are part of the result, and changing either
 * changes the digests.
 */
#include "engine/session/StateDigestOf.h"

#include "engine/automation/StateSections.h"
#include "engine/gui/Text.h"
#include "engine/platform/Sha256.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Floats by their bits: the digest must tell apart what printing rounds.
void Bits(std::string& out, float v)
{
    // 1.0f becomes "3f800000 "; 0.0f and -0.0f compare equal but give different text.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    out += fmt::format("{:08x} ", bits);
}

void Bits(std::string& out, double v)
{
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    out += fmt::format("{:016x} ", bits);
}

// Parents come before their children, and the leading depth keeps a child apart from a sibling: an
// active root "Car" starts "0+Car ", the same node one level down "1+Car ".
void DescribeNode(std::string& out, const Node& node, int depth)
{
    out += fmt::format("{}{}{} ", depth, node.ActiveSelf() ? '+' : '-', node.Name());
    const Vec3 p = node.LocalPosition();
    const Quat r = node.LocalRotation();
    for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) Bits(out, v);
    if (const auto* text = node.GetComponent<Text>()) out += fmt::format("\"{}\"", text->GetText());
    out += '\n';
    for (std::size_t i = 0; i < node.ChildCount(); ++i) DescribeNode(out, *node.Child(i), depth + 1);
}

} // namespace

std::string ShortDigest(std::string_view text)
{
    const Sha256::Digest digest = Sha256::Hash(text);
    std::string out;
    // The first 8 of the 32 bytes; two digits each keep leading zeros.
    for (std::size_t i = 0; i < 8; ++i) out += fmt::format("{:02x}", digest[i]);
    return out;
}

StateDigest StateDigestOf(World& world)
{
    StateDigest out;
    if (const auto* sections = world.FindService<StateSections>()) {
        StateSections::Json described;
        sections->DescribeInto(described);
        for (const auto& [name, value] : described.items()) out.emplace_back(name, ShortDigest(value.dump()));
    }
    std::string scene;
    for (std::size_t i = 0; i < world.GetScene().RootCount(); ++i) DescribeNode(scene, *world.GetScene().Root(i), 0);
    out.emplace_back("scene", ShortDigest(scene));
    std::string time;
    Bits(time, world.Time().TimeScale());
    Bits(time, world.Time().Time());
    Bits(time, world.Time().UnscaledTime());
    out.emplace_back("time", ShortDigest(time));
    return out;
}

} // namespace engine
