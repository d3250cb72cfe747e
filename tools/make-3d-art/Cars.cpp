/*
 * Builds the 30 cars as JSON node templates made of boxes, wedges and cylinders. MakeCars walks
 * the design table in order; for each row CarTemplate looks up the sizes of the body style, lets
 * the Add functions append primitives to one shared Builder, and wraps the result in nodes with a
 * collider node and two exhaust points. The body comes first because it returns the deck height,
 * then the cabin, whose extents place the stripes and the wing. Throughout, x runs across the car,
 * y up from the ground and z forward, with the origin on the ground under the car's middle.
 */
#include "Cars.h"

#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art3d {
namespace {

enum class Style { Hatch, Sedan, Coupe, Muscle, Super, Future };
enum class Stripe { None, Side, Racing, Both };
enum class Wing { None, Lip, Small, Big };

// One row of the table in CarDesigns. Rows are filled by position, so a row that sets a late field
// has to spell out the ones before it, and a field inserted in the middle would shift the values
// of every row.
struct CarDesign {
    Style style;
    Color body;
    Color accent; // stripes
    Color roof;
    Color rim;
    // Read only for Style::Future; on any other style a glow colour draws nothing.
    Color glow = {0, 0, 0, 0}; // neon of the concept cars; alpha 0: none
    Stripe stripe = Stripe::None;
    Wing wing = Wing::None;
    bool roofRack = false;
    bool scoop = false;
    bool fins = false;
    float stretch = 0; // extra length within the style
};

// Sizes of one body style, in units (a car is about 2 x 4 x 1.4).
struct Dims {
    // The axles are z offsets from the car's middle, front positive and rear negative. Clearance
    // is the height of the body's underside, so the top deck lies at clearance + bodyH.
    float length, width, clearance, bodyH;
    float wheelR, wheelW, axleFront, axleRear;
    float noseLen;            // wedge nose (0: a hood on a blunt front)
    float hoodLen, hoodRise;  // from the front to the windscreen base
    // The lengths follow one another along z from the windscreen's foot backwards, and what is
    // left of the car's length becomes the rear deck. cabinW is a fraction of the width, not a
    // size: 0.86 on a hatch gives 1.85 * 0.86 = 1.59 units.
    float screenLen, roofLen, rearGlassLen, cabinH, cabinW;
};

// Looks up the sizes by style, then applies the stretch. A style has either a nose (noseLen above
// 0) or a hood, and the other lengths are 0; the Add functions choose their branch by noseLen
// alone. A style without a case here would keep zero sizes.
Dims DimsOf(const CarDesign& s)
{
    Dims d{};
    switch (s.style) {
    case Style::Hatch:
        d = {3.5f, 1.85f, 0.22f, 0.62f, 0.36f, 0.30f, 1.12f, -1.12f, 0, 0.72f, 0.12f, 0.55f, 1.30f, 0.30f, 0.56f, 0.86f};
        break;
    case Style::Sedan:
        d = {4.0f, 1.9f, 0.21f, 0.6f, 0.37f, 0.30f, 1.3f, -1.3f, 0, 1.0f, 0.1f, 0.62f, 1.15f, 0.55f, 0.5f, 0.84f};
        break;
    case Style::Coupe:
        d = {4.1f, 1.95f, 0.18f, 0.55f, 0.38f, 0.32f, 1.36f, -1.32f, 0, 1.3f, 0.09f, 0.78f, 0.72f, 0.95f, 0.43f, 0.82f};
        break;
    case Style::Muscle:
        d = {4.25f, 2.0f, 0.2f, 0.64f, 0.39f, 0.36f, 1.42f, -1.36f, 0, 1.55f, 0.06f, 0.6f, 0.8f, 0.75f, 0.44f, 0.84f};
        break;
    case Style::Super:
        d = {4.3f, 2.05f, 0.14f, 0.46f, 0.38f, 0.36f, 1.42f, -1.38f, 1.0f, 0, 0, 0.95f, 0.55f, 1.15f, 0.38f, 0.74f};
        break;
    case Style::Future:
        d = {4.4f, 2.1f, 0.17f, 0.42f, 0.37f, 0.34f, 1.48f, -1.42f, 1.3f, 0, 0, 1.15f, 0.35f, 1.3f, 0.4f, 0.66f};
        break;
    }
    d.length += s.stretch;
    // Each axle moves by half the stretch, as the bumpers do, so the overhangs stay the same: a
    // hatch stretched by 0.2 has its front at 1.85 and its axle at 1.22, still 0.63 apart. The
    // cabin keeps its lengths and moves forward with the front, which leaves all of the stretch to
    // the rear deck.
    d.axleFront += s.stretch * 0.5f;
    d.axleRear -= s.stretch * 0.5f;
    return d;
}

constexpr Color kTyre = Rgb(34, 34, 40);
constexpr Color kTrim = Rgb(52, 54, 62);
constexpr Color kDark = Rgb(26, 27, 32);
constexpr Color kGlass = Rgb(46, 62, 84);
constexpr Color kChrome = Rgb(200, 204, 212);
constexpr Color kHeadlight = Rgb(255, 248, 214);
constexpr Color kTaillight = Rgb(235, 36, 40);

// The shapes take their rotations in degrees, while the slopes come from atan2 in radians.
float Deg(float radians) { return radians * 180.0f / engine::kPi; }

// The order of the rows is the numbering of the cars: the first row becomes car_01 and the last
// car_30. Inserting or moving a row renames every car after it, so a changed look belongs in its
// own row.
std::vector<CarDesign> CarDesigns()
{
    const Color white = Rgb(244, 245, 248), black = Rgb(30, 31, 36), silver = Rgb(190, 196, 206);
    const Color gold = Rgb(240, 188, 60);
    std::vector<CarDesign> s;
    // Compact hatchbacks.
    s.push_back({Style::Hatch, Rgb(255, 200, 60), white, white, silver});
    s.push_back({Style::Hatch, Rgb(104, 212, 178), white, white, white, {0, 0, 0, 0}, Stripe::Side});
    s.push_back({Style::Hatch, Rgb(250, 108, 98), Rgb(255, 236, 210), Rgb(255, 236, 210), white, {0, 0, 0, 0}, Stripe::Side});
    s.push_back({Style::Hatch, Rgb(92, 168, 240), white, white, silver, {0, 0, 0, 0}, Stripe::None, Wing::None, true});
    s.push_back({Style::Hatch, Rgb(158, 212, 66), black, black, black, {0, 0, 0, 0}, Stripe::Side});
    s.push_back({Style::Hatch, Rgb(172, 138, 232), white, white, white, {0, 0, 0, 0}, Stripe::Racing, Wing::Lip, false, false, false, 0.1f});
    // Sedans and hot hatches.
    s.push_back({Style::Sedan, Rgb(250, 138, 40), black, Rgb(250, 138, 40), silver, {0, 0, 0, 0}, Stripe::Side});
    s.push_back({Style::Sedan, Rgb(28, 156, 164), white, Rgb(28, 156, 164), kChrome, {0, 0, 0, 0}, Stripe::None, Wing::Lip});
    s.push_back({Style::Hatch, Rgb(226, 42, 48), white, white, white, {0, 0, 0, 0}, Stripe::Racing, Wing::Small, false, false, false, 0.2f});
    s.push_back({Style::Sedan, Rgb(40, 64, 140), gold, Rgb(40, 64, 140), gold, {0, 0, 0, 0}, Stripe::Side, Wing::Lip, false, false, false, 0.1f});
    s.push_back({Style::Hatch, white, Rgb(40, 110, 232), Rgb(40, 110, 232), Rgb(40, 110, 232), {0, 0, 0, 0}, Stripe::Racing, Wing::Small, false, false, false, 0.25f});
    s.push_back({Style::Sedan, Rgb(74, 80, 92), Rgb(255, 128, 28), black, Rgb(255, 128, 28), {0, 0, 0, 0}, Stripe::Both, Wing::Small, false, false, false, 0.15f});
    // Sports coupes.
    s.push_back({Style::Coupe, Rgb(206, 24, 40), white, black, silver, {0, 0, 0, 0}, Stripe::None, Wing::Lip});
    s.push_back({Style::Coupe, Rgb(30, 104, 240), white, Rgb(30, 104, 240), white, {0, 0, 0, 0}, Stripe::Racing, Wing::Small});
    s.push_back({Style::Coupe, Rgb(255, 198, 30), black, black, black, {0, 0, 0, 0}, Stripe::Racing, Wing::Small, false, false, false, 0.05f});
    s.push_back({Style::Coupe, Rgb(18, 150, 92), gold, Rgb(18, 150, 92), gold, {0, 0, 0, 0}, Stripe::Side, Wing::Lip, false, false, false, 0.1f});
    s.push_back({Style::Coupe, Rgb(238, 78, 152), white, white, white, {0, 0, 0, 0}, Stripe::Side, Wing::Small, false, false, false, 0.1f});
    s.push_back({Style::Muscle, Rgb(34, 34, 40), Rgb(222, 30, 40), Rgb(34, 34, 40), kChrome, {0, 0, 0, 0}, Stripe::Racing, Wing::Small, false, true});
    // Supercars.
    s.push_back({Style::Super, Rgb(150, 232, 30), black, black, black, {0, 0, 0, 0}, Stripe::Side, Wing::Big});
    s.push_back({Style::Super, Rgb(255, 112, 0), black, black, black, {0, 0, 0, 0}, Stripe::Racing, Wing::Big, false, false, false, 0.05f});
    s.push_back({Style::Super, white, Rgb(222, 32, 44), Rgb(32, 70, 200), Rgb(32, 70, 200), {0, 0, 0, 0}, Stripe::Both, Wing::Big, false, false, false, 0.05f});
    s.push_back({Style::Super, Rgb(112, 40, 188), gold, black, gold, {0, 0, 0, 0}, Stripe::Racing, Wing::Big, false, false, true, 0.1f});
    s.push_back({Style::Super, Rgb(192, 198, 210), Rgb(0, 198, 230), Rgb(40, 44, 52), Rgb(0, 198, 230), {0, 0, 0, 0}, Stripe::Side, Wing::Big, false, false, false, 0.1f});
    s.push_back({Style::Super, Rgb(178, 10, 30), Rgb(36, 36, 42), Rgb(36, 36, 42), Rgb(36, 36, 42), {0, 0, 0, 0}, Stripe::Both, Wing::Big, false, false, true, 0.15f});
    // Concept cars.
    s.push_back({Style::Future, Rgb(236, 240, 248), Rgb(150, 160, 176), Rgb(0, 190, 230), white, Rgb(0, 230, 255), Stripe::None, Wing::None, false, false, true});
    s.push_back({Style::Future, Rgb(48, 30, 72), Rgb(255, 40, 200), Rgb(150, 40, 170), Rgb(255, 40, 200), Rgb(255, 40, 200), Stripe::Side, Wing::None, false, false, true, 0.05f});
    s.push_back({Style::Future, Rgb(236, 184, 62), Rgb(40, 50, 80), Rgb(40, 100, 220), Rgb(40, 50, 80), Rgb(60, 150, 255), Stripe::Racing, Wing::Lip, false, false, true, 0.05f});
    s.push_back({Style::Future, Rgb(30, 32, 36), Rgb(60, 255, 120), Rgb(20, 120, 70), Rgb(60, 255, 120), Rgb(60, 255, 120), Stripe::Side, Wing::Big, false, false, true, 0.1f});
    s.push_back({Style::Future, Rgb(250, 226, 236), Rgb(255, 92, 170), Rgb(190, 60, 150), white, Rgb(255, 92, 170), Stripe::Racing, Wing::Big, false, false, true, 0.1f});
    s.push_back({Style::Future, Rgb(22, 44, 128), Rgb(255, 146, 24), Rgb(90, 200, 255), Rgb(255, 146, 24), Rgb(255, 146, 24), Stripe::Both, Wing::Big, false, false, true, 0.2f});
    return s;
}

// Collects the primitives of the lit body and of the unlit glow parts.
struct Builder {
    // Kept as two lists because being lit is a setting of the whole renderer, not of a primitive,
    // so each list ends up in a mesh node of its own.
    Json body = Json::array();
    Json glow = Json::array();
    void Add(Json p) { body.push_back(std::move(p)); }
    void Glow(Json p) { glow.push_back(std::move(p)); }
};

void AddWheels(Builder& b, const CarDesign& s, const Dims& d)
{
    const bool future = s.style == Style::Future;
    // Puts the tyre's outer face 0.06 outside the body's side, which keeps the wheel in front of
    // the arch band that stands out by only 0.02.
    const float x = d.width * 0.5f - d.wheelW * 0.5f + 0.06f;
    for (float z : {d.axleFront, d.axleRear}) {
        const float r = d.wheelR;
        for (int side = -1; side <= 1; side += 2) {
            const float sx = x * static_cast<float>(side);
            b.Add(Cylinder(r, d.wheelW, {sx, r, z}, kTyre, {0, 0, 90}, 14));
            // Rim and hub are cylinders through the whole tyre, each a little longer than the one
            // around it, so they show on both faces without fighting over the same plane. The glow
            // disc is longer than the tyre but shorter than the rim, so only its ring between 0.62
            // and 0.7 of the radius stays visible.
            b.Add(Cylinder(r * 0.62f, d.wheelW + 0.03f, {sx, r, z}, s.rim, {0, 0, 90}, 10));
            b.Add(Cylinder(r * 0.2f, d.wheelW + 0.06f, {sx, r, z}, Scale(s.rim, 0.55f), {0, 0, 90}, 8));
            if (future) b.Glow(Cylinder(r * 0.7f, d.wheelW + 0.015f, {sx, r, z}, s.glow, {0, 0, 90}, 14));
        }
        // Wheel arches: a dark band round the top of each wheel, on the body's sides.
        const float archTop = std::min(d.wheelR * 2 + 0.07f, d.clearance + d.bodyH - 0.05f);
        // The band starts at the wheel's centre and ends above the tyre or just below the deck,
        // whichever is lower. On a Super the deck decides: min(0.83, 0.55) = 0.55, so the band is
        // 0.55 - 0.38 = 0.17 high.
        const float archH = archTop - d.wheelR;
        for (int side = -1; side <= 1; side += 2)
            b.Add(Box({0.03f, archH, d.wheelR * 2.25f}, {(d.width * 0.5f + 0.005f) * static_cast<float>(side), d.wheelR + archH * 0.5f, z}, kDark));
    }
}

// The lower body, its shoulder, the nose or hood; returns the height of the
// body's top deck.
float AddBody(Builder& b, const CarDesign& s, const Dims& d)
{
    const float c = d.clearance, h = d.bodyH, W = d.width;
    const float front = d.length * 0.5f, rear = -d.length * 0.5f;
    const float top = c + h;
    // The main block stops where a nose begins; with a hood noseLen is 0 and the block runs the
    // full length.
    const float mainFront = front - d.noseLen;
    const float mainLen = mainFront - rear;
    const float mainMid = (mainFront + rear) * 0.5f;
    b.Add(Box({W, h * 0.62f, mainLen}, {0, c + h * 0.31f, mainMid}, s.body));
    // The shoulder is narrower than the block below it and 0.001 taller than its share, so the two
    // overlap slightly and no crack opens between them.
    b.Add(Box({W * 0.94f, h * 0.38f + 0.001f, mainLen - 0.08f}, {0, c + h * 0.81f, mainMid - 0.02f}, s.body));
    if (d.noseLen > 0) {
        // A wedge nose: a low blunt tip under a long slope up to the cabin.
        const float tipH = h * 0.34f;
        // The tip takes 34% of the body height and the wedge above it the other 66%. AddStripes
        // repeats these shares to lay its stripes on the slope, so a change here has to be made
        // there too.
        b.Add(Box({W * 0.98f, tipH, d.noseLen}, {0, c + tipH * 0.5f, front - d.noseLen * 0.5f}, s.body));
        b.Add(Wedge({W * 0.94f, h - tipH, d.noseLen}, {0, c + tipH + (h - tipH) * 0.5f, front - d.noseLen * 0.5f}, s.body, {0, 180, 0}));
        // Headlights lie on the slope near its tip.
        const float slope = std::atan2(h - tipH, d.noseLen);
        // The lamp's height is read off the slope at this distance behind the tip. On a Super the
        // slope rises 0.304 over 1.0, so 0.22 back it is 0.067 above the tip, and 0.012 more lifts
        // the lamp clear of the paint.
        const float along = d.noseLen * 0.22f;
        const float lz = front - along;
        const float ly = c + tipH + std::tan(slope) * along + 0.012f;
        for (int side = -1; side <= 1; side += 2)
            b.Glow(Box({W * 0.24f, 0.03f, d.noseLen * 0.16f}, {W * 0.3f * static_cast<float>(side), ly, lz}, kHeadlight, {Deg(slope), 0, 0}));
        // Intake under the tip.
        b.Add(Box({W * 0.6f, tipH * 0.5f, 0.04f}, {0, c + tipH * 0.35f, front + 0.01f}, kDark));
        if (s.style == Style::Future) b.Glow(Box({W * 0.86f, 0.05f, 0.05f}, {0, c + tipH + 0.02f, front - 0.01f}, s.glow));
    } else {
        // The hood lies on top of the deck and is turned round so that its low edge faces forward.
        // Its high edge reaches 0.04 past the windscreen's foot, which hides the joint under the
        // glass.
        if (d.hoodRise > 0)
            b.Add(Wedge({W * 0.94f, d.hoodRise, d.hoodLen}, {0, top + d.hoodRise * 0.5f, front - d.hoodLen * 0.5f - 0.04f}, s.body, {0, 180, 0}));
        // Grille, bumpers and headlights on the blunt front.
        b.Add(Box({W * 0.42f, h * 0.22f, 0.05f}, {0, c + h * 0.55f, front + 0.01f}, kDark));
        b.Add(Box({W * 1.01f, h * 0.3f, 0.16f}, {0, c + h * 0.15f, front - 0.02f}, kTrim));
        for (int side = -1; side <= 1; side += 2)
            b.Glow(Box({W * 0.2f, h * 0.17f, 0.05f}, {W * 0.33f * static_cast<float>(side), c + h * 0.66f, front + 0.012f}, kHeadlight));
    }
    b.Add(Box({W * 1.01f, h * 0.3f, 0.16f}, {0, c + h * 0.15f, rear + 0.02f}, kTrim));
    // Tail lights: a pair, or one bar across on the concept cars.
    if (s.style == Style::Future) {
        b.Glow(Box({W * 0.9f, 0.07f, 0.04f}, {0, c + h * 0.75f, rear - 0.012f}, kTaillight));
        // One box slightly wider than the body shows as a thin strip along both sides, 0.015 proud
        // on each. The side intakes and the side stripes use the same trick.
        b.Glow(Box({W + 0.03f, 0.05f, d.length * 0.62f}, {0, c + 0.05f, mainMid + 0.2f}, s.glow));
    } else {
        for (int side = -1; side <= 1; side += 2)
            b.Glow(Box({W * 0.22f, h * 0.15f, 0.04f}, {W * 0.34f * static_cast<float>(side), c + h * 0.72f, rear - 0.012f}, kTaillight));
    }
    // Tail pipes.
    const bool sporty = s.style != Style::Hatch && s.style != Style::Sedan;
    // CarTemplate places the exhaust points by the same 0.28 of the width and 0.1 above the
    // clearance, so pipes and points have to be moved together.
    for (int side = -1; side <= 1; side += 2)
        b.Add(Cylinder(0.075f, 0.22f, {W * 0.28f * static_cast<float>(side), c + 0.1f, rear - 0.04f}, sporty ? kChrome : kTrim, {90, 0, 0}, 10));
    if (s.style == Style::Super || s.style == Style::Future) {
        // Side intakes ahead of the rear wheels, and a rear diffuser.
        b.Add(Box({W + 0.02f, h * 0.34f, 0.55f}, {0, c + h * 0.5f, d.axleRear + d.wheelR + 0.45f}, kDark));
        b.Add(Box({W * 0.7f, 0.1f, 0.3f}, {0, c + 0.03f, rear + 0.1f}, kDark));
    }
    // The hood's rise is not included: cabin, wing and collider all start from the flat deck.
    return top;
}

// Where the cabin ended up: base and top are heights, roofFront and roofBack are z positions. The
// car faces +z, so roofFront is the larger of the two.
struct Cabin {
    float base, roofFront, roofBack, top;
};

Cabin AddCabin(Builder& b, const CarDesign& s, const Dims& d, float top)
{
    const float front = d.length * 0.5f;
    // From here the cabin is laid out backwards. For an unstretched hatch the windscreen's foot is
    // at 1.75 - 0.72 = 1.03, the roof runs from 0.48 to -0.82, and the rear glass ends at -1.12.
    const float wsBase = d.noseLen > 0 ? front - d.noseLen : front - d.hoodLen;
    Cabin cab;
    cab.base = top;
    cab.roofFront = wsBase - d.screenLen;
    cab.roofBack = cab.roofFront - d.roofLen;
    cab.top = top + d.cabinH;
    const float cw = d.width * d.cabinW;
    const bool canopy = s.style == Style::Future;
    // A canopy gets no roof plate, so the design's roof colour appears as a tint of its glass
    // instead.
    const Color glass = canopy ? Mix(kGlass, s.roof, 0.45f) : kGlass;
    b.Add(Box({cw, d.cabinH, d.roofLen}, {0, top + d.cabinH * 0.5f, (cab.roofFront + cab.roofBack) * 0.5f}, glass));
    b.Add(Wedge({cw, d.cabinH, d.screenLen}, {0, top + d.cabinH * 0.5f, cab.roofFront + d.screenLen * 0.5f}, glass, {0, 180, 0}));
    b.Add(Wedge({cw, d.cabinH, d.rearGlassLen}, {0, top + d.cabinH * 0.5f, cab.roofBack - d.rearGlassLen * 0.5f}, glass));
    if (!canopy) {
        // The plate rests on the glass and is 0.07 thick; the roof rack and the roof stripes are
        // set at heights that count on this thickness.
        b.Add(Box({cw + 0.05f, 0.07f, d.roofLen + 0.08f}, {0, cab.top + 0.035f, (cab.roofFront + cab.roofBack) * 0.5f}, s.roof));
        // Door line pillars between the windows.
        b.Add(Box({cw + 0.02f, d.cabinH, 0.09f}, {0, top + d.cabinH * 0.5f, (cab.roofFront + cab.roofBack) * 0.5f - 0.05f}, s.roof));
        // Mirrors.
        for (int side = -1; side <= 1; side += 2)
            b.Add(Box({0.16f, 0.1f, 0.12f}, {(cw * 0.5f + 0.07f) * static_cast<float>(side), top + 0.14f, cab.roofFront + d.screenLen * 0.55f}, s.body));
    } else {
        // The canopy's spine.
        b.Add(Box({0.14f, 0.05f, d.roofLen + 0.3f}, {0, cab.top + 0.02f, (cab.roofFront + cab.roofBack) * 0.5f}, s.accent));
    }
    if (s.roofRack) {
        for (float z : {cab.roofFront - 0.15f, cab.roofBack + 0.15f})
            b.Add(Box({cw + 0.1f, 0.05f, 0.06f}, {0, cab.top + 0.12f, z}, kTrim));
        for (int side = -1; side <= 1; side += 2)
            b.Add(Box({0.05f, 0.06f, d.roofLen}, {(cw * 0.5f) * static_cast<float>(side), cab.top + 0.1f, (cab.roofFront + cab.roofBack) * 0.5f}, kTrim));
    }
    return cab;
}

void AddStripes(Builder& b, const CarDesign& s, const Dims& d, float top, const Cabin& cab)
{
    const float front = d.length * 0.5f, rear = -d.length * 0.5f;
    // The strip stands out 0.0125 on each side, less than the wheel arches do, so the arches cover
    // it where they cross.
    if (s.stripe == Stripe::Side || s.stripe == Stripe::Both)
        b.Add(Box({d.width + 0.025f, 0.07f, d.length * 0.72f}, {0, d.clearance + d.bodyH * 0.52f, 0.05f}, s.accent));
    if (s.stripe != Stripe::Racing && s.stripe != Stripe::Both) return;
    // The stripes are 0.17 wide and centred 0.17 off the middle, which leaves a gap between them
    // as wide as one stripe.
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.17f * static_cast<float>(side);
        const Vec3 size{0.17f, 0.02f, 0};
        // Over the nose or hood slope...
        if (d.noseLen > 0) {
            // The stripe is as long as the slope itself, not its footprint: on an unstretched
            // Super a rise of 0.304 over 1.0 gives 1.045, pitched by about 17 degrees.
            const float rise = d.bodyH * 0.66f;
            const float slope = std::atan2(rise, d.noseLen);
            const float len = std::sqrt(rise * rise + d.noseLen * d.noseLen);
            const float midY = d.clearance + d.bodyH * 0.34f + rise * 0.5f + 0.012f;
            b.Add(Box({size.x, size.y, len}, {x, midY, front - d.noseLen * 0.5f}, s.accent, {Deg(slope), 0, 0}));
        } else {
            const float slope = std::atan2(d.hoodRise, d.hoodLen);
            const float len = std::sqrt(d.hoodRise * d.hoodRise + d.hoodLen * d.hoodLen);
            b.Add(Box({size.x, size.y, len}, {x, top + d.hoodRise * 0.5f + 0.012f, front - d.hoodLen * 0.5f - 0.04f}, s.accent, {Deg(slope), 0, 0}));
        }
        // ...over the roof (not on a canopy)...
        if (s.style != Style::Future)
            b.Add(Box({size.x, size.y, d.roofLen + 0.08f}, {x, cab.top + 0.08f, (cab.roofFront + cab.roofBack) * 0.5f}, s.accent));
        // ...and along the deck behind the cabin.
        const float deckFront = cab.roofBack - d.rearGlassLen;
        // A deck of 0.2 or less is left bare, which also keeps the box from getting a negative
        // length if the glass reaches past the rear.
        if (deckFront - rear > 0.2f)
            b.Add(Box({size.x, size.y, deckFront - rear}, {x, top + 0.01f, (deckFront + rear) * 0.5f}, s.accent));
    }
}

void AddWing(Builder& b, const CarDesign& s, const Dims& d, float top, const Cabin& cab)
{
    const float rear = -d.length * 0.5f;
    const float W = d.width;
    if (s.scoop) b.Add(Box({0.55f, 0.14f, 0.6f}, {0, top + d.hoodRise + 0.05f, d.length * 0.5f - d.hoodLen * 0.55f}, kDark));
    if (s.fins) {
        // Turned round like the nose, so the fins rise towards the rear; they are sunk 0.01 into
        // the deck to leave no gap below.
        for (int side = -1; side <= 1; side += 2)
            b.Add(Wedge({0.06f, 0.42f, 0.95f}, {W * 0.36f * static_cast<float>(side), top + 0.2f, rear + 0.55f}, s.accent, {0, 180, 0}));
    }
    switch (s.wing) {
    case Wing::None:
        break;
    case Wing::Lip: {
        const float deckFront = cab.roofBack - d.rearGlassLen;
        // The lip never reaches further forward than the rear glass. An unstretched coupe leaves
        // 4.1 - 1.3 - 0.78 - 0.72 - 0.95 = 0.35 of deck, just enough for a lip of full length.
        const float len = std::min(0.35f, deckFront - rear);
        if (len > 0.1f) b.Add(Wedge({W * 0.9f, 0.09f, len}, {0, top + 0.045f, rear + len * 0.5f}, s.body));
        else b.Add(Box({cab.roofBack - cab.roofFront < 0 ? W * 0.8f : W * 0.8f, 0.05f, 0.25f}, {0, cab.top + 0.07f, cab.roofBack - 0.05f}, s.body));
        break;
    }
    case Wing::Small:
    case Wing::Big: {
        const bool big = s.wing == Wing::Big;
        const float h = big ? 0.38f : 0.22f;
        const float z = rear + (big ? 0.3f : 0.25f);
        // A small wing matches the body and a big one the roof, except on the concept cars, whose
        // roof colour is already the tint of the canopy.
        const Color wingColor = s.style == Style::Future ? s.accent : (big ? s.roof : s.body);
        for (int side = -1; side <= 1; side += 2)
            b.Add(Box({0.07f, h, 0.14f}, {W * 0.3f * static_cast<float>(side), top + h * 0.5f, z}, kDark));
        // The blade's underside is level with the top of the posts at top + h. A big blade spans
        // 0.98 of the width, so the end plates, centred at 0.49 to each side, sit right on its
        // tips.
        b.Add(Box({W * (big ? 0.98f : 0.9f), 0.06f, big ? 0.42f : 0.32f}, {0, top + h + 0.03f, z - 0.02f}, wingColor, {-6, 0, 0}));
        if (big)
            for (int side = -1; side <= 1; side += 2)
                b.Add(Box({0.04f, 0.24f, 0.5f}, {W * 0.49f * static_cast<float>(side), top + h + 0.02f, z - 0.02f}, wingColor));
        break;
    }
    }
}

Json MeshNode(const std::string& name, const Json& primitives, bool lit)
{
    Json renderer = {{"type", "MeshRenderer"}, {"primitives", primitives}};
    if (!lit) renderer["lit"] = false;
    return {{"name", name}, {"components", Json::array({renderer})}};
}

// Body before cabin before stripes and wing, as each needs what the earlier ones return; the
// wheels depend on the sizes alone. The outcome is a root node with the children model, collider,
// exhaust_L and exhaust_R.
Json CarTemplate(const std::string& name, const CarDesign& s, bool withColliders)
{
    const Dims d = DimsOf(s);
    Builder b;
    const float top = AddBody(b, s, d);
    const Cabin cab = AddCabin(b, s, d, top);
    AddStripes(b, s, d, top, cab);
    AddWing(b, s, d, top, cab);
    AddWheels(b, s, d);

    Json model = MeshNode("model", b.body, true);
    // A light rim keeps a dark car readable on the dark floors, its dark
    // inner line a light car on the snow.
    model["components"][0]["outline"] = Json::array({1.0, 0.97, 0.88, 1.0});
    model["components"][0]["outlineWidth"] = 0.16;
    // The lights hang below the model, so they move with it, but as a separate renderer they are
    // unlit and get no outline of their own.
    model["children"] = Json::array({MeshNode("lights", b.glow, false)});

    Json collider = {{"name", "collider"}};
    // The collider node is there either way and only its component depends on the flag, so the
    // template has the same children in both cases. A sedan's box is 0.81 high around a centre at
    // 0.405; the cabin stays outside it.
    if (withColliders) {
        // Bottom on the ground like the wheels, up to the body's top deck.
        collider["components"] = Json::array({{{"type", "BoxCollider"},
                                               {"size", Vec(d.width * 0.96f, top, d.length * 0.96f)},
                                               {"center", Vec(0, top * 0.5f, 0)}}});
    }
    // The tail pipes end 0.15 behind the body, so these points lie 0.03 inside their mouths.
    const float pipeY = d.clearance + 0.1f, pipeZ = -d.length * 0.5f - 0.12f;
    Json left = {{"name", "exhaust_L"}, {"transform", {{"position", Vec(-d.width * 0.28f, pipeY, pipeZ)}}}};
    Json right = {{"name", "exhaust_R"}, {"transform", {{"position", Vec(d.width * 0.28f, pipeY, pipeZ)}}}};
    return {{"name", name}, {"children", Json::array({model, collider, left, right})}};
}

} // namespace

// Returns the cars in the order of the design table, each paired with its name.
std::vector<CarArt> MakeCars(bool withColliders)
{
    std::vector<CarArt> cars;
    const std::vector<CarDesign> designs = CarDesigns();
    for (std::size_t i = 0; i < designs.size(); ++i) {
        char name[32];
        // Counts from 1 and pads to two digits, so the names also sort in table order up to
        // car_99.
        std::snprintf(name, sizeof name, "car_%02zu", i + 1);
        cars.push_back({name, CarTemplate(name, designs[i], withColliders)});
    }
    return cars;
}

} // namespace art3d
