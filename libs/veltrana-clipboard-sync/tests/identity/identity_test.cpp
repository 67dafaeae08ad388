/*
 * Checks how identity::load creates, reads and refuses the key file, and how a device id is
 * spelled. Each file test works in a scratch folder of its own and looks at both the result and
 * what is left on disk.
 */
#include "veltrana-clipboard-sync/identity.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "veltrana-testing/scratch.hpp"

namespace {

using namespace veltrana::clipboard_sync;
namespace fs = std::filesystem;
using veltrana::testing::ScratchDir;

TEST(Identity, CreatedPrivateInMissingFolderAndStable) {
    ScratchDir dir;
    const fs::path file = dir.path() / "a" / "sync" / "identity.key";
    auto first = identity::load(file);
    ASSERT_TRUE(first) << first.error().to_string();
    // Two halves of 32 bytes, private and public.
    ASSERT_EQ(fs::file_size(file), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first->public_key, public_key_of(first->private_key));
    auto second = identity::load(file);
    ASSERT_TRUE(second);
    // Equal bytes show that the second load read the file and did not make a new identity.
    EXPECT_EQ(second->to_bytes(), first->to_bytes());
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Identity, WrongLengthIsCorruptAndKept) {
    ScratchDir dir;
    // An empty file counts as corrupt, not as missing, so it is not filled with a new identity. 63
    // and 65 sit on either side of the one valid length.
    for (std::size_t size : {0u, 63u, 65u, 10000u}) {
        const fs::path file = dir.path() / ("identity-" + std::to_string(size) + ".key");
        const std::string content(size, 'x');
        veltrana::testing::write_text(file, content);
        auto r = identity::load(file);
        ASSERT_FALSE(r) << size;
        EXPECT_EQ(r.error().to_string(), "sync storage failed: identity file is corrupt");
        EXPECT_EQ(veltrana::testing::read_text(file), content);
    }
}

TEST(Identity, PublicHalfDerivedNotTrusted) {
    ScratchDir dir;
    const fs::path file = dir.path() / "identity.key";
    auto made = identity::generate();
    ASSERT_TRUE(made);
    Identity tampered = *made;
    // Only the public half is changed; the private half in the file still belongs to the original,
    // and the loaded key must follow from it.
    tampered.public_key.fill(0xab);
    veltrana::testing::write_text(file, tampered.to_bytes());
    auto loaded = identity::load(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->public_key, made->public_key);
    EXPECT_EQ(loaded->device_id(), made->device_id());
}

TEST(Identity, NotAFileIsStorageError) {
    ScratchDir dir;
    const fs::path file = dir.path() / "identity.key";
    // A folder at the path means that something exists there but cannot be read as a key file.
    fs::create_directories(file);
    auto r = identity::load(file);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::Storage);
}

TEST(DeviceId, Format) {
    Identity id;
    // Gives the bytes 0, 8, 16 up to 248, so nothing wraps. The text starts with 00 08 10, where
    // the leading zeros must be kept, and bytes 30 and 31 give f0 and f8 from position 60.
    for (std::size_t i = 0; i < 32; ++i) id.public_key[i] = static_cast<std::uint8_t>(i * 8);
    const std::string text = id.device_id();
    ASSERT_EQ(text.size(), 64u);
    EXPECT_EQ(text.substr(0, 6), "000810");
    EXPECT_EQ(text.substr(60), "f0f8");
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

}  // namespace
