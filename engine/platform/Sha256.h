#pragma once
// SHA-256 and HMAC-SHA256, small and dependency-free so the same code serves
// the desktop and the Android port. Used to derive identifiers, not to guard
// secrets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;
    static constexpr std::size_t blockSize = 64;

    Sha256();
    void Update(const void* data, std::size_t size);
    void Update(std::string_view data) { Update(data.data(), data.size()); }
    // The digest of everything given so far; the object starts afresh after.
    Digest Finish();

    static Digest Hash(std::string_view data);
    // HMAC (RFC 2104) over SHA-256.
    static Digest Hmac(std::string_view key, std::string_view message);

private:
    void Reset();
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state {};
    std::array<std::uint8_t, blockSize> buffer {};
    std::size_t buffered = 0;
    std::uint64_t totalBytes = 0;
};

} // namespace engine
