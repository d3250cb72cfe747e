/*
 * Turns mono 16-bit samples into WAV bytes and back. WriteWav builds the whole file in memory, as
 * plain PCM or as blocks from ima::Encode, and writes it in one go. ReadWav first notes where the
 * chunks lie and only then interprets them, because the way the data is read depends on the fmt
 * and fact chunks. Both directions use the same format codes and ima block constants, so the two
 * must change together.
 */
#include "Wav.h"

#include "ImaAdpcm.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace makesounds {
namespace {

constexpr std::uint32_t pcmFormat = 0x0001;
constexpr std::uint32_t imaAdpcmFormat = 0x0011;

// WAV numbers are little-endian: the low byte goes first, whatever the machine's own order.
void Put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The tag must have four characters; its terminating zero is not copied.
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Reads a little-endian number of up to four bytes, starting at its last, highest byte: 11 00
// gives 0x0011. It checks no bounds, so callers must know that the bytes are there.
std::uint32_t Get(const std::vector<unsigned char>& in, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | in[at + static_cast<std::size_t>(i)];
    return v;
}

std::vector<unsigned char> PcmFile(int sampleRate, const std::vector<std::int16_t>& samples)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is the 44 header bytes less 8,
    // plus the data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, pcmFormat);
    Put16(out, 1); // mono
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: two for each mono sample.
    Put32(out, static_cast<std::uint32_t>(sampleRate * 2));
    Put16(out, 2);  // bytes per frame
    Put16(out, 16); // bits per sample
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

// The fact chunk holds the exact sample count: the last block's padding
// nibble is not part of the clip.
std::vector<unsigned char> ImaAdpcmFile(int sampleRate, const std::vector<std::int16_t>& samples)
{
    const std::vector<std::uint8_t> blocks = ima::Encode(samples);
    const auto dataBytes = static_cast<std::uint32_t>(blocks.size());
    // Chunks start at even offsets, so odd data gets a zero byte behind it. The RIFF size counts
    // that byte, the data chunk's own size does not.
    const std::uint32_t padding = dataBytes % 2;
    std::vector<unsigned char> out;
    out.reserve(60 + dataBytes + padding);
    PutTag(out, "RIFF");
    Put32(out, 4 + (8 + 20) + (8 + 4) + 8 + dataBytes + padding);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // The 16 bytes of the PCM layout, plus the extension's size field and its one 16-bit value.
    Put32(out, 20);
    Put16(out, imaAdpcmFormat);
    Put16(out, 1); // mono
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    // Average bytes per second: at 44100 Hz, 44100 * 512 / 1017 gives 22201, rounded down.
    Put32(out, static_cast<std::uint32_t>(sampleRate * ima::blockBytes / ima::samplesPerBlock));
    Put16(out, ima::blockBytes);
    Put16(out, 4); // bits per sample
    Put16(out, 2); // extension size
    Put16(out, ima::samplesPerBlock);
    PutTag(out, "fact");
    Put32(out, 4);
    Put32(out, static_cast<std::uint32_t>(samples.size()));
    PutTag(out, "data");
    Put32(out, dataBytes);
    out.insert(out.end(), blocks.begin(), blocks.end());
    if (padding) out.push_back(0);
    return out;
}

} // namespace

void WriteWav(const std::filesystem::path& file, int sampleRate, const std::vector<std::int16_t>& samples, WavCoding coding)
{
    const std::vector<unsigned char> out =
        coding == WavCoding::ImaAdpcm ? ImaAdpcmFile(sampleRate, samples) : PcmFile(sampleRate, samples);
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!stream) throw std::runtime_error("WriteWav(): cannot write " + file.string());
}

std::optional<WavSamples> ReadWav(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    const std::vector<unsigned char> in((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || std::memcmp(in.data(), "RIFF", 4) != 0 || std::memcmp(in.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // The chunks this program writes, in whatever order; others are skipped.
    std::size_t fmtAt = 0, fmtBytes = 0, dataAt = 0, dataBytes = 0;
    std::optional<std::uint32_t> factFrames;
    for (std::size_t at = 12; at + 8 <= in.size();) {
        const std::size_t bytes = Get(in, at + 4, 4);
        // The loop condition guarantees at + 8 <= in.size(), so the subtraction cannot wrap round.
        // A chunk that claims more than the file holds rejects the whole file.
        if (bytes > in.size() - at - 8) return std::nullopt;
        if (std::memcmp(in.data() + at, "fmt ", 4) == 0) {
            fmtAt = at + 8;
            fmtBytes = bytes;
        } else if (std::memcmp(in.data() + at, "fact", 4) == 0 && bytes >= 4) {
            factFrames = Get(in, at + 8, 4);
        } else if (std::memcmp(in.data() + at, "data", 4) == 0) {
            dataAt = at + 8;
            dataBytes = bytes;
        }
        // Steps over the padding byte of an odd chunk too; without it the next tag would be read
        // one byte early.
        at += 8 + bytes + bytes % 2;
    }
    // Zero can mean "not found", as no chunk's contents start before byte 20. The length test
    // comes before Get so that the fields up to byte 16 exist.
    if (fmtAt == 0 || fmtBytes < 16 || dataAt == 0 || Get(in, fmtAt + 2, 2) != 1) return std::nullopt;

    WavSamples out;
    out.sampleRate = static_cast<int>(Get(in, fmtAt + 4, 4));
    const std::uint32_t format = Get(in, fmtAt, 2);
    const std::uint32_t bits = Get(in, fmtAt + 14, 2);
    if (format == pcmFormat && bits == 16) {
        out.samples.resize(dataBytes / 2);
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(Get(in, dataAt + 2 * i, 2)));
        return out;
    }
    // The fmtBytes test must precede the read at offset 18, which a 16-byte fmt chunk lacks. Other
    // block sizes are refused, since Decode is not told the size.
    if (format != imaAdpcmFormat || bits != 4 || fmtBytes < 20 || !factFrames ||
        Get(in, fmtAt + 12, 2) != static_cast<std::uint32_t>(ima::blockBytes) ||
        Get(in, fmtAt + 18, 2) != static_cast<std::uint32_t>(ima::samplesPerBlock))
        return std::nullopt;
    auto decoded = ima::Decode(std::span(in).subspan(dataAt, dataBytes), *factFrames);
    if (!decoded) return std::nullopt;
    out.coding = WavCoding::ImaAdpcm;
    out.samples = std::move(*decoded);
    return out;
}

} // namespace makesounds
