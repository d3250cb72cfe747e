/*
 * Poses template cars, alone or on a small test track, in a World nobody sees, renders them with
 * GlRenderer and hands the pixels back as images. The public methods share one camera, one sun and
 * a set of cached car and track nodes, so a picture has to set up the view it needs rather than
 * rely on the previous one. The usual order is to fetch the car, call ShowOnly, switch the track
 * on if wanted, pose and step the world, aim the camera and call Draw. ShowOnly hides the track,
 * so switching it on has to come afterwards. Transparent pictures come from drawing the same still
 * scene over black and over white and combining the two.
 */
#include "Studio.h"

#include "engine/graphics/ImageCache.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/physics/PhysicsComponentTypes.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponentTypes.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace art3d {
namespace {

using engine::Color;
using engine::Vec3;

// Stands in for game components a template may carry; the pictures need
// none of their behaviour.
class Inert final : public engine::Component {};

// Side of the square offscreen surface, and the limit Draw enforces on the enlarged size: an icon
// drawn at 4 times its size can be at most 512 pixels a side, a track view drawn at twice its size
// 1024.
constexpr int kMaxSide = 2048;

// The race as the start scene and the race controller set it up: the car's
// scale, the race camera's angles and orthographic size (designed for 640 x
// 1136) and its sun's angles under it.
constexpr float kRaceScale = 0.6f;
constexpr Vec3 kRaceCameraAngles{45, 225, 0};
constexpr float kRaceOrthographicSize = 22;
constexpr Vec3 kRaceSunAngles{50, 200, 0};
constexpr int kIconSupersample = 4;

// The two points must differ, since their difference is normalized into the viewing direction.
// Positions are local, which equals world space for the camera because its node is created
// directly in the scene.
void PointAt(engine::Node& node, Vec3 from, Vec3 to)
{
    node.SetLocalPosition(from);
    node.SetLocalRotation(engine::Quat::LookRotation((to - from).Normalized()));
}

// Straight-alpha RGBA from the same frame drawn over black and over white:
// where the two agree the scene is opaque; where they differ by d the scene
// covers 1 - d/255 and its colour is the black frame's divided by that.
engine::Image Matte(const engine::Image& black, const engine::Image& white)
{
    // Both pictures must have the same size; the loop runs over the black one's pixels and reads
    // the white one at the same offsets.
    engine::Image out = black;
    for (std::size_t i = 0; i < black.pixels.size(); i += 4) {
        // The difference is summed over the three channels to even out rounding. A half covered
        // red pixel reads 128,0,0 over black and 255,127,127 over white: the sum is 381, alpha is
        // 1 - 381/765 = 0.50, and 128 divided by that gives back 255 red.
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff += int{white.pixels[i + c]} - int{black.pixels[i + c]};
        const float alpha = std::clamp(1.0f - static_cast<float>(diff) / (3.0f * 255.0f), 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            // Nearly empty pixels become black instead of being divided by an alpha close to zero,
            // which would blow rounding noise up into bright colours.
            const float v = alpha > 0.004f ? static_cast<float>(black.pixels[i + c]) / alpha : 0.0f;
            out.pixels[i + c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        }
        out.pixels[i + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }
    return out;
}

// Box filter by an integer factor, weighting colour by alpha.
engine::Image Shrink(const engine::Image& big, int factor)
{
    // Rows and columns left over when the size is no multiple of the factor are dropped; the
    // callers pass exact multiples.
    engine::Image out;
    out.width = big.width / factor;
    out.height = big.height / factor;
    out.pixels.assign(static_cast<std::size_t>(out.width * out.height * 4), 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float sum[3] = {0, 0, 0}, alpha = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const std::uint8_t* p = &big.pixels[static_cast<std::size_t>(((y * factor + j) * big.width + x * factor + i) * 4)];
                    const float a = static_cast<float>(p[3]) / 255.0f;
                    // Weighting by alpha keeps the black of empty pixels from darkening the edges.
                    // With factor 2, one opaque red pixel and three empty ones give full red (255
                    // / 1) at alpha 1/4, stored as 64.
                    for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>(p[c]) * a;
                    alpha += a;
                }
            std::uint8_t* q = &out.pixels[static_cast<std::size_t>((y * out.width + x) * 4)];
            for (int c = 0; c < 3; ++c) q[c] = alpha > 0 ? static_cast<std::uint8_t>(std::lround(sum[c] / alpha)) : 0;
            q[3] = static_cast<std::uint8_t>(std::lround(alpha / static_cast<float>(factor * factor) * 255.0f));
        }
    return out;
}

// Copies all four channels without blending; the parts of src that fall outside dst are skipped.
void Blit(engine::Image& dst, const engine::Image& src, int ox, int oy)
{
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            for (int c = 0; c < 4; ++c)
                dst.pixels[static_cast<std::size_t>((dy * dst.width + dx) * 4 + c)] = src.pixels[static_cast<std::size_t>((y * src.width + x) * 4 + c)];
        }
}

} // namespace

struct Studio::Impl {
    // Declared first so that it is destroyed last: the renderer needs the GL context that the
    // platform provides.
    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::GlRenderer> renderer;
    // The raw pointers from here on refer to objects held by the world and dangle once it is
    // reset.
    engine::TemplateStore* templates = nullptr;
    engine::Camera* camera = nullptr;
    engine::Light* light = nullptr;
    engine::Node* stage = nullptr;
    // Cars by name, kept for the life of the Studio. A car is reused between pictures, so whoever
    // moves, turns or scales one must put it back.
    std::map<std::string, engine::Node*> cars;
    // Holds an entry only for cars whose shadow caster contains a node named "halo".
    std::map<std::string, engine::Node*> halos;
    engine::Node* track = nullptr;
    engine::UiDrawList noUi;

    engine::Scene& Scene() { return world->GetScene(); }

    // Renders the scene as it stands, without advancing time, so consecutive calls show the same
    // moment and differ only in what was changed between them.
    engine::Image Draw(int w, int h, Color background)
    {
        if (w > kMaxSide || h > kMaxSide) throw std::runtime_error("Studio: picture larger than the offscreen surface");
        camera->backgroundColor = background;
        renderer->Render(Scene(), noUi, w, h);
        engine::Image img;
        renderer->ReadPixels(img);
        return img;
    }

    // Instantiates the car and its shadow caster on first use and returns the cached node
    // afterwards. The caster is added after the template's own children, so the fixed child
    // indices used for the effect anchors still hold.
    engine::Node& Car(const std::string& name)
    {
        auto it = cars.find(name);
        if (it != cars.end()) return *it->second;
        engine::Node& car = templates->Instantiate("Prefab/Cars/" + name, stage);
        engine::Node& caster = templates->Instantiate("Prefab/CharacterShadowCaster", &car);
        cars[name] = &car;
        if (engine::Node* halo = caster.FindDeep("halo")) halos[name] = halo;
        return car;
    }

    // Shows one car; its halo only where it races (the icons keep the plain shadow).
    void ShowOnly(engine::Node* shown, bool racing = false)
    {
        for (auto& [name, node] : cars) {
            node->SetActive(node == shown);
            if (auto it = halos.find(name); it != halos.end()) it->second->SetActive(racing);
        }
        if (track) track->SetActive(false);
    }

    // The short test track (built on first use) with `texture` on its
    // road; returns its end floor.
    engine::Node& Track(const std::string& texture)
    {
        // The layout is built once; the texture is applied on each call, so a track already built
        // can change its road.
        engine::Node* end = nullptr;
        if (!track) {
            track = &Scene().CreateNode("roads");
            // The layout rules of the track builder, on a short stage.
            float fx = 0, fy = 0, fz = 32;
            // Heading of the next piece: true runs towards -z, false towards -x. Corners are
            // placed with the old heading and change it for what follows.
            bool right = true;
            // Straight pieces have one template per heading, chosen by the _R or _L suffix;
            // corners are recognised by the capital letter already in their name.
            auto put = [&](const std::string& name, int cells) {
                const bool corner = name.find('R') != std::string::npos || name.find('L') != std::string::npos;
                const std::string full = corner ? name : name + (right ? "_R" : "_L");
                engine::Node& floor = templates->Instantiate("Prefab/Road/" + full, track);
                if (right) fz -= 10;
                else fx -= 10;
                floor.SetPosition({fx, fy, fz});
                // The position is that of the piece's first cell, so longer ones advance by their
                // remaining cells afterwards: road_3 is set at x = -30, moves x on to -50, and the
                // next piece lands at -60.
                if (cells > 1) (right ? fz : fx) -= 10.0f * static_cast<float>(cells) - 10.0f;
                // The ramp itself stands at the old height; the pieces after it are 2.5 higher.
                if (full.find("road_1_up") != std::string::npos) fy += 2.5f;
                if (name.find('R') != std::string::npos) right = false;
                else if (name.find('L') != std::string::npos) right = true;
            };
            for (const char* n : {"road_1", "road_1", "road_1", "road_2", "road_turn_R", "road_1", "road_1_up", "road_3", "road_turn_L",
                                  "road_1", "road_turn_R", "road_1", "road_turn_L", "road_1"})
                put(n, std::string(n).find('3') != std::string::npos ? 3 : std::string(n).find('2') != std::string::npos ? 2 : 1);
            end = &templates->Instantiate("Prefab/Road/road_end", track);
            if (right) {
                fz -= 10;
                end->SetPosition({fx + 5, fy, fz});
            } else {
                fx -= 10;
                end->SetPosition({fx, fy, fz + 5});
            }
        }
        // The end floor is found as the last child, so nothing may be added to the track after it.
        end = track->Child(track->ChildCount() - 1);
        const engine::Image& picture = world->GetService<engine::ImageCache>().Get(texture);
        // The materials keep a pointer into the ImageCache, not a copy of the picture.
        for (std::size_t i = 0; i < track->ChildCount(); ++i)
            if (auto* r = track->Child(i)->GetComponent<engine::MeshRenderer>()) r->material.texture = &picture;
        return *end;
    }

    // Camera and sun of the icons: from the front left, a little above.
    void IconView(float aspect)
    {
        camera->projection = engine::Projection::Perspective;
        camera->fieldOfView = 20;
        // Narrow pictures, such as square ones, move the camera 12% further back to leave room at
        // the sides; a 320 x 240 cell has an aspect of 1.33 and keeps the plain distance.
        const float back = aspect < 1.2f ? 1.12f : 1.0f;
        PointAt(camera->GetNode(), Vec3{-6.9f, 4.6f, 8.4f} * back, {0.05f, 0.45f, 0.15f});
        light->GetNode().SetLocalRotation(engine::Quat::LookRotation(Vec3{0.55f, -1.0f, -0.35f}.Normalized()));
        light->intensity = 0.78f;
        light->ambient = {0.5f, 0.5f, 0.54f, 1};
    }
};

// The platform comes first because the renderer needs its GL context, and the component types must
// be registered before the registry is moved into the template store.
Studio::Studio(const std::filesystem::path& res) : impl(std::make_unique<Impl>())
{
    // No display is needed; the caller may pick another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::HeadlessPlatformDef def;
    def.offscreenGl = true;
    def.width = kMaxSide;
    def.height = kMaxSide;
    impl->platform = std::make_unique<engine::HeadlessPlatform>(def);
    impl->world = std::make_unique<engine::World>(engine::WorldDef{res, 5, nullptr});
    impl->renderer = std::make_unique<engine::GlRenderer>();
    engine::ComponentRegistry registry;
    engine::RegisterRenderComponents(registry);
    engine::RegisterPhysicsComponents(registry);
    // Templates name this game component, so the name has to be known to the registry; Inert fills
    // it without doing anything.
    registry.Register<Inert>("ShadowCasterController");
    impl->templates = &impl->world->SetService(std::make_unique<engine::TemplateStore>(*impl->world, std::move(registry)));
    impl->world->SetService(std::make_unique<engine::ImageCache>(impl->world->Resources()));

    engine::Node& cam = impl->Scene().CreateNode("camera");
    impl->camera = &cam.AddComponent<engine::Camera>();
    impl->camera->nearClip = 0.5f;
    impl->camera->farClip = 400;
    engine::Node& sun = impl->Scene().CreateNode("sun");
    impl->light = &sun.AddComponent<engine::Light>();
    impl->stage = &impl->Scene().CreateNode("stage");
}

// Left to the members' own order, the renderer would go before the world. Resetting by hand lets
// the world's contents go while renderer and GL context still exist; the platform follows with
// Impl.
Studio::~Studio()
{
    impl->world.reset();
    impl->renderer.reset();
}

engine::Image Studio::CarIcon(const std::string& car, int width, int height)
{
    engine::Node& node = impl->Car(car);
    impl->ShowOnly(&node);
    impl->IconView(static_cast<float>(width) / static_cast<float>(height));
    const int w = width * kIconSupersample, h = height * kIconSupersample;
    // Nothing steps the world between the two draws, so they differ only in background, as Matte
    // requires.
    const engine::Image black = impl->Draw(w, h, {0, 0, 0, 1});
    const engine::Image white = impl->Draw(w, h, {1, 1, 1, 1});
    // The matte is taken at full size, before shrinking, so that Shrink can average real alpha
    // values into smooth edges.
    engine::Image icon = Shrink(Matte(black, white), kIconSupersample);
    icon.name = "icon_" + car;
    return icon;
}

engine::Image Studio::CarSheet(const std::vector<std::string>& cars, int columns, int cellWidth, int cellHeight)
{
    // Rounds up, so 7 cars in 6 columns take 2 rows; columns must be above zero. Cells left over
    // in the last row stay white.
    const int rows = (static_cast<int>(cars.size()) + columns - 1) / columns;
    engine::Image sheet;
    sheet.width = columns * cellWidth;
    sheet.height = rows * cellHeight;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height * 4), 255);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        engine::Node& node = impl->Car(cars[i]);
        impl->ShowOnly(&node);
        impl->IconView(static_cast<float>(cellWidth) / static_cast<float>(cellHeight));
        // Alternates two light tones like a chessboard, so neighbouring cells stay
        // distinguishable.
        const Color floor = (i / columns + i % columns) % 2 ? Color{0.86f, 0.9f, 0.95f, 1} : Color{0.93f, 0.95f, 0.98f, 1};
        const engine::Image big = impl->Draw(cellWidth * 2, cellHeight * 2, floor);
        Blit(sheet, Shrink(big, 2), static_cast<int>(i % columns) * cellWidth, static_cast<int>(i / columns) * cellHeight);
    }
    return sheet;
}

// Drives the car from `from` to `to` while the world runs, then takes the picture at twice the
// size and shrinks it.
engine::Image Studio::TrackView(const std::string& texture, const std::string& car, int width, int height, TrackShot shot)
{
    engine::World& world = *impl->world;
    engine::Node* end = &impl->Track(texture);
    engine::Node& racer = impl->Car(car);
    impl->ShowOnly(&racer, true);
    impl->track->SetActive(true);
    racer.SetActive(true);
    // The race's effects on the two anchors, flames lit.
    if (!racer.Child(2)->Find("danqi"))
        for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
            engine::Node& flames = impl->templates->Instantiate("Prefab/Particle/danqi", racer.Child(i));
            flames.SetName("danqi");
            flames.SetActive(true);
            impl->templates->Instantiate("Prefab/Particle/tail", racer.Child(i)).SetName("tail");
        }
    racer.SetLocalScale({0.6f, 0.6f, 0.6f});
    const engine::Vec3 endPos = end->Position();
    engine::Vec3 from, to, eye, look;
    if (shot == TrackShot::Finish) {
        // Sliding into the plaza of a left-running finish, turned half way round.
        from = endPos + engine::Vec3{2, 0, -10};
        to = endPos + engine::Vec3{-9, 0, -10};
        racer.SetLocalEulerAngles({0, 225, 0});
        eye = endPos + engine::Vec3{16, 17, 14};
        look = endPos + engine::Vec3{-9, 1.5f, -9};
        if (engine::Node* fw = end->Find("FireWork")) {
            // Switched off and on so that the fireworks are activated just before the steps below,
            // even on an end floor already used.
            fw->SetActive(false);
            fw->SetActive(true);
        }
    } else if (shot == TrackShot::Chase) {
        from = {-4.93f, 0, 14};
        to = {-4.93f, 0, 4};
        racer.SetLocalEulerAngles({0, 180, 0});
        eye = {-0.5f, 3.2f, 10.5f};
        look = {-4.93f, 0.3f, 3.2f};
    } else if (shot == TrackShot::Ramp) {
        // Past the first corner, on the ramp's lower half.
        from = {-16, 0, -33};
        to = {-23, 0.75f, -33};
        // The pitch matches the ramp, which climbs 2.5 over 10 units: atan(0.25) is about 14
        // degrees. The end point agrees, 3 units past the ramp piece's x = -20 and 3 * 0.25 = 0.75
        // high.
        racer.SetLocalEulerAngles({-14, 270, 0});
        eye = {2, 15, -14};
        look = {-22, 1, -36};
    } else {
        from = {-4.93f, 0, 8};
        to = {-4.93f, 0, -3.61f};
        racer.SetLocalEulerAngles({0, 180, 0});
        eye = {22, 30, 24};
        look = {-14, 0, -16};
    }
    // 51 steps of 1/60 s, about 0.85 s, give the effects time to develop along the car's path. The
    // last step runs with the car exactly at `to`.
    for (int i = 0; i <= 50; ++i) {
        const float t = static_cast<float>(i) / 50.0f;
        racer.SetPosition(from + (to - from) * t);
        world.Step(1.0f / 60.0f);
    }
    impl->camera->projection = engine::Projection::Perspective;
    impl->camera->fieldOfView = 38;
    PointAt(impl->camera->GetNode(), eye, look);
    impl->light->GetNode().SetLocalRotation(engine::Quat::LookRotation(Vec3{-0.35f, -1.0f, -0.55f}.Normalized()));
    impl->light->intensity = 0.75f;
    impl->light->ambient = {0.5f, 0.5f, 0.55f, 1};
    engine::Image big = impl->Draw(width * 2, height * 2, {0.55f, 0.74f, 0.93f, 1});
    // The cached car goes back to its neutral pose, which CarIcon and CarSheet count on.
    racer.SetLocalScale({1, 1, 1});
    racer.SetPosition({0, 0, 0});
    racer.SetLocalEulerAngles({0, 0, 0});
    return Shrink(big, 2);
}

} // namespace art3d

namespace art3d {

// Takes its pictures at the requested size without supersampling, all from one frozen moment, so
// that frame, bare and mask line up pixel for pixel.
RaceFrames Studio::RaceView(const std::string& texture, const std::string& car, int width, int height)
{
    engine::World& world = *impl->world;
    impl->Track(texture);
    engine::Node& racer = impl->Car(car);
    impl->ShowOnly(&racer, true);
    impl->track->SetActive(true);
    // What the race adds under the car: its shadow, and the trails of a
    // car not burning nitro.
    std::vector<engine::Node*> extras;
    for (std::size_t i = 0; i < racer.ChildCount(); ++i)
        if (racer.Child(i)->Name().starts_with("CharacterShadowCaster")) extras.push_back(racer.Child(i));
    for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
        engine::Node& anchor = *racer.Child(i);
        if (engine::Node* flames = anchor.Find("danqi")) flames->SetActive(false);
        engine::Node* tail = anchor.Find("tail");
        if (!tail) {
            tail = &impl->templates->Instantiate("Prefab/Particle/tail", &anchor);
            tail->SetName("tail");
        }
        tail->SetActive(true);
        extras.push_back(tail);
    }
    racer.SetLocalScale({kRaceScale, kRaceScale, kRaceScale});
    racer.SetLocalEulerAngles({0, 180, 0});
    // Down the middle of the first straight, heading for the corner.
    const Vec3 from{-4.93f, 0, 16}, to{-4.93f, 0, 6};
    for (int i = 0; i <= 50; ++i) {
        racer.SetPosition(from + (to - from) * (static_cast<float>(i) / 50.0f));
        world.Step(1.0f / 60.0f);
    }
    // The race camera: its angle, its orthographic size fitted to the
    // picture's shape as on a phone, and its sun.
    const engine::Quat view = engine::Quat::Euler(kRaceCameraAngles);
    impl->camera->projection = engine::Projection::Orthographic;
    // At 640 x 1136 the factor is 1 and the size stays 22; 540 x 960 gives 22.03, and a square
    // picture 22 / 1.775 = 12.4.
    impl->camera->orthographicSize = kRaceOrthographicSize * (static_cast<float>(height) / static_cast<float>(width)) / (1136.0f / 640.0f);
    impl->camera->GetNode().SetLocalRotation(view);
    // Backs off 60 units from the car's final position along the view, which centres the car.
    // Under an orthographic projection the distance does not change its size; it only has to keep
    // the scene within the clip planes.
    impl->camera->GetNode().SetLocalPosition(to - (view * Vec3::Forward()) * 60.0f);
    // The sun's angles are relative to the camera, hence the product with the view rotation.
    impl->light->GetNode().SetLocalRotation(view * engine::Quat::Euler(kRaceSunAngles));
    impl->light->color = {1, 0.97f, 0.9f, 1};
    impl->light->intensity = 0.9f;
    impl->light->ambient = {0.45f, 0.47f, 0.55f, 1};
    const Color sky{0.46f, 0.72f, 0.93f, 1};

    RaceFrames out;
    out.frame = impl->Draw(width, height, sky);
    // Shadow caster and trails are children of the car, so they vanish along with it.
    racer.SetActive(false);
    out.bare = impl->Draw(width, height, sky);
    racer.SetActive(true);
    impl->track->SetActive(false);
    for (engine::Node* n : extras) n->SetActive(false);
    // The order in which the two draws run is not fixed, and need not be: each sets its own
    // background and returns its own picture.
    out.mask = Matte(impl->Draw(width, height, {0, 0, 0, 1}), impl->Draw(width, height, {1, 1, 1, 1}));
    for (engine::Node* n : extras) n->SetActive(true);

    impl->camera->projection = engine::Projection::Perspective;
    // The other views set the sun's intensity and ambient light but not its colour, so the warm
    // tint would carry over into them.
    impl->light->color = {1, 1, 1, 1};
    racer.SetLocalScale({1, 1, 1});
    racer.SetPosition({0, 0, 0});
    racer.SetLocalEulerAngles({0, 0, 0});
    return out;
}

} // namespace art3d
