#pragma once
// Every text the reading engine shows the user.

#include <string_view>

namespace tarvelo::reading::text {

inline constexpr std::string_view LastMessageInArea = "Last Message In Area";
inline constexpr std::string_view FirstMessageInArea = "First Message In Area";
inline constexpr std::string_view LastArea = "Last Area";
inline constexpr std::string_view FirstArea = "First Area";
inline constexpr std::string_view NoPersonalMail = "No Personal Mail";
inline constexpr std::string_view NoRepliesFound = "No Replies Found";
inline constexpr std::string_view NoMatchesFound = "No Matches Found";
inline constexpr std::string_view CanNotOpen = "Can not open ";
inline constexpr std::string_view CanNotAllocateMemory = "Can not Allocate Memory";
inline constexpr std::string_view CanNotMakeIndexFile = "Can not make Index File";

// Window title suffixes; Next and Previous message look for them.
inline constexpr std::string_view MarkedSuffix = "  (Marked)";
inline constexpr std::string_view SearchResultsSuffix = "  (Search Results)";

// Menu texts of Messages / Enter.
inline constexpr std::string_view EnterMenuText = "&Enter\tCtrl+E";
inline constexpr std::string_view EditMenuText = "&Edit\tCtrl+E";

// The Replies pseudo-area as the navigation enters it.
inline constexpr std::string_view RepliesAreaNumber = " R";
inline constexpr std::string_view RepliesTitle = "Replies";
// Area numbers of the Personal and Replies windows.
inline constexpr std::string_view PersonalWindowArea = "PRSN";
inline constexpr std::string_view RepliesWindowArea = "RPLY";

} // namespace tarvelo::reading::text
