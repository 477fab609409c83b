#pragma once
// Every text the reply engine shows the user, and the fixed pieces it writes.

#include <string_view>

namespace tarvelo::replies::text {

inline constexpr std::string_view CantOpen = "Can't Open ";
inline constexpr std::string_view SaveMessage = "Save Message ?";
inline constexpr int SaveMessageHelpId = 61699;
inline constexpr std::string_view FailedToCreateDocument = "Failed to create empty document.";
inline constexpr std::string_view NoNameSelected = "No Name Selected";
inline constexpr std::string_view CannotAllocateMemory = "Can not Allocate Memory";
// The old program let a failed write end the command; this one says so and
// keeps the window open, so the text is not lost.
inline constexpr std::string_view CantWrite = "Can't Write ";

// Appended to the packet window's title for the Write Window.
inline constexpr std::string_view EntryTitleSuffix = " (Entry)";
inline constexpr std::string_view ReplyTitleSuffix = " (Reply)";

} // namespace tarvelo::replies::text
