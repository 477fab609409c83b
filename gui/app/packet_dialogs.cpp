/*
 * Lets the user pick, delete and rename packet files and choose a board for a new packet. Both
 * file dialogs get their folder and filters from setUpPacketDialog, which also forces Qt's own
 * dialog so that its inner widgets can be found. Rename opens a second dialog whose onOk checks
 * the two names before the file is touched. Failed deletes and renames are reported in a message
 * box and leave the file name box as it was.
 */
#include "app/packet_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <system_error>

#include "app/messages.h"
#include "app/packet_files.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenDialog = 152;
constexpr int kRenameDialog = 153;
constexpr int kNewPacketDialog = 115;
constexpr int kDeleteButton = 2403;
constexpr int kRenameButton = 2572;
constexpr int kOldNameBox = 1153;
constexpr int kNewNameBox = 1152;
constexpr int kBoardList = 2438;

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

fs::path toPath(const QString& text)
{
    return fs::path(text.toStdString());
}

// With no mail folder set, the dialogs start in the process's current directory.
QString startFolder(const settings::Store& settings)
{
    const fs::path mail = app::mailFolder(settings);
    return mail.empty() ? QDir::currentPath() : QString::fromStdString(mail.string());
}

void setUpPacketDialog(QFileDialog& dialog, const settings::Store& settings)
{
    // A native dialog has no Qt child widgets, so the searches for buttonBox and fileNameEdit
    // would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDirectory(startFolder(settings));
    const QStringList filters = packetFilters();
    dialog.setNameFilters(filters);
    // value() gives an empty string for an index outside the list instead of asserting.
    dialog.selectNameFilter(filters.value(app::preselectedFilter(settings)));
}

QString buttonText(int dialogId, int controlId, const char* fallback)
{
    if (const DialogTemplate* t = Resources::instance().dialog(dialogId))
        if (const ControlDef* c = t->control(controlId))
            return c->text;
    return QString::fromLatin1(fallback);
}

} // namespace

QStringList packetFilters()
{
    const QStringList parts = loadString(ids::PacketFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Names and patterns alternate, and an empty name ends the list. "Qwk|*.qw?||" splits into
    // Qwk, *.qw? and two empty parts: i = 0 adds "Qwk (*.qw?)", i = 2 stops. A name without a
    // pattern after it is dropped by the i + 1 test.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters;
}

COpenPacketDialog::COpenPacketDialog(const settings::Store& settings, QWidget* parent)
    : QFileDialog(parent)
{
    setWindowTitle(Resources::instance().dialog(kOpenDialog)
                       ? Resources::instance().dialog(kOpenDialog)->caption
                       : QStringLiteral("Open"));
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setUpPacketDialog(*this, settings);
    delete_ = new QPushButton(buttonText(kOpenDialog, kDeleteButton, "Delete"), this);
    rename_ = new QPushButton(buttonText(kOpenDialog, kRenameButton, "Rename"), this);
    delete_->setProperty(TemplateDialog::kIdProperty, kDeleteButton);
    rename_->setProperty(TemplateDialog::kIdProperty, kRenameButton);
    // Push buttons in a dialog are auto-default, so Enter on a focused Delete would press it.
    delete_->setAutoDefault(false);
    rename_->setAutoDefault(false);
    // The action role adds them to the dialog's own row without making a click accept or reject
    // it.
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        box->addButton(delete_, QDialogButtonBox::ActionRole);
        box->addButton(rename_, QDialogButtonBox::ActionRole);
    }
    connect(delete_, &QPushButton::clicked, this, &COpenPacketDialog::deleteFile);
    connect(rename_, &QPushButton::clicked, this, &COpenPacketDialog::renameFile);
}

QLineEdit* COpenPacketDialog::fileNameBox() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString COpenPacketDialog::currentFolder() const
{
    return directory().absolutePath();
}

void COpenPacketDialog::deleteFile()
{
    const QString name = fileNameBox()->text();
    if (name.isEmpty())
        return;
    const QString full = QDir::toNativeSeparators(currentFolder() + QLatin1Char('/') + name);
    if (askYesNo(qs(app::text::deleteFile(full.toStdString())), 1) != platform::Answer::Yes)
        return;
    std::error_code ec;
    // remove returns false with no error code when the file does not exist, so both results are
    // tested.
    if (!fs::remove(toPath(full), ec) || ec) {
        tell(qs(app::text::InternalError), platform::Icon::Stop);
        return;
    }
    fileNameBox()->clear();
}

void COpenPacketDialog::renameFile()
{
    const QString name = fileNameBox()->text();
    const fs::path source = app::renameSource(toPath(currentFolder()), name.toStdString());
    CRenameDialog dialog(QString::fromStdString(source.string()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::error_code ec;
    // rename can replace an existing file, so it must come after the check in CRenameDialog::onOk.
    fs::rename(toPath(dialog.oldName()), toPath(dialog.newName()), ec);
    if (ec) {
        tell(qs(app::text::InternalError), platform::Icon::Stop);
        return;
    }
    fileNameBox()->setText(QString::fromStdString(toPath(dialog.newName()).filename().string()));
}

CRenameDialog::CRenameDialog(const QString& path, QWidget* parent)
    : TemplateDialog(kRenameDialog, parent)
{
    setControlText(kOldNameBox, path);
    setControlText(kNewNameBox, path);
}

// Both names are stored only after the check passes; after a refusal or a cancel they stay as they
// were, so they are read only once exec returns Accepted.
bool CRenameDialog::onOk()
{
    const QString from = controlText(kOldNameBox);
    const QString to = controlText(kNewNameBox);
    if (const auto refusal = app::renameRefusal(toPath(from), toPath(to))) {
        showMessage(qs(*refusal));
        return false;
    }
    oldName_ = from;
    newName_ = to;
    return true;
}

QStringList chooseFilesToDelete(const settings::Store& settings, QWidget* parent)
{
    QFileDialog dialog(parent, loadString(ids::DeletePacketsTitle));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    setUpPacketDialog(dialog, settings);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

CNewPacketDialog::CNewPacketDialog(const settings::Store& settings, QWidget* parent)
    : TemplateDialog(kNewPacketDialog, parent)
{
    auto* list = control<QListWidget>(kBoardList);
    // The engine keeps the boards in the order of their texts; the file
    // name after the tab sits past the list's tab stop, out of sight.
    list->setSortingEnabled(false);
    for (const auto& board : app::listBoards(app::mailFolder(settings))) {
        auto* item = new QListWidgetItem(QString::fromStdString(board.systemName), list);
        // The row shows just the system name, while the full list text travels with it, so boards
        // sharing a name can still be told apart by file.
        item->setData(Qt::UserRole, QString::fromStdString(board.listText()));
    }
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        if (onOk())
            accept();
    });
}

bool CNewPacketDialog::onOk()
{
    auto* list = control<QListWidget>(kBoardList);
    // The current item can be unselected, so both are tested. OK with nothing selected still
    // succeeds and leaves chosen() empty, which callers must expect.
    if (QListWidgetItem* item = list->currentItem(); item && item->isSelected())
        chosen_ = item->data(Qt::UserRole).toString().toStdString();
    else
        chosen_.reset();
    return true;
}

} // namespace tarvelo::gui
