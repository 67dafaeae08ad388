/*
 * Pins the texts of the frame errors and the two-way mapping between client message kinds and
 * their names, so a reworded message or a reordered enumerator shows up here.
 */
#include "veltrana-platform/pipe/frame_error.hpp"
#include "veltrana-platform/pipe/messages.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace vpipe = veltrana::platform::pipe;
using veltrana::platform::IoError;

TEST(PipeFrames, ErrorTexts) {
    EXPECT_EQ(vpipe::FrameError(vpipe::FrameError::TooLarge{16777217}).to_string(), "frame too large: 16777217 bytes");
    EXPECT_EQ(vpipe::FrameError(vpipe::FrameError::Json{"EOF while parsing a value at line 1 column 0"}).to_string(),
              "json: EOF while parsing a value at line 1 column 0");
    // The number in the text is the errno value itself; EPIPE is 32 on Linux.
    EXPECT_EQ(vpipe::FrameError(vpipe::FrameError::Io{IoError::from_errno(EPIPE)}).to_string(),
              "io: Broken pipe (os error 32)");
}

TEST(PipeFrames, ClientMessageNamesInDeclarationOrder) {
    EXPECT_EQ(vpipe::client_message_name(vpipe::ClientMessageKind::OpenSession), "OpenSession");
    EXPECT_EQ(vpipe::client_message_name(vpipe::ClientMessageKind::PositionCandidates), "PositionCandidates");
    EXPECT_EQ(vpipe::client_message_name(vpipe::ClientMessageKind::CloseSession), "CloseSession");
    // Index i must equal the enumerator's value, so the name table and the enum have to change
    // together.
    for (std::size_t i = 0; i < vpipe::client_message_names.size(); ++i) {
        EXPECT_EQ(vpipe::client_message_kind(vpipe::client_message_names[i]), static_cast<vpipe::ClientMessageKind>(i));
    }
    // An unknown name gives an empty result, not a default kind.
    EXPECT_EQ(vpipe::client_message_kind("key"), std::nullopt);
    EXPECT_EQ(static_cast<int>(vpipe::ClientMessageKind::Poll), 3);
}
