/*
 * Scores how well a car stands out from the road, given the picture with the car, the bare road
 * and a mask. The mask's alpha splits the pixels into car and surroundings, and two distance maps
 * then pick rings on either side of the outline. A first pass over the pixels collects the
 * surrounding colours; their medians must be ready before the second pass compares the car's own
 * pixels with them. Colours are compared in L*a*b*, where distance roughly follows what the eye
 * sees.
 */
#include "Readability.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace art3d {
namespace {

using Lab = std::array<double, 3>;

double Linear(std::uint8_t c)
{
    const double v = c / 255.0;
    // The sRGB curve is straight near black: bytes 0 to 10 take the linear branch (10 / 255 =
    // 0.039), 11 and up the power.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Both branches give 24 / 116 at the threshold, so there is no jump between them.
double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }

// sRGB to L*a*b* under D65.
Lab ToLab(const std::uint8_t* p)
{
    const double r = Linear(p[0]), g = Linear(p[1]), b = Linear(p[2]);
    // Dividing by the white point brings white to about 1 on each axis, so greys get a* and b*
    // near 0.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Distance(const Lab& a, const Lab& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: index
// 2 of 4. An empty list gives 0.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Each channel has its own median, so the result may be a colour that no pixel has.
Lab MedianLab(const std::vector<Lab>& colours)
{
    Lab m{};
    for (int c = 0; c < 3; ++c) {
        std::vector<double> channel;
        channel.reserve(colours.size());
        for (const Lab& l : colours) channel.push_back(l[static_cast<std::size_t>(c)]);
        m[static_cast<std::size_t>(c)] = Median(std::move(channel));
    }
    return m;
}

// Chessboard distance of every pixel to the nearest car pixel (0 on the car),
// by two passes over the picture.
std::vector<int> DistanceToCar(const std::vector<bool>& car, int w, int h)
{
    // Larger than any distance inside the picture, so it stands for "not reached yet"; with no car
    // pixel at all, every entry keeps it.
    const int far = w + h;
    std::vector<int> d(car.size());
    for (std::size_t i = 0; i < car.size(); ++i) d[i] = car[i] ? 0 : far;
    auto at = [&](int x, int y) -> int& { return d[static_cast<std::size_t>(y * w + x)]; };
    // This pass brings distances from the left and from the row above, the next one from the right
    // and from below. Each reads neighbours it has already updated, so the scan directions must
    // stay opposite.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 1);
            if (y > 0) {
                v = std::min(v, at(x, y - 1) + 1);
                if (x > 0) v = std::min(v, at(x - 1, y - 1) + 1);
                if (x + 1 < w) v = std::min(v, at(x + 1, y - 1) + 1);
            }
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 1);
            if (y + 1 < h) {
                v = std::min(v, at(x, y + 1) + 1);
                if (x + 1 < w) v = std::min(v, at(x + 1, y + 1) + 1);
                if (x > 0) v = std::min(v, at(x - 1, y + 1) + 1);
            }
        }
    return d;
}

// The same for the pixels off the car: distance to the nearest pixel that is
// not the car, 1 on the car's outermost ring.
std::vector<int> DepthInCar(const std::vector<bool>& car, int w, int h)
{
    // The picture's border does not count as off the car: where the car is cut by the frame, depth
    // is still measured to the nearest visible pixel outside it.
    std::vector<bool> off(car.size());
    for (std::size_t i = 0; i < car.size(); ++i) off[i] = !car[i];
    return DistanceToCar(off, w, h);
}

} // namespace

Readability MeasureReadability(const engine::Image& frame, const engine::Image& bare, const engine::Image& mask)
{
    const int w = frame.width, h = frame.height;
    if (bare.width != w || bare.height != h || mask.width != w || mask.height != h)
        throw std::invalid_argument("MeasureReadability(): the three frames differ in size");
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<bool> car(n);
    for (std::size_t i = 0; i < n; ++i) car[i] = mask.pixels[i * 4 + 3] >= 128;
    const std::vector<int> out = DistanceToCar(car, w, h);
    const std::vector<int> in = DepthInCar(car, w, h);

    // Just outside the silhouette, as seen; and a wider ring of bare road.
    constexpr int kNear = 4, kRoadFrom = 3, kRoadTo = 14, kEdge = 2;
    constexpr int kMarkTo = 12;
    std::vector<Lab> nearby, road;
    Readability r;
    double markSum = 0;
    int markCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (car[i]) ++r.pixels;
        else if (out[i] <= kNear) nearby.push_back(ToLab(&frame.pixels[i * 4]));
        // Compares the same pixel with and without the car, so only what the car adds around
        // itself, such as a shadow or halo, raises the mark.
        if (!car[i] && out[i] <= kMarkTo) {
            markSum += Distance(ToLab(&frame.pixels[i * 4]), ToLab(&bare.pixels[i * 4]));
            ++markCount;
        }
        if (!car[i] && out[i] >= kRoadFrom && out[i] <= kRoadTo) road.push_back(ToLab(&bare.pixels[i * 4]));
    }
    // Leaves before the division by r.pixels below.
    if (r.pixels == 0) return r;
    const Lab around = MedianLab(nearby);
    const Lab floor = MedianLab(road);
    double edgeSum = 0, bodySum = 0;
    int edgeCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!car[i]) continue;
        const Lab c = ToLab(&frame.pixels[i * 4]);
        // Only lightness counts at the edge, over the two outermost rings of the car: a hue change
        // of equal lightness adds nothing.
        if (in[i] <= kEdge) {
            edgeSum += std::abs(c[0] - around[0]);
            ++edgeCount;
        }
        const double d = Distance(c, floor);
        bodySum += d;
        if (d > kDistinct) ++r.distinct;
    }
    r.edge = edgeCount ? edgeSum / edgeCount : 0;
    r.body = bodySum / r.pixels;
    // A mask that covers the whole picture leaves no pixel outside the car, so markCount can be 0
    // here.
    r.mark = markCount ? markSum / markCount : 0;
    return r;
}

} // namespace art3d
