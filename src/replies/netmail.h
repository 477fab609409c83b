#pragma once
// Netmail addressing of a reply: the Net Mail Info dialog's values, asked
// through an interface the gui implements, and how its answer changes the
// reply record.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "upload/upload_records.h"

namespace tarvelo::replies {

// The seven check boxes of the Net Mail Info dialog and their bits.
struct NetmailBox {
    int controlId;
    std::uint16_t bit;
    std::string_view label;
};
inline constexpr std::array<NetmailBox, 7> kNetmailBoxes = {{
    {2431, upload::net_attr::kAttachFile, "Attach File"},
    {2432, upload::net_attr::kCrash, "Crash"},
    {2433, upload::net_attr::kDirect, "Direct"},
    {2434, upload::net_attr::kFileRequest, "Request File"},
    {2435, upload::net_attr::kHold, "Hold"},
    {2436, upload::net_attr::kImmediate, "Immediate"},
    {2437, upload::net_attr::kKillSent, "Kill/Sent"},
}};

// Every bit a box stands for.
std::uint16_t netmailBoxMask();

struct NetmailInfo {
    std::uint16_t zone = 0;
    std::uint16_t net = 0;
    std::uint16_t node = 0;
    std::uint16_t point = 0;
    // A box is checked when its bit is set; other bits are ignored.
    std::uint16_t attributes = 0;

    bool operator==(const NetmailInfo&) const = default;
};

class NetmailAsker {
public:
    virtual ~NetmailAsker() = default;
    // The Net Mail Info dialog, filled from start; nullopt on Cancel.
    virtual std::optional<NetmailInfo> askNetmail(const NetmailInfo& start) = 0;
};

// What the dialog starts with: the record's destination and attributes.
NetmailInfo netmailInfoOf(const upload::UplRecord& record);

// OK: the destination copied back, the netmail attributes rebuilt from the
// boxes alone (0x0100 of a fresh reply is dropped), the netmail bit set.
void applyNetmailAnswer(upload::UplRecord& record, const NetmailInfo& answer);

} // namespace tarvelo::replies
