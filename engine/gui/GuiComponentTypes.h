#pragma once
// Template component types of the UI toolkit, registered under these names
// with these properties (all optional; defaults as the classes declare):
//
//   RectTransform  anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta: [x, y]
//                  (set in that order, so anchoredPosition is measured with
//                  the anchors and pivot given; it replaces a node position)
//   Canvas         overrideSorting, sortingOrder, sortingLayerName,
//                  referenceResolution, matchWidthOrHeight, worldHeight
//   CanvasGroup    alpha, interactable, blocksRaycasts
//   RectMask       (none)
//   Image          color, raycastTarget, preserveAspect, fillCenter,
//                  sprite: a picture ("Texture/Gift/icon_gift_01", a PNG), or
//                  with atlas ("Texture/Atlas/Car") a sprite name in it;
//                  imageType "Simple" | "Sliced" | "Filled";
//                  fillMethod "Horizontal" | "Vertical" | "Radial360";
//                  fillOrigin "Left" | "Right" (horizontal), "Bottom" | "Top"
//                  (vertical), "Bottom" | "Right" | "Top" | "Left" (radial);
//                  fillAmount, fillClockwise; nativeSize: true sizes the
//                  rectangle to the sprite
//   Text           text, font ("Fonts/Name", a .ttf), fontSize, color, bold,
//                  alignment "UpperLeft" ... "LowerRight", lineSpacing,
//                  horizontalOverflow "Wrap" | "Overflow",
//                  verticalOverflow "Truncate" | "Overflow", bestFit, minSize,
//                  maxSize, effect "None" | "Shadow" | "Outline", effectColor,
//                  effectDistance, raycastTarget
//   Button         interactable, transition "None" | "ColorTint" | "Scale",
//                  normalColor, pressedColor, disabledColor, pressedScale,
//                  targetGraphic (node reference to an Image or Text)
//   PointerTrigger (none: its callbacks are bound in code)
//   ScrollRect     content (node reference, required), viewport (node
//                  reference), horizontal, vertical, movementType
//                  "Unrestricted" | "Elastic" | "Clamped", elasticity,
//                  inertia, decelerationRate

#include "engine/world/ComponentRegistry.h"

namespace engine {

void RegisterGuiComponents(ComponentRegistry& registry);

} // namespace engine
