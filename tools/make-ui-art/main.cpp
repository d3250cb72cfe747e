// make-ui-art RESDIR           draws the UI atlas (Texture/Atlas/UI.png and
//                              UI.json) and the loose UI pictures into RESDIR
// make-ui-art --check RESDIR   verifies that RESDIR holds what it would draw
// make-ui-art --sheet FILE [SPRITE...]
//                              writes a contact sheet of everything (or a
//                              close-up of the named sprites) to FILE
// make-ui-art --mock FILE      writes two screens made from the art to FILE
//
// The output depends on nothing but this program, so running it again
// reproduces the committed files.

#include "Art.h"
#include "Atlas.h"
#include "Preview.h"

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

const char* const atlasFolder = "Texture/Atlas";
const char* const atlasImage = "UI.png";
const char* const atlasSheet = "UI.json";

void WriteText(const fs::path& file, const std::string& text)
{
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
    std::printf("%-36s %4d x %-4d %7ju bytes\n", file.filename().string().c_str(), image.width, image.height,
                static_cast<std::uintmax_t>(fs::file_size(file)));
}

int Write(const fs::path& res)
{
    const uiart::Atlas atlas = uiart::BuildAtlas(uiart::MakeAtlasSprites(), atlasImage);
    Save(atlas.picture, res / atlasFolder / atlasImage);
    WriteText(res / atlasFolder / atlasSheet, atlas.sheet);
    for (const uiart::PictureArt& p : uiart::MakePictures()) Save(p.canvas.ToImage(), res / p.path);
    return 0;
}

// Allows a few steps per channel, so another compiler's or maths library's
// last-bit rounding does not count as a change.
std::string Compare(const engine::Image& expected, const fs::path& file)
{
    constexpr int tolerance = 3;
    engine::Image stored;
    try {
        stored = engine::LoadImageFile(file);
    } catch (const engine::ImageError& e) {
        return e.what();
    }
    if (stored.width != expected.width || stored.height != expected.height)
        return std::to_string(stored.width) + " x " + std::to_string(stored.height) + " instead of " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        if (std::abs(int{stored.pixels[i]} - int{expected.pixels[i]}) > tolerance) {
            const std::size_t px = i / 4;
            return "differs at pixel " + std::to_string(px % expected.width) + "," + std::to_string(px / expected.width);
        }
    }
    return {};
}

int Check(const fs::path& res)
{
    int failures = 0;
    const auto report = [&](const fs::path& file, const std::string& problem) {
        if (problem.empty()) return;
        std::fprintf(stderr, "make-ui-art: %s: %s; regenerate with make-ui-art %s\n", file.string().c_str(),
                     problem.c_str(), res.string().c_str());
        ++failures;
    };
    const uiart::Atlas atlas = uiart::BuildAtlas(uiart::MakeAtlasSprites(), atlasImage);
    const fs::path sheet = res / atlasFolder / atlasSheet;
    report(sheet, !fs::exists(sheet) ? "missing" : ReadText(sheet) == atlas.sheet ? "" : "the sheet differs");
    report(res / atlasFolder / atlasImage, Compare(atlas.picture, res / atlasFolder / atlasImage));
    for (const uiart::PictureArt& p : uiart::MakePictures()) report(res / p.path, Compare(p.canvas.ToImage(), res / p.path));
    if (failures == 0) std::printf("make-ui-art: %s matches\n", res.string().c_str());
    return failures == 0 ? 0 : 1;
}

int Sheet(const fs::path& file, const std::vector<std::string>& names)
{
    const uiart::Canvas sheet = names.empty() ? uiart::ContactSheet(uiart::MakeAtlasSprites(), uiart::MakePictures())
                                              : uiart::CloseUp(uiart::MakeAtlasSprites(), names, 3);
    engine::SavePng(sheet.ToImage(), file);
    std::printf("make-ui-art: contact sheet in %s\n", file.string().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string_view first = argc > 1 ? argv[1] : "";
        if (argc == 2 && !first.starts_with("--")) return Write(argv[1]);
        if (argc == 3 && first == "--check") return Check(argv[2]);
        if (argc == 3 && first == "--mock") {
            engine::SavePng(uiart::MockScreens(uiart::MakeAtlasSprites(), uiart::MakePictures()).ToImage(), argv[2]);
            return 0;
        }
        if (argc >= 3 && first == "--sheet") return Sheet(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        std::fprintf(stderr, "usage: make-ui-art RESDIR | make-ui-art --check RESDIR | make-ui-art --sheet FILE.png [SPRITE...]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-ui-art: %s\n", e.what());
        return 1;
    }
}
