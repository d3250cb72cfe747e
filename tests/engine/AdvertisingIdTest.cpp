/*
 * Checks SHA-256 and HMAC against known answers, then where an advertising id comes from. A usable
 * machine id gives a derived id that repeats, an unusable one leads to a random id kept in a file,
 * and a case with neither throws. The id tests point a DesktopAdvertisingIdDef at paths inside a
 * temporary folder, so the id of the machine running them plays no part. A second source built
 * over the same folder stands for a later run of the program.
 */
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/Sha256.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "support/TestFiles.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("dg-adid") {}
};
using test_files::ReadBytes;
using test_files::WriteBytes;

// Masks off the file type bits, so a folder whose st_mode is 040700 compares equal to 0700. If
// stat fails, the expectation is recorded and the zeroed struct makes the result 0.
unsigned Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Writes the high half of each byte first, so 0xe3 becomes "e3", in the lowercase form that the
// expected digests use.
std::string Hex(const Sha256::Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

// The shape of a random UUID, as /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.
bool HasIdShape(const std::string& id)
{
    // The length has to be tested first: the short circuit keeps id[14] and id[19] from being read
    // on a shorter string.
    if (id.size() != 36 || id[14] != '4' || std::string_view("89ab").find(id[19]) == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8+1+4 = 13, 18 and 23.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
        if (dash ? id[i] != '-' : !hex) return false;
    }
    return true;
}

// The two ids differ in their last digit only, so unequal results show that a single digit is
// enough to change the advertising id.
constexpr const char* machineA = "4f1c2a9d8e7b6a5f4e3d2c1b0a998877";
constexpr const char* machineB = "4f1c2a9d8e7b6a5f4e3d2c1b0a998878";

// Writes the machine-id file on each call, so one folder can serve several texts in turn. The
// "cloud" folder is only named, not created, which lets a test tell from its existence whether the
// fallback was used.
DesktopAdvertisingId FromFile(const TempFolder& folder, const std::string& machineIdText,
                              std::string key = std::string(defaultAdvertisingIdKey))
{
    WriteBytes(folder.path / "machine-id", machineIdText);
    DesktopAdvertisingIdDef def;
    def.machineIdPaths = {folder.path / "machine-id"};
    def.fallbackFolder = folder.path / "cloud";
    def.key = std::move(key);
    return DesktopAdvertisingId(def);
}

} // namespace

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(Hex(Sha256::Hash("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(Sha256::Hash("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(Sha256::Hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    // A million 'a' fed in uneven pieces, so blocks split across calls.
    Sha256 hash;
    // 997 is 15 blocks of 64 bytes plus 37, so the calls keep ending at different places within a
    // block. The million takes 1003 full pieces and a last one of 9 bytes.
    const std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left > 0) {
        std::size_t take = std::min(left, piece.size());
        hash.Update(std::string_view(piece).substr(0, take));
        left -= take;
    }
    EXPECT_EQ(Hex(hash.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, HmacKnownAnswers)
{
    EXPECT_EQ(Hex(Sha256::Hmac(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(Hex(Sha256::Hmac("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key longer than a block is hashed first.
    EXPECT_EQ(Hex(Sha256::Hmac(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(DesktopAdvertisingId, DerivedFromTheMachineIdWithoutRevealingIt)
{
    TempFolder folder;
    // The file text ends in a newline, while FromMachineId below gets the bare digits; equal ids
    // show that the newline has no influence.
    DesktopAdvertisingId source = FromFile(folder, std::string(machineA) + "\n");
    const std::string id = source.Get();

    EXPECT_TRUE(HasIdShape(id)) << id;
    EXPECT_EQ(source.Get(), id);
    EXPECT_EQ(id, DesktopAdvertisingId::FromMachineId(machineA, defaultAdvertisingIdKey));
    // A dash could split a copied run of digits and hide it from the search, so the dashes go
    // first. The loop then looks for each of the 25 runs of eight digits in the 32-digit machine
    // id.
    std::string digitsOnly = id;
    std::erase(digitsOnly, '-');
    for (std::size_t i = 0; i + 8 <= std::strlen(machineA); ++i)
        EXPECT_EQ(digitsOnly.find(std::string_view(machineA).substr(i, 8)), std::string::npos) << i;
    EXPECT_FALSE(fs::exists(folder.path / "cloud")); // the fallback is not touched

    // The same machine written in capitals gives the same id; another
    // machine or another key gives another.
    TempFolder other;
    std::string upper(machineA);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FromFile(other, upper).Get(), id);
    EXPECT_NE(FromFile(other, machineB).Get(), id);
    EXPECT_NE(FromFile(other, machineA, "another deployment").Get(), id);
}

TEST(DesktopAdvertisingId, WithoutMachineIdKeepsOneRandomId)
{
    // In order: empty, a word, all zeros, 31 digits, 33 digits, and the right length with letters
    // that are not hex digits. Each must lead to the random id.
    const std::string unusable[] = {"", "uninitialized\n", std::string(32, '0'), std::string(machineA).substr(1),
                                    std::string(machineA) + "0", "zz1c2a9d8e7b6a5f4e3d2c1b0a998877"};
    for (const std::string& text : unusable) {
        SCOPED_TRACE(text);
        TempFolder folder;
        const std::string id = FromFile(folder, text).Get();
        EXPECT_TRUE(HasIdShape(id)) << id;

        const fs::path kept = folder.path / "cloud" / DesktopAdvertisingId::fallbackFileName;
        // Only the owner may enter the folder or read the file.
        EXPECT_EQ(Mode(folder.path / "cloud"), 0700u);
        EXPECT_EQ(Mode(kept), 0600u);
        const std::string bytes = ReadBytes(kept);
        EXPECT_EQ(bytes, id + "\n");
        // The id is random, so a new source can give the same one only by reading the kept file.
        EXPECT_EQ(FromFile(folder, text).Get(), id); // a later run reuses it
        EXPECT_EQ(ReadBytes(kept), bytes);
    }

    // A missing file counts as no machine id too, and a later path is tried.
    TempFolder folder;
    WriteBytes(folder.path / "second", machineB);
    // No fallback folder is set for this first check, so the expected id has to come from the
    // second path.
    DesktopAdvertisingIdDef def;
    def.machineIdPaths = {folder.path / "missing", folder.path / "second"};
    EXPECT_EQ(DesktopAdvertisingId(def).Get(), DesktopAdvertisingId::FromMachineId(machineB, defaultAdvertisingIdKey));
    def.machineIdPaths = {folder.path / "missing"};
    // Here the fallback folder exists beforehand, unlike "cloud" in the loop above.
    def.fallbackFolder = folder.path;
    EXPECT_TRUE(HasIdShape(DesktopAdvertisingId(def).Get()));
}

TEST(DesktopAdvertisingId, FailsRatherThanReplacingWhatItCannotUse)
{
    TempFolder folder;
    DesktopAdvertisingIdDef def;
    def.machineIdPaths = {folder.path / "missing"};
    EXPECT_THROW(DesktopAdvertisingId(def).Get(), std::runtime_error); // nowhere to keep a stand-in

    def.fallbackFolder = folder.path;
    const fs::path kept = folder.path / DesktopAdvertisingId::fallbackFileName;
    // A file that holds something else must neither be accepted nor overwritten: the call throws,
    // and the bytes read back afterwards are unchanged.
    WriteBytes(kept, "not an id\n");
    EXPECT_THROW(DesktopAdvertisingId(def).Get(), std::runtime_error);
    EXPECT_EQ(ReadBytes(kept), "not an id\n");
}

TEST(FixedAdvertisingId, GivesItsId)
{
    FixedAdvertisingId source("test-device");
    EXPECT_EQ(source.Get(), "test-device");
    EXPECT_EQ(source.Get(), "test-device");
}
