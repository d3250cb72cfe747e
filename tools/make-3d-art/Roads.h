#pragma once
// The floor pieces of the track. A floor's origin is the corner of its first
// cell towards +x and +z; the cell reaches 10 units towards -x and -z, so a
// point 5 back on both axes is the cell's centre (where a car is set back
// after a fall). The road's top is at y = 0 of the piece.
//
// Every piece: the root carries the textured road top (MeshRenderer, one
// mesh file under Mesh/Road/) and the physics shape; the child "base" holds
// the slab and the kerbs; the end floor has a child "FireWork" as well.
// All nodes are on layer 11, "Floor".

#include "JsonText.h"

#include <string>
#include <vector>

namespace art3d {

struct FileArt {
    std::string path; // resource path with extension, "Prefab/Road/road_1_R.json"
    Json doc;
};

// Templates under Prefab/Road/ and their top meshes under Mesh/Road/.
std::vector<FileArt> MakeRoads(bool withColliders);

} // namespace art3d
