/*
 * Edits a netmail address and its attribute boxes and gives back a complete record or nothing.
 * answer_ starts as the caller's value and is replaced in one step, after all four numbers have
 * been read. NetmailDialogAsker wraps this for the engine and turns anything but OK into nullopt.
 */
#include "write/netmail_dialog.h"

#include <QLineEdit>

namespace tarvelo::gui {

namespace {

constexpr int kNetmailDialog = 110;
constexpr int kZone = 2430;
constexpr int kNet = 2427;
constexpr int kNode = 2428;
constexpr int kPoint = 2429;

// The number boxes take five digits, so 65536-99999 get past the validator.
const QString kNumberRange = QStringLiteral("Please enter an integer between 0 and 65535.");

} // namespace

CNetmailDialog::CNetmailDialog(const replies::NetmailInfo& start, QWidget* parent)
    : TemplateDialog(kNetmailDialog, parent), answer_(start)
{
    setControlText(kZone, QString::number(start.zone));
    setControlText(kNet, QString::number(start.net));
    setControlText(kNode, QString::number(start.node));
    setControlText(kPoint, QString::number(start.point));
    for (const auto& box : replies::kNetmailBoxes)
        setChecked(box.controlId, (start.attributes & box.bit) != 0);
}

bool CNetmailDialog::readNumber(int id, std::uint16_t& value)
{
    bool ok = false;
    // An empty or non-numeric box fails in toUInt(); 70000 parses but is stopped by the 0xFFFF
    // check.
    const uint number = controlText(id).trimmed().toUInt(&ok);
    if (!ok || number > 0xFFFF) {
        showMessage(kNumberRange);
        if (auto* edit = control<QLineEdit>(id)) {
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    value = std::uint16_t(number);
    return true;
}

bool CNetmailDialog::onOk()
{
    replies::NetmailInfo info;
    // The first bad box ends the chain, so the user gets one message at a time.
    if (!readNumber(kZone, info.zone) || !readNumber(kNet, info.net)
        || !readNumber(kNode, info.node) || !readNumber(kPoint, info.point))
        return false;
    // The attributes are built from the boxes alone, not from those of the start value.
    for (const auto& box : replies::kNetmailBoxes)
        if (isChecked(box.controlId))
            info.attributes |= box.bit;
    answer_ = info;
    return true;
}

NetmailDialogAsker::NetmailDialogAsker(QWidget* parent, Runner run)
    : parent_(parent), run_(std::move(run))
{
}

std::optional<replies::NetmailInfo> NetmailDialogAsker::askNetmail(const replies::NetmailInfo& start)
{
    CNetmailDialog dialog(start, parent_);
    // An empty run_ means the normal modal exec().
    const int result = run_ ? run_(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace tarvelo::gui
