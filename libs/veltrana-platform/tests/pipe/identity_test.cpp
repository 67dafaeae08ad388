/*
 * Checks how a Unix user becomes a SID, how the pipe's name, security descriptor and socket path
 * are derived from it, and how the peer of a connection is matched against it. The steps build on
 * each other: uid to SID, SID and session to name, name and private runtime folder to socket path.
 * A folder or peer that cannot be shown to belong to the user is refused. File system cases run in
 * a scratch folder, and the folder rules are also tested on plain facts without touching the disk.
 */
#include "veltrana-platform/pipe/identity.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrana-testing/scratch.hpp"

namespace identity = veltrana::platform::pipe::identity;
namespace fs = std::filesystem;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;

namespace {

// The effective uid, since that is the one the kernel uses for new files and for socket peer
// credentials.
std::uint32_t my_uid() { return static_cast<std::uint32_t>(::geteuid()); }

// lstat looks at the path itself, so a symbolic link would report its own mode and not that of its
// target.
std::uint32_t mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    // Drops the file type bits and keeps the permissions along with setuid, setgid and sticky.
    return st.st_mode & 07777;
}

}  // namespace

TEST(PipeIdentity, SidOfAUnixUser) {
    identity::UserSid sid = identity::sid_from_uid(1000);
    // Revision 1, two sub-authorities, the authority 22 in six big-endian bytes, then the
    // sub-authorities 1 and 1000 in little-endian; 1000 is 0x3E8, hence E8 03 00 00.
    EXPECT_EQ(sid.bytes, (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 22, 1, 0, 0, 0, 0xE8, 3, 0, 0}));
    EXPECT_EQ(*identity::sid_to_string(sid), "S-1-22-1-1000");
    EXPECT_EQ(identity::uid_of_sid(sid), 1000u);
    // A uid above the signed 32-bit range must print as unsigned.
    EXPECT_EQ(*identity::sid_to_string(identity::sid_from_uid(4294967294u)), "S-1-22-1-4294967294");

    auto mine = identity::current_user_sid();
    ASSERT_TRUE(mine);
    EXPECT_EQ(identity::uid_of_sid(*mine), my_uid());

    // A Windows user's SID reads the same way; ill-formed bytes are refused.
    identity::UserSid windows{{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xE9, 3, 0, 0}};
    // Five sub-authorities this time; the last, E9 03 00 00, is 1001.
    EXPECT_EQ(*identity::sid_to_string(windows), "S-1-5-21-1-2-3-1001");
    // The trailing 1001 must not be taken for a uid: only SIDs of the S-1-22-1 form stand for Unix
    // users.
    EXPECT_EQ(identity::uid_of_sid(windows), std::nullopt);
    // In turn: no bytes at all; a count of two sub-authorities, which needs 16 bytes, with only 10
    // present; and a revision other than 1.
    for (const auto& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 22, 1, 0},
                            std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 22}}) {
        EXPECT_FALSE(identity::sid_to_string(identity::UserSid{bad})) << bad.size();
    }
}

TEST(PipeIdentity, NameAndDescriptor) {
    identity::UserSid sid = identity::sid_from_uid(1000);
    EXPECT_EQ(*identity::pipe_name_for_session(sid, 0), "veltrana-S-1-22-1-1000-0");
    EXPECT_EQ(*identity::pipe_name_for_session(sid, 7), "veltrana-S-1-22-1-1000-7");

    std::string name = *identity::pipe_name(sid);
    // pipe_name is pipe_name_for_session with the current session, so both ends must run in the
    // same session to arrive at the same name.
    EXPECT_EQ(name, "veltrana-S-1-22-1-1000-" + std::to_string(identity::current_session_id()));
    EXPECT_EQ(name.find_first_of(" {}"), std::string::npos);
    EXPECT_NE(identity::current_session_id(), 4294967295u);

    // The user is the owner and has full access (GA), while the two app package groups get only
    // the narrower mask. The S: part sets a low integrity label, without which low integrity
    // processes could not write to the pipe.
    EXPECT_EQ(*identity::pipe_security_descriptor(sid),
              "O:S-1-22-1-1000D:(A;;GA;;;S-1-22-1-1000)(A;;0x12008b;;;AC)(A;;0x12008b;;;S-1-15-2-2)S:(ML;;NW;;;LW)");
    // An empty SID has no text form, so no name is made from it.
    EXPECT_FALSE(identity::pipe_name(identity::UserSid{}));
}

TEST(PipeIdentity, PrivateFolderRules) {
    const fs::path dir = "/tmp/veltrana-1000";
    struct Case {
        identity::FolderFacts facts;
        const char* error;  // nullptr: accepted
    };
    // Owner bits are not required, so 0500 passes, while a single bit for others, as in 0701, is
    // enough to refuse. The last row breaks two rules and pins their order: the folder check comes
    // before the mode check.
    const Case cases[] = {
        {{true, 1000, 0700}, nullptr},
        {{true, 1000, 0500}, nullptr},
        {{true, 1000, 0750}, "runtime folder /tmp/veltrana-1000 is open to group or others (mode 0750)"},
        {{true, 1000, 0701}, "runtime folder /tmp/veltrana-1000 is open to group or others (mode 0701)"},
        {{true, 0, 0700}, "runtime folder /tmp/veltrana-1000 belongs to uid 0, not to uid 1000"},
        {{false, 1000, 0777}, "runtime folder /tmp/veltrana-1000 is not a folder"},
    };
    for (const Case& c : cases) {
        auto r = identity::check_private_folder(dir, c.facts, 1000);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().to_string(), c.error);
        } else {
            EXPECT_TRUE(r) << r.error().to_string();
        }
    }
}

TEST(PipeIdentity, RuntimeFolder) {
    ScratchDir scratch;
    // A private XDG_RUNTIME_DIR is taken as it is.
    fs::create_directory(scratch / "xdg");
    // create_directory is subject to the umask, so the mode is set explicitly.
    fs::permissions(scratch / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(*identity::runtime_dir_from((scratch / "xdg").string(), scratch / "fallback"), scratch / "xdg");
    // The fallback must not be created as long as it is not needed.
    EXPECT_FALSE(fs::exists(scratch / "fallback"));

    // An open, relative or empty one is passed over for the fallback, which
    // is made with mode 0700.
    fs::create_directory(scratch / "open");
    fs::permissions(scratch / "open", fs::perms::all, fs::perm_options::replace);
    for (const char* xdg : {"open", "relative", ""}) {
        // Only "open" is turned into an absolute path; the other two values are passed on as they
        // stand.
        std::string value = std::string(xdg) == "open" ? (scratch / "open").string() : xdg;
        auto dir = identity::runtime_dir_from(value, scratch / "fallback");
        ASSERT_TRUE(dir) << dir.error().to_string();
        EXPECT_EQ(*dir, scratch / "fallback");
        // The first round creates the fallback; later rounds find it there and accept it again.
        EXPECT_EQ(mode_of(scratch / "fallback"), 0700u);
    }
    EXPECT_EQ(*identity::runtime_dir_from(std::nullopt, scratch / "fallback"), scratch / "fallback");

    // A fallback that exists too open, or as a link to a private folder, is refused.
    fs::permissions(scratch / "fallback", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    // A folder that is too open is reported and not repaired. There is nothing further to fall
    // back to, so the call fails.
    auto wide = identity::runtime_dir_from(std::nullopt, scratch / "fallback");
    ASSERT_FALSE(wide);
    EXPECT_NE(wide.error().to_string().find("is open to group or others (mode 0750)"), std::string::npos);
    fs::create_directory_symlink(scratch / "xdg", scratch / "link");
    auto link = identity::runtime_dir_from(std::nullopt, scratch / "link");
    ASSERT_FALSE(link);
    // The link's target would pass, so this error shows that the check does not follow links.
    EXPECT_NE(link.error().to_string().find("is not a folder"), std::string::npos);

    // The socket path joins the name to the folder.
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", (scratch / "xdg").string());
    auto sid = *identity::current_user_sid();
    auto path = identity::pipe_socket_path(sid);
    ASSERT_TRUE(path) << path.error().to_string();
    EXPECT_EQ(*path, scratch / "xdg" / *identity::pipe_name(sid));
    // A Unix socket address on Linux has room for 108 bytes, which this 120-character folder name
    // exceeds by itself.
    env.set("XDG_RUNTIME_DIR", (scratch / "xdg" / std::string(120, 'x')).string());
    // The folder has to exist and be private. Otherwise the fallback would be chosen and the
    // length check would not be reached with this path.
    fs::create_directory(scratch / "xdg" / std::string(120, 'x'));
    fs::permissions(scratch / "xdg" / std::string(120, 'x'), fs::perms::owner_all, fs::perm_options::replace);
    auto too_long = identity::pipe_socket_path(sid);
    ASSERT_FALSE(too_long);
    EXPECT_NE(too_long.error().to_string().find("too long for a socket address"), std::string::npos);
}

TEST(PipeIdentity, SocketFileMode) {
    ScratchDir scratch;
    // An ordinary file is enough here, since only its mode is changed and read back.
    veltrana::testing::write_text(scratch / "sock", "");
    fs::permissions(scratch / "sock", fs::perms::all, fs::perm_options::replace);
    ASSERT_TRUE(identity::protect_socket_file(scratch / "sock"));
    EXPECT_EQ(mode_of(scratch / "sock"), 0600u);
    EXPECT_FALSE(identity::protect_socket_file(scratch / "missing"));
}

TEST(PipeIdentity, VerifiesThePeer) {
    int fds[2];
    // This process created both ends, so the peer's credentials carry its own uid.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto me = *identity::current_user_sid();
    EXPECT_TRUE(identity::verify_pipe_client(identity::PipeHandle::from_fd(fds[0]), me));
    EXPECT_FALSE(
        identity::verify_pipe_client(identity::PipeHandle::from_fd(fds[0]), identity::sid_from_uid(my_uid() + 1)));
    // An empty SID names nobody and must not work as a wildcard.
    EXPECT_FALSE(identity::verify_pipe_client(identity::PipeHandle::from_fd(fds[0]), identity::UserSid{}));
    ::close(fds[0]);
    ::close(fds[1]);

    // Not a socket, or no descriptor at all: not proven, so refused.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // An anonymous pipe has no peer credentials to ask for.
    EXPECT_FALSE(identity::verify_pipe_client(identity::PipeHandle::from_fd(pipe_fds[0]), me));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    EXPECT_FALSE(identity::verify_pipe_client(identity::PipeHandle{}, me));
}
