/*
 * Carries netmail addressing from a reply's record into the dialog's start values and back, with
 * the box table deciding which attribute bits an answer may set.
 */
#include "replies/netmail.h"

namespace tarvelo::replies {

std::uint16_t netmailBoxMask()
{
    std::uint16_t mask = 0;
    for (const NetmailBox& box : kNetmailBoxes)
        mask |= box.bit;
    return mask;
}

NetmailInfo netmailInfoOf(const upload::UplRecord& record)
{
    return {record.destZone(), record.destNet(), record.destNode(), record.destPoint(),
            record.netAttr()};
}

void applyNetmailAnswer(upload::UplRecord& record, const NetmailInfo& answer)
{
    record.setDestZone(answer.zone);
    record.setDestNet(answer.net);
    record.setDestNode(answer.node);
    record.setDestPoint(answer.point);
    record.setNetAttr(static_cast<std::uint16_t>(answer.attributes & netmailBoxMask()));
    // Added with OR, so message attributes already set, such as private, stay beside it.
    record.setMsgAttr(static_cast<std::uint16_t>(record.msgAttr() | upload::msg_attr::kNetmail));
}

} // namespace tarvelo::replies
