/*
 * Lists the replies stored in a packet's .UPL and lets the user pick one, append some to a text
 * file or delete some. Row r of the list stands for reply number r + 1, and picking, exporting and
 * deleting all count on that, so the rows must stay in file order. The outcome travels in result_,
 * which keeps its initial value unless choose() or deleteSelected() sets it just before accept().
 * runRepliesDialog() builds the packet context from the open document, runs the dialog and hands
 * that result back.
 */
#include "upload/replies_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "bluewave/tarvelo_doc.h"
#include "framework/message_box.h"
#include "platform/cp437.h"
#include "replies/reply_export.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "upload/reply_deletion.h"
#include "chrome/tab_stop_list.h"
#include "upload/upl_file.h"
#include "upload/upload_texts.h"

namespace tarvelo::gui {

namespace {

constexpr int kRepliesDialog = 109;
constexpr int kRepliesList = 2510;
constexpr int kChooseButton = 2497;
constexpr int kExportButton = 2401;
constexpr int kDeleteButton = 2403;
constexpr int kMessageExportName = 50000 - 10000;

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString fromCp437(const std::string& text)
{
    return qs(platform::cp437ToUtf8(text));
}

// Any kind other than Qwk maps to BlueWave, so a new packet kind would need its own case here.
upload::PacketKind uploadKind(bluewave::PacketKind kind)
{
    return kind == bluewave::PacketKind::Qwk ? upload::PacketKind::Qwk : upload::PacketKind::BlueWave;
}

// The reply to show once numbers are gone: the current one under its new
// number, else the one that took its place, else the new last; 0 for none.
std::int32_t afterDeletion(std::uint32_t current, const std::vector<std::uint32_t>& deleted,
                           std::uint32_t remaining)
{
    // Has to come before the clamp, whose upper bound must not be below its lower bound of 1.
    if (remaining == 0)
        return 0;
    // Each deleted number below the current one moves it down by one. With 6 replies, current 5
    // and 2 and 5 deleted, one number lies before it, so 5 - 1 = 4, which is the new number of old
    // reply 6.
    const auto before = std::count_if(deleted.begin(), deleted.end(),
                                      [&](std::uint32_t n) { return n < current; });
    // The upper bound covers deleting the tail: current 6 of 6 with only 6 deleted stays 6 and is
    // clamped to the 5 that remain.
    return std::int32_t(std::clamp<std::uint32_t>(current - std::uint32_t(before), 1, remaining));
}

} // namespace

CRepliesDialog::CRepliesDialog(settings::Store& settings, replies::PacketContext packet,
                               std::int32_t currentIndex, QWidget* parent)
    : TemplateDialog(kRepliesDialog, parent), settings_(settings), packet_(std::move(packet))
{
    setTabStops(*this, *list(), {35, 185});
    connect(control<QPushButton>(kChooseButton), &QPushButton::clicked, this, &CRepliesDialog::choose);
    connect(list(), &QListWidget::itemDoubleClicked, this, &CRepliesDialog::choose);
    connect(control<QPushButton>(kExportButton), &QPushButton::clicked, this,
            &CRepliesDialog::chooseExportFile);
    connect(control<QPushButton>(kDeleteButton), &QPushButton::clicked, this,
            &CRepliesDialog::deleteSelected);
    fill(currentIndex);
}

QListWidget* CRepliesDialog::list() const
{
    return control<QListWidget>(kRepliesList);
}

void CRepliesDialog::fill(std::int32_t currentIndex)
{
    const auto upl = upload::replyDirFile(packet_.replyDirectory, packet_.packetId, upload::ext::Upl);
    const std::vector<upload::UplRecord> stored = upload::readReplies(upl);
    for (std::size_t i = 0; i < stored.size(); ++i)
        list()->addItem(QString::number(i + 1) + QLatin1Char('\t') + fromCp437(stored[i].to()) +
                        QLatin1Char('\t') + fromCp437(stored[i].subject()));
    // An index of -1 or past the end selects nothing here, which also covers an empty list.
    if (currentIndex >= 0 && currentIndex < list()->count()) {
        list()->setCurrentRow(currentIndex);
        list()->scrollToItem(list()->currentItem());
    }
}

std::vector<std::uint32_t> CRepliesDialog::selectedNumbers() const
{
    // Walks the rows instead of asking for the selected items, so the numbers come out in
    // ascending file order.
    std::vector<std::uint32_t> numbers;
    for (int row = 0; row < list()->count(); ++row)
        if (list()->item(row)->isSelected())
            numbers.push_back(std::uint32_t(row + 1));
    return numbers;
}

void CRepliesDialog::choose()
{
    // Goes by the current row, not the selection: with several replies selected, just the current
    // one is opened.
    const int row = list()->currentRow();
    if (row < 0)
        return;
    // The result is 1-based although the constructor takes a 0-based index: row 0 gives reply 1.
    result_ = {true, row + 1};
    accept();
}

void CRepliesDialog::chooseExportFile()
{
    // Checked before the file dialog opens, so no file name is asked for in vain; exportTo()
    // checks again because it can be called on its own.
    if (selectedNumbers().empty())
        return;
    QString folder = QString::fromStdString(settings_.get(settings::key::ExportMsgPath));
    // A folder that is not set or no longer exists falls back to the working directory.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::currentPath();
    QFileDialog files(this, loadString(kMessageExportName), folder, upload_text::TextFilesFilter);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDefaultSuffix(QStringLiteral("txt"));
    // The replies are added to the end of the file: nothing is replaced.
    files.setOption(QFileDialog::DontConfirmOverwrite);
    files.selectFile(qs(replies::kDefaultReplyExportName));
    if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
        exportTo(files.selectedFiles().first());
}

bool CRepliesDialog::exportTo(const QString& path)
{
    const std::vector<std::uint32_t> numbers = selectedNumbers();
    if (numbers.empty())
        return false;
    for (std::uint32_t n : numbers) {
        // A new document for each reply, so nothing loaded for one carries over into the next.
        replies::CBWRepDoc doc(settings_, prompter());
        // A text that cannot be read is told by the load; the record still goes out.
        doc.loadStoredReply(packet_, n);
        // Stops at the first failure and stays open; replies exported before it remain in the
        // file.
        if (!replies::exportReply(doc, path.toStdString())) {
            tell(qs(replies::text::CantWrite) + path, platform::Icon::Exclamation);
            return false;
        }
    }
    // Closes without touching result_, so an export does not make the caller move to another
    // reply.
    reject();
    return true;
}

bool CRepliesDialog::deleteSelected()
{
    const std::vector<std::uint32_t> numbers = selectedNumbers();
    if (numbers.empty())
        return false;
    if (askYesNo(upload_text::DeleteSelectedMessages) != platform::Answer::Yes)
        return false;
    const upload::DeleteResult deleted =
        upload::deleteReplies(packet_.replyDirectory, packet_.packetId, uploadKind(packet_.kind),
                              numbers, settings_.get(settings::key::ReplyPath));
    if (!deleted.ok) {
        const auto upl = upload::replyDirFile(packet_.replyDirectory, packet_.packetId, upload::ext::Upl);
        tell(qs(replies::text::CantWrite) + QString::fromStdString(upl.string()),
             platform::Icon::Exclamation);
        return false;
    }
    // currentRow() is -1 when no row is current; the first reply then counts as the current one.
    const int row = std::max(list()->currentRow(), 0);
    // The choice is ok even when no reply is left; its number is then 0.
    result_ = {true, afterDeletion(std::uint32_t(row + 1), numbers, deleted.remaining)};
    accept();
    return true;
}

reading::RepliesDialogResult runRepliesDialog(settings::Store& settings, bluewave::CTarveloDoc& doc,
                                              std::int32_t currentIndex, QWidget* parent)
{
    replies::PacketContext packet;
    packet.packetDirectory = doc.packetDirectory();
    packet.replyDirectory = doc.replyDirectory();
    packet.packetId = doc.packetId();
    packet.kind = doc.packetKind();
    packet.areaIndex = doc.position().area;
    packet.area = doc.position().areaInfo;
    CRepliesDialog dialog(settings, std::move(packet), currentIndex, parent);
    // The exit code is not needed: whether a reply was chosen is already part of choice().
    dialog.exec();
    return dialog.choice();
}

} // namespace tarvelo::gui
