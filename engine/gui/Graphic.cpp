/*
 * Makes sure a graphic's node has a rectangle to draw in.
 */
#include "engine/gui/Graphic.h"

#include "engine/scene/Node.h"

namespace engine {

void Graphic::Awake() { EnsureRectTransform(GetNode()); }

} // namespace engine
