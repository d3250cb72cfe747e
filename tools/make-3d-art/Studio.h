#pragma once
// Offscreen pictures of the templates under a resource folder, drawn by the
// game's own GL renderer: the car icons for the atlas, a contact sheet of
// every car and a look at a short track.

#include "engine/graphics/Image.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace art3d {

enum class TrackShot { Start, Chase, Ramp, Finish };

// One moment of a race as its camera sees it: the frame, the same frame
// without the car (and its shadow and trails), and the car alone over a
// transparent background (body and rim only).
struct RaceFrames {
    engine::Image frame, bare, mask;
};

class Studio {
public:
    // Makes an offscreen GL context (SDL's offscreen driver) and a World
    // reading templates from res.
    explicit Studio(const std::filesystem::path& res);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    // The car in a three-quarter view from its front left, on a transparent
    // background with a soft shadow, width x height pixels.
    engine::Image CarIcon(const std::string& car, int width, int height);
    // Every car large, in rows, on a light floor, for a look at the set.
    engine::Image CarSheet(const std::vector<std::string>& cars, int columns, int cellWidth, int cellHeight);
    // A short track with a car racing on it, the texture of the road given:
    // from the start, at the first corner and ramp, or at the end floor as
    // the fireworks go up.
    engine::Image TrackView(const std::string& texture, const std::string& car, int width, int height, TrackShot shot);

    // A car racing down a straight of the test track, seen by the race's
    // own camera as on a width x height phone.
    RaceFrames RaceView(const std::string& texture, const std::string& car, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace art3d
