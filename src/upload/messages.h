#pragma once
// Every text the reply-packet code shows the user.

#include <string>
#include <string_view>

namespace tarvelo::upload::text {

inline constexpr std::string_view CantFindReplyFile = "Can't Find Reply File";
inline constexpr std::string_view CantCreateUpiFile = "Can't Create UPI File";
inline constexpr std::string_view CantCreateMsgFile = "Can't Create MSG File";
inline constexpr std::string_view NoRepliesToSave = "No Replies To Save";
inline constexpr std::string_view NoReplyDirDefined = "No Reply Dir Defined";
inline constexpr std::string_view ErrorSavingReplies = "Error Saving Replies";
// The reply folder cannot be written, or the packer left no sound packet.
inline std::string cantWriteReplyPacket(std::string_view packet)
{
    return "Can't Write Reply Packet " + std::string(packet);
}

} // namespace tarvelo::upload::text
