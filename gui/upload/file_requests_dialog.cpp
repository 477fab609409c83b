/*
 * Lets the user edit the names of files wanted with the next packet. The dialog loads the stored
 * names into a sorted list, add and remove change that list alone, and onOk turns the rows into
 * the .REQ file after making sure of the .UPL file. Names are CP437 in the file and Unicode on
 * screen, so each one is converted on the way in and out.
 */
#include "upload/file_requests_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <vector>

#include "bluewave/packet_files.h"
#include "framework/message_box.h"
#include "platform/cp437.h"
#include "replies/texts.h"
#include "upload/requests.h"
#include "upload/upl_file.h"
#include "upload/upload_texts.h"
#include "write/write_texts.h"

namespace tarvelo::gui {

namespace fs = std::filesystem;

namespace {

constexpr int kFileRequestsDialog = 111;
constexpr int kNameBox = 2412;
constexpr int kRequestList = 2452;
constexpr int kPasteButton = 2443;
constexpr int kAddButton = 2402;
constexpr int kRemoveButton = 2448;
constexpr int kNameWidth = int(upload::kRequestWidth);

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Sorted as a file list is read: without regard to case.
class NameItem final : public QListWidgetItem {
public:
    explicit NameItem(const QString& name) : QListWidgetItem(name) {}
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// Returns false so that onOk can report the failure and refuse in one statement.
bool cantWrite(const fs::path& path)
{
    tell(qs(replies::text::CantWrite) + QString::fromStdString(path.string()), platform::Icon::Exclamation);
    return false;
}

} // namespace

CFileRequestsDialog::CFileRequestsDialog(fs::path packetDir, fs::path replyDir, std::string packetId,
                                         QWidget* parent)
    : TemplateDialog(kFileRequestsDialog, parent), packetDir_(std::move(packetDir)),
      replyDir_(std::move(replyDir)), packetId_(std::move(packetId))
{
    control<QLineEdit>(kNameBox)->setMaxLength(kNameWidth);
    // Two columns, filled top to bottom, as a DOS file list is shown.
    list()->setSortingEnabled(true);
    list()->setFlow(QListView::TopToBottom);
    list()->setWrapping(true);
    list()->setResizeMode(QListView::Adjust);
    list()->setUniformItemSizes(true);
    const auto onClick = [this](int id, auto slot) {
        connect(control<QPushButton>(id), &QPushButton::clicked, this, slot);
    };
    onClick(kPasteButton, &CFileRequestsDialog::paste);
    onClick(kAddButton, &CFileRequestsDialog::add);
    onClick(kRemoveButton, &CFileRequestsDialog::remove);

    for (const std::string& name :
         upload::readFileRequests(upload::replyDirFile(replyDir_, packetId_, upload::ext::Req)))
        list()->addItem(new NameItem(qs(platform::cp437ToUtf8(name))));
    fitColumns();
}

QListWidget* CFileRequestsDialog::list() const
{
    return control<QListWidget>(kRequestList);
}

// Makes each grid cell half the list's inner width, so that wrapping gives two columns: 300 pixels
// inside give cells of 150.
void CFileRequestsDialog::fitColumns()
{
    // From the frame's inside: the viewport has no size before the first show.
    const QFontMetrics fm(list()->font());
    list()->setGridSize(QSize(list()->contentsRect().width() / 2, fm.height() + 2));
}

void CFileRequestsDialog::paste()
{
    auto* box = control<QLineEdit>(kNameBox);
    box->setFocus();
    box->paste();
}

bool CFileRequestsDialog::add()
{
    QString name;
    if (!exchangeText(kNameBox, name, kNameWidth))
        return false;
    // A pasted name often brings the blanks or line end around it.
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    // The row shows the name after a trip through CP437, the form onOk will write. A character
    // with no CP437 form is reported, and the field keeps its text for correction.
    const auto typed = platform::typedTextToCp437(name.toStdString());
    if (typed.unmappable) {
        tell(write_text::notAllowedCharacter(qs(platform::describeChar(typed.unmappable->ch))),
             platform::Icon::Exclamation);
        control(kNameBox)->setFocus();
        return false;
    }
    list()->addItem(new NameItem(qs(platform::cp437ToUtf8(typed.cp437))));
    setControlText(kNameBox, QString());
    // ready for the next name
    control(kNameBox)->setFocus();
    return true;
}

void CFileRequestsDialog::remove()
{
    QListWidgetItem* current = list()->currentItem();
    if (!current) {
        tell(upload_text::NoFileSelected);
        return;
    }
    // Deleting a QListWidgetItem also takes its row out of the list.
    delete current;
}

// The trimmed text is tested first because add also returns false for a blank field: a field of
// spaces must not stop OK, while a name that add refuses must.
bool CFileRequestsDialog::onOk()
{
    // A name left in the field is meant to go with the others.
    if (!controlText(kNameBox).trimmed().isEmpty() && !add())
        return false;
    // Rows are read in list order, so the names are written as sorted on screen, not in the order
    // they were typed.
    std::vector<std::string> names;
    for (int row = 0; row < list()->count(); ++row)
        names.push_back(platform::utf8ToCp437(list()->item(row)->text().toStdString()));
    // The .UPL comes before the .REQ: if it can't be made, the old .REQ is left as it was. When no
    // .INF header can be had, a default one is used.
    const auto inf = bluewave::readInfHeader(bluewave::packetFile(packetDir_, packetId_, ".INF"));
    if (!upload::ensureUplFile(replyDir_, packetId_, inf.value_or(bluewave::InfHeader{})))
        return cantWrite(upload::replyDirFile(replyDir_, packetId_, upload::ext::Upl));
    const fs::path req = upload::replyDirFile(replyDir_, packetId_, upload::ext::Req);
    if (!upload::writeFileRequests(req, names))
        return cantWrite(req);
    return true;
}

// Blocks until the dialog is closed; the files are written from onOk, before this returns.
void requestFiles(const fs::path& packetDir, const fs::path& replyDir, const std::string& packetId,
                  QWidget* parent)
{
    CFileRequestsDialog dialog(packetDir, replyDir, packetId, parent);
    dialog.exec();
}

} // namespace tarvelo::gui
