// make-3d-art RESDIR           writes the cars (Prefab/Cars/), floors
//                              (Prefab/Road/, Mesh/Road/), effects
//                              (Prefab/Particle/), the shadow caster, the floor
//                              textures (Texture/Floor/) and the car icon atlas
//                              (Texture/Atlas/Car.png, Car.json) into RESDIR
// make-3d-art --check RESDIR   verifies that RESDIR holds what it would write
//                              (pictures within a small tolerance)
// make-3d-art --sheet FILE RESDIR
//                              a contact sheet of every car
// make-3d-art --track FILE RESDIR [TEXTURE [CAR]]
//                              a short track with a car on it ("asphalt", ...)
// make-3d-art --chase | --ramp | --finish FILE RESDIR [TEXTURE [CAR]]
//                              the car close up with its flames and trails; a
//                              corner and the ramp; the end floor with its fireworks
//
// The icons are drawn from the templates in RESDIR by the game's renderer on
// an offscreen GL context (SDL's offscreen driver unless SDL_VIDEODRIVER says
// otherwise). Everything else depends on nothing but this program.

#include "CarAtlas.h"
#include "Cars.h"
#include "Effects.h"
#include "FloorTextures.h"
#include "JsonText.h"
#include "Roads.h"
#include "Studio.h"

#include "engine/graphics/ImageIO.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Floors and cars carry their physics shapes.
constexpr bool kColliders = true;
// The shadow caster carries the game's component that holds it level.
constexpr bool kShadowController = true;

struct TextFile {
    std::string path;
    std::string text;
};

std::vector<TextFile> TextFiles()
{
    std::vector<TextFile> out;
    for (const art3d::CarArt& car : art3d::MakeCars(kColliders)) out.push_back({"Prefab/Cars/" + car.name + ".json", art3d::ToText(car.tpl)});
    for (const art3d::FileArt& f : art3d::MakeRoads(kColliders)) out.push_back({f.path, art3d::ToText(f.doc)});
    for (const art3d::FileArt& f : art3d::MakeEffects(kShadowController)) out.push_back({f.path, art3d::ToText(f.doc)});
    return out;
}

std::vector<std::string> CarNames()
{
    std::vector<std::string> names;
    for (const art3d::CarArt& car : art3d::MakeCars(kColliders)) names.push_back(car.name);
    return names;
}

art3d::CarAtlas DrawAtlas(const fs::path& res)
{
    art3d::Studio studio(res);
    std::vector<engine::Image> icons;
    for (const std::string& name : CarNames()) icons.push_back(studio.CarIcon(name, art3d::kIconWidth, art3d::kIconHeight));
    return art3d::BuildCarAtlas(icons);
}

void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Save(const engine::Image& image, const fs::path& file)
{
    fs::create_directories(file.parent_path());
    engine::SavePng(image, file);
}

int Write(const fs::path& res)
{
    std::uintmax_t bytes = 0;
    for (const TextFile& f : TextFiles()) {
        WriteText(res / f.path, f.text);
        bytes += f.text.size();
    }
    for (const art3d::TextureArt& t : art3d::MakeFloorTextures()) {
        Save(t.image, res / t.path);
        bytes += fs::file_size(res / t.path);
    }
    // The icons are drawn from the templates just written.
    const art3d::CarAtlas atlas = DrawAtlas(res);
    Save(atlas.picture, res / "Texture/Atlas/Car.png");
    WriteText(res / "Texture/Atlas/Car.json", atlas.sheet);
    bytes += fs::file_size(res / "Texture/Atlas/Car.png") + atlas.sheet.size();
    std::printf("make-3d-art: wrote %s (%ju bytes)\n", res.string().c_str(), bytes);
    return 0;
}

// "" when the stored picture matches: every channel within `tolerance`, and
// at most `outliers` of the pixels further off (another machine's GL may
// round an edge pixel differently).
std::string Compare(const engine::Image& expected, const fs::path& file, int tolerance, double outliers)
{
    engine::Image stored;
    try {
        stored = engine::LoadImageFile(file);
    } catch (const engine::ImageError& e) {
        return e.what();
    }
    if (stored.width != expected.width || stored.height != expected.height)
        return std::to_string(stored.width) + " x " + std::to_string(stored.height) + " instead of " + std::to_string(expected.width) +
               " x " + std::to_string(expected.height);
    std::size_t off = 0, first = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); i += 4) {
        bool bad = false;
        for (int c = 0; c < 4; ++c) bad = bad || std::abs(int{stored.pixels[i + c]} - int{expected.pixels[i + c]}) > tolerance;
        if (bad && off++ == 0) first = i / 4;
    }
    const std::size_t allowed = static_cast<std::size_t>(outliers * static_cast<double>(expected.pixels.size() / 4));
    if (off > allowed)
        return std::to_string(off) + " pixels differ, the first at " + std::to_string(first % expected.width) + "," +
               std::to_string(first / expected.width);
    return {};
}

int Check(const fs::path& res)
{
    int failures = 0;
    const auto report = [&](const fs::path& file, const std::string& problem) {
        if (problem.empty()) return;
        std::fprintf(stderr, "make-3d-art: %s: %s; regenerate with make-3d-art %s\n", file.string().c_str(), problem.c_str(),
                     res.string().c_str());
        ++failures;
    };
    for (const TextFile& f : TextFiles()) {
        const fs::path file = res / f.path;
        report(file, !fs::exists(file) ? "missing" : ReadText(file) == f.text ? "" : "differs");
    }
    for (const art3d::TextureArt& t : art3d::MakeFloorTextures()) report(res / t.path, Compare(t.image, res / t.path, 2, 0));
    if (failures == 0) {
        // Icons only from templates that match, or every difference would show twice.
        const art3d::CarAtlas atlas = DrawAtlas(res);
        const fs::path sheet = res / "Texture/Atlas/Car.json";
        report(sheet, !fs::exists(sheet) ? "missing" : ReadText(sheet) == atlas.sheet ? "" : "the sheet differs");
        report(res / "Texture/Atlas/Car.png", Compare(atlas.picture, res / "Texture/Atlas/Car.png", 12, 0.002));
    }
    if (failures == 0) std::printf("make-3d-art: %s matches\n", res.string().c_str());
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 1 && !args[0].starts_with("--")) return Write(args[0]);
        if (args.size() == 2 && args[0] == "--check") return Check(args[1]);
        if (args.size() == 3 && args[0] == "--sheet") {
            art3d::Studio studio(args[2]);
            Save(studio.CarSheet(CarNames(), 6, 320, 240), args[1]);
            return 0;
        }
        if (args.size() >= 3 && args.size() <= 5 && (args[0] == "--track" || args[0] == "--finish" || args[0] == "--ramp" || args[0] == "--chase")) {
            art3d::Studio studio(args[2]);
            const std::string texture = "Texture/Floor/" + (args.size() >= 4 ? args[3] : std::string("asphalt"));
            Save(studio.TrackView(texture, args.size() == 5 ? args[4] : std::string("car_19"), 720, 960, args[0] == "--finish"  ? art3d::TrackShot::Finish
                                                            : args[0] == "--ramp"  ? art3d::TrackShot::Ramp
                                                            : args[0] == "--chase" ? art3d::TrackShot::Chase
                                                                                  : art3d::TrackShot::Start),
                 args[1]);
            return 0;
        }
        std::fprintf(stderr, "usage: make-3d-art RESDIR | --check RESDIR | --sheet FILE.png RESDIR | --track|--chase|--ramp|--finish FILE.png RESDIR [TEXTURE [CAR]]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-3d-art: %s\n", e.what());
        return 1;
    }
}
