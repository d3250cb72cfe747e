#pragma once
// Where a file system lives only in memory until it is written out (the
// browser's, kept in IndexedDB), makes what was just saved survive a closed
// page. On the desktop the saves are on disk already and this does nothing.

namespace engine {

// Starts writing out every changed file; returns at once. Calls that come
// while a write is under way are folded into one more write after it.
void PersistSavedFiles();

} // namespace engine
