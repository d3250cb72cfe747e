// The save file's bytes: any bytes as save.db. The store either opens it or
// refuses it with StorageError, and a refused file is left exactly as it was
// (it may be a player's damaged save, to be looked at by hand). A file the
// store opens is then started on by a fresh game, which plays a few seconds
// and quits through its save.

#include "FuzzGame.h"
#include "FuzzSupport.h"

#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = fuzz::ScratchDir() / "save-file";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / engine::SqliteKeyValueStore::fileName;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        engine::SqliteKeyValueStore store(folder);
    } catch (const engine::StorageError& e) {
        if (ReadAll(file) != bytes) {
            std::fprintf(stderr, "fuzz_save_file: a refused save.db was changed (%s)\n", e.what());
            std::abort();
        }
        return 0;
    }
    {
        fuzz::FuzzGame game(file);
        if (game.WaitForStartUp()) {
            game.Frames(300);
            game.State();
        }
    }
    return 0;
}
