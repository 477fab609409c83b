#pragma once
// Every text the reply-packet code shows the user.

#include <string_view>

namespace tarvelo::upload::text {

inline constexpr std::string_view CantFindReplyFile = "Can't Find Reply File";
inline constexpr std::string_view CantCreateUpiFile = "Can't Create UPI File";
inline constexpr std::string_view CantCreateMsgFile = "Can't Create MSG File";
inline constexpr std::string_view NoRepliesToSave = "No Replies To Save";
inline constexpr std::string_view NoReplyDirDefined = "No Reply Dir Defined";
inline constexpr std::string_view ErrorSavingReplies = "Error Saving Replies";

} // namespace tarvelo::upload::text
