#pragma once
// Template component types of the renderer, registered under these names.
// All properties are optional unless marked required; defaults are the
// classes' own.
//
//   Camera          projection "Perspective" | "Orthographic", fieldOfView,
//                   orthographicSize, nearClip, farClip, depth,
//                   cullingMask: "Everything" | "Nothing" | a list of layer
//                   names or numbers (["Default", "Floor", 9]),
//                   clearFlags "SolidColor" | "DepthOnly" | "Nothing",
//                   backgroundColor, rect [x, y, w, h] (fractions),
//                   backdropTop, backdropBottom, backdropTiles (colours; a
//                   sky gradient drawn behind everything, on when either
//                   sky colour is given),
//                   depthTextureMode "None" | "Depth",
//                   targetTexture (a picture name in the World's ImageCache,
//                   made there with targetSize [w, h] pixels unless present)
//   Light           color, intensity, ambient
//   MeshRenderer    exactly one of
//                     mesh: a mesh file ("Mesh/Road/top_1_R", .json, below)
//                     primitives: a list of shapes combined into one mesh
//                   and the material: color, texture ("Texture/...", a PNG),
//                   lit, blend "Opaque" | "Transparent" | "Additive",
//                   doubleSided, outline (a colour drawn round the mesh),
//                   outlineWidth. Renderers naming the same mesh file, or the
//                   same primitive list, share one mesh.
//   ParticleSystem  duration, looping, playOnAwake, rateOverTime,
//                   bursts [{ "time": s, "count": n }, ...], maxParticles,
//                   startLifetime, startSpeed, startSize (a number, or
//                   [min, max]), startColor (both ends of the random mix),
//                   startColorB (the other end), coneAngle, shapeRadius,
//                   colorOverLifetime [{ "time": t, "color": [r, g, b, a] }, ...]
//                   (up to 4 keys, times rising in 0..1), sizeOverLifetime
//                   [start, end], gravity, drag, simulationSpace "World" |
//                   "Local", randomSeed (0: from the World's random source),
//                   and the material: color, texture, blend
//   TrailRenderer   time, minVertexDistance, startWidth, endWidth,
//                   startColor, endColor, alignment "View" | "Normal", normal,
//                   emitting, maxPoints, and the material: color, texture, blend
//
// A primitive is an object:
//   { "shape": "box" | "wedge" | "plane" | "cylinder",
//     "size": [x, y, z] (box, wedge) or [x, z] (plane),
//     "radius", "height", "segments" (cylinder; segments 16 unless given),
//     "position", "rotation" (Euler degrees), "scale", "color" [r, g, b(, a)] }
// placed in the node's space; the shapes are MeshBuilder's.
//
// A mesh file holds primitives, raw triangles, or both (combined):
//   { "primitives": [ ... ],
//     "positions": [x, y, z, ...], "indices": [a, b, c, ...],
//     "normals": [x, y, z, ...], "uvs": [u, v, ...], "colors": [r, g, b, a, ...] }
// normals, uvs and colors are optional (up, 0 and white) and, when given,
// have one entry per position.

#include "engine/world/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace engine
