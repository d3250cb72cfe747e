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
// make-3d-art --readability FILE RESDIR [WxH]
//                              every car on every road texture through the race
//                              camera (540x960 unless given): prints how far each
//                              car stands out from the road (Readability.h) and
//                              writes close-ups of them all to FILE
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
#include "Readability.h"
#include "Studio.h"

#include "engine/graphics/ImageIO.h"

#include <algorithm>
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

// The square of `side` pixels of `frame` centred on the middle of the car's
// coverage in `mask`.
engine::Image CloseUp(const engine::Image& frame, const engine::Image& mask, int side)
{
    long sx = 0, sy = 0, count = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.pixels[static_cast<std::size_t>((y * mask.width + x) * 4 + 3)] >= 128) {
                sx += x;
                sy += y;
                ++count;
            }
    const int cx = count ? static_cast<int>(sx / count) : frame.width / 2, cy = count ? static_cast<int>(sy / count) : frame.height / 2;
    engine::Image out;
    out.width = out.height = side;
    out.pixels.assign(static_cast<std::size_t>(side * side * 4), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int fx = std::clamp(cx - side / 2 + x, 0, frame.width - 1), fy = std::clamp(cy - side / 2 + y, 0, frame.height - 1);
            for (int c = 0; c < 4; ++c)
                out.pixels[static_cast<std::size_t>((y * side + x) * 4 + c)] = frame.pixels[static_cast<std::size_t>((fy * frame.width + fx) * 4 + c)];
        }
    return out;
}

int Readability(const fs::path& file, const fs::path& res, int width, int height)
{
    std::vector<std::string> floors;
    for (const art3d::TextureArt& t : art3d::MakeFloorTextures()) floors.push_back(fs::path(t.path).stem().string());
    const std::vector<std::string> cars = CarNames();
    art3d::Studio studio(res);
    constexpr int kSide = 96, kGroups = 3;
    const int rows = (static_cast<int>(cars.size()) + kGroups - 1) / kGroups;
    engine::Image sheet;
    sheet.width = kSide * static_cast<int>(floors.size()) * kGroups;
    sheet.height = kSide * rows;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height * 4), 255);
    struct Worst {
        double value = 1e9;
        std::string where;
    } edge, body, distinct, mark;
    auto keep = [](Worst& w, double v, const std::string& where) {
        if (v < w.value) w = {v, where};
    };
    std::printf("%-8s", "car");
    for (const std::string& f : floors) std::printf(" %24s", f.c_str());
    std::printf("\n%-8s", "");
    for (std::size_t i = 0; i < floors.size(); ++i) std::printf(" %24s", "edge body distinct mark");
    std::printf("\n");
    for (std::size_t c = 0; c < cars.size(); ++c) {
        std::printf("%-8s", cars[c].c_str());
        for (std::size_t f = 0; f < floors.size(); ++f) {
            const art3d::RaceFrames shot = studio.RaceView("Texture/Floor/" + floors[f], cars[c], width, height);
            const art3d::Readability r = art3d::MeasureReadability(shot.frame, shot.bare, shot.mask);
            std::printf(" %5.1f %5.1f %4d/%-4d %5.1f", r.edge, r.body, r.distinct, r.pixels, r.mark);
            const std::string where = cars[c] + " on " + floors[f];
            keep(edge, r.edge, where);
            keep(body, r.body, where);
            keep(mark, r.mark, where);
            keep(distinct, r.pixels ? static_cast<double>(r.distinct) / r.pixels : 0, where);
            const int col = static_cast<int>((c / rows) * floors.size() + f), row = static_cast<int>(c % rows);
            const engine::Image close = CloseUp(shot.frame, shot.mask, kSide);
            for (int y = 0; y < kSide; ++y)
                std::copy_n(&close.pixels[static_cast<std::size_t>(y * kSide * 4)], kSide * 4,
                            &sheet.pixels[static_cast<std::size_t>(((row * kSide + y) * sheet.width + col * kSide) * 4)]);
        }
        std::printf("\n");
    }
    std::printf("worst edge %.1f (%s), worst body %.1f (%s), worst distinct share %.2f (%s), worst mark %.1f (%s)\n", edge.value,
                edge.where.c_str(), body.value, body.where.c_str(), distinct.value, distinct.where.c_str(), mark.value, mark.where.c_str());
    Save(sheet, file);
    return 0;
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
        if ((args.size() == 3 || args.size() == 4) && args[0] == "--readability") {
            int w = 540, h = 960;
            if (args.size() == 4 && (std::sscanf(args[3].c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 2048 || h > 2048))
                throw std::runtime_error("--readability: size \"" + args[3] + "\" is not WxH within 64..2048");
            return Readability(args[1], args[2], w, h);
        }
        std::fprintf(stderr, "usage: make-3d-art RESDIR | --check RESDIR | --sheet FILE.png RESDIR | --track|--chase|--ramp|--finish FILE.png RESDIR [TEXTURE [CAR]] | --readability FILE.png RESDIR [WxH]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-3d-art: %s\n", e.what());
        return 1;
    }
}
