/*
 * Lets the user sort names into two list widgets, an address list and a send list, and returns the
 * send list on OK. The widgets themselves hold the working state in Unicode; names are turned into
 * CP437 to be checked, saved or returned. Typed names enter the send list and names from a file
 * enter the address list, and the move functions carry items between the two. onOk() copies the
 * send list into sendList_, so that stays empty until then. addressFile_ remembers the file last
 * opened or saved as the starting point of the next file dialog.
 */
#include "write/carbon_copy_dialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "framework/message_box.h"
#include "platform/cp437.h"
#include "replies/carbon_copy.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace fs = std::filesystem;

namespace {

constexpr int kCarbonCopyDialog = 149;
constexpr int kNameBox = 2549;
constexpr int kSendList = 2550;
constexpr int kAddButton = 2551;
constexpr int kChangeButton = 2552;
constexpr int kToSendButton = 2553;
constexpr int kToAddressButton = 2554;
constexpr int kAllToSendButton = 2555;
constexpr int kAllToAddressButton = 2556;
constexpr int kDeleteSendButton = 2557;
constexpr int kDeleteAddressButton = 2558;
constexpr int kOpenButton = 2559;
constexpr int kSaveButton = 2560;
constexpr int kAddressList = 2561;

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString fromCp437(const std::string& name)
{
    return qs(platform::cp437ToUtf8(name));
}

std::string toCp437(const QString& text)
{
    return platform::utf8ToCp437(text.toStdString());
}

QString pathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

QStringList addressFileFilters()
{
    return {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")};
}

// Takes all rows from top to bottom, selected or not.
std::vector<std::string> namesOf(const QListWidget* list)
{
    std::vector<std::string> names;
    names.reserve(size_t(list->count()));
    for (int i = 0; i < list->count(); ++i)
        names.push_back(toCp437(list->item(i)->text()));
    return names;
}

void deleteSelected(QListWidget* list)
{
    // Deleting a QListWidgetItem also takes it out of its list, so no takeItem() is needed.
    qDeleteAll(list->selectedItems());
}

void moveSelected(QListWidget* from, QListWidget* to)
{
    // The selection is copied first, because taking items out changes it during the loop.
    const QList<QListWidgetItem*> items = from->selectedItems();
    if (items.isEmpty()) {
        tell(qs(replies::text::NoNameSelected));
        return;
    }
    // takeItem() gives up ownership and addItem() passes it to the other list. The row is looked
    // up anew for each item since earlier removals shift it: once row 1 is taken, old row 3 is row
    // 2.
    for (QListWidgetItem* item : items)
        to->addItem(from->takeItem(from->row(item)));
}

void moveAll(QListWidget* from, QListWidget* to)
{
    // Taking row 0 each time keeps the order; the names land after those already in the target
    // list.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
}

} // namespace

CCarbonCopyDialog::CCarbonCopyDialog(const settings::Store& settings, QWidget* parent)
    : TemplateDialog(kCarbonCopyDialog, parent), settings_(settings)
{
    control<QLineEdit>(kNameBox)->setMaxLength(int(replies::kCcNameWidth));
    // The slots take no argument, so the checked flag that clicked() carries is dropped.
    const auto onClick = [this](int id, void (CCarbonCopyDialog::*slot)()) {
        connect(control<QPushButton>(id), &QPushButton::clicked, this, slot);
    };
    onClick(kAddButton, &CCarbonCopyDialog::add);
    onClick(kChangeButton, &CCarbonCopyDialog::change);
    onClick(kDeleteSendButton, &CCarbonCopyDialog::deleteFromSendList);
    onClick(kDeleteAddressButton, &CCarbonCopyDialog::deleteFromAddressList);
    onClick(kToSendButton, &CCarbonCopyDialog::moveToSendList);
    onClick(kToAddressButton, &CCarbonCopyDialog::moveToAddressList);
    onClick(kAllToSendButton, &CCarbonCopyDialog::moveAllToSendList);
    onClick(kAllToAddressButton, &CCarbonCopyDialog::moveAllToAddressList);
    onClick(kOpenButton, &CCarbonCopyDialog::chooseFileToOpen);
    onClick(kSaveButton, &CCarbonCopyDialog::chooseFileToSave);
    // A double click runs the same slot as the button, so it moves the whole selection and not
    // just the item clicked.
    connect(addressBox(), &QListWidget::itemDoubleClicked, this,
            &CCarbonCopyDialog::moveToSendList);
    connect(sendBox(), &QListWidget::itemDoubleClicked, this,
            &CCarbonCopyDialog::moveToAddressList);
}

QListWidget* CCarbonCopyDialog::sendBox() const
{
    return control<QListWidget>(kSendList);
}

QListWidget* CCarbonCopyDialog::addressBox() const
{
    return control<QListWidget>(kAddressList);
}

void CCarbonCopyDialog::add()
{
    QString name;
    if (!exchangeText(kNameBox, name, int(replies::kCcNameWidth)))
        return;
    // A name that is refused stays in the field for correction; the field is cleared only once the
    // name is in the list.
    if (!replies::isListableName(toCp437(name)))
        return;
    sendBox()->addItem(name);
    setControlText(kNameBox, QString());
}

void CCarbonCopyDialog::change()
{
    QString name;
    if (!exchangeText(kNameBox, name, int(replies::kCcNameWidth)))
        return;
    // Works on the send list only, and needs both a current row and a typed name.
    QListWidgetItem* current = sendBox()->currentItem();
    if (!current || name.isEmpty())
        return;
    delete current;
    // The new name goes to the end of the list, not to the old row, and the field keeps its text.
    if (replies::isListableName(toCp437(name)))
        sendBox()->addItem(name);
}

void CCarbonCopyDialog::deleteFromSendList()
{
    deleteSelected(sendBox());
}

void CCarbonCopyDialog::deleteFromAddressList()
{
    deleteSelected(addressBox());
}

void CCarbonCopyDialog::moveToSendList()
{
    moveSelected(addressBox(), sendBox());
}

void CCarbonCopyDialog::moveToAddressList()
{
    moveSelected(sendBox(), addressBox());
}

void CCarbonCopyDialog::moveAllToSendList()
{
    moveAll(addressBox(), sendBox());
}

void CCarbonCopyDialog::moveAllToAddressList()
{
    moveAll(sendBox(), addressBox());
}

void CCarbonCopyDialog::openAddressFile(const fs::path& file)
{
    // Stored before the read, so a later Save starts from this path whatever the read gives.
    addressFile_ = file;
    const auto names = replies::readNameFile(file);
    if (!names)
        return;
    // Names are added to those already listed, so opening two files merges them, with names found
    // in both listed twice.
    for (const std::string& name : *names)
        addressBox()->addItem(fromCp437(name));
}

bool CCarbonCopyDialog::saveAddressFile(const fs::path& file)
{
    // Writes the whole address list, not just the selected names.
    if (!replies::writeNameFile(file, namesOf(addressBox()))) {
        tell(qs(replies::text::CantWrite) + pathText(file), platform::Icon::Exclamation);
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the remembered path as it
    // was.
    addressFile_ = file;
    return true;
}

QString CCarbonCopyDialog::fileDialogStart() const
{
    // A file already opened or saved wins over the default name in the settings' directory.
    if (!addressFile_.empty())
        return pathText(addressFile_);
    const fs::path folder = settings_.get(settings::key::TarveloDirectory);
    return pathText(folder / replies::kDefaultAddressFileName);
}

void CCarbonCopyDialog::chooseFileToOpen()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Open may name a file that Save creates later.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(addressFileFilters());
    dialog.selectFile(fileDialogStart());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The file dialog only picks the path; the work is in openAddressFile(), which can also be
    // called directly.
    openAddressFile(fs::path(dialog.selectedFiles().first().toStdString()));
}

void CCarbonCopyDialog::chooseFileToSave()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(addressFileFilters());
    dialog.selectFile(fileDialogStart());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The return value can be dropped: a failure has already been told, and the carbon copy dialog
    // stays open.
    saveAddressFile(fs::path(dialog.selectedFiles().first().toStdString()));
}

bool CCarbonCopyDialog::onOk()
{
    sendList_ = namesOf(sendBox());
    return true;
}

std::optional<std::vector<std::string>> askCarbonCopies(QWidget* parent,
                                                        const settings::Store& settings)
{
    CCarbonCopyDialog dialog(settings, parent);
    // Cancel gives nullopt, while OK with an empty send list gives an empty vector; callers can
    // tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Returned as a copy, since sendList() refers to a member of the dialog that ends here.
    return dialog.sendList();
}

} // namespace tarvelo::gui
