#pragma once
// Haptics through the browser's navigator.vibrate, where the browser has it
// (phones' browsers mostly; desktop browsers and iOS ignore it).

namespace engine::web {

// Installs the browser's vibration as the Haptics device.
void InstallHaptics();

} // namespace engine::web
