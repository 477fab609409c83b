/*
 * Appends messages to a text file the user picks. exportShownMessage chooses the path, builds the
 * text of the shown message and passes it to appendExport, which reports a failed write itself. An
 * empty path stands for a cancelled choice all the way through.
 */
#include "read/export_file.h"

#include <QDir>
#include <QFileDialog>

#include "bluewave/tarvelo_doc.h"
#include "framework/resources.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "read/read_services.h"
#include "read/read_texts.h"
#include "reading/message_export.h"
#include "replies/taglines.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

constexpr int kMessageExportName = 50000 - 10000;
constexpr std::string_view kLineEnd = "\r\n";

QString fromCp437(std::string_view text)
{
    return QString::fromStdString(platform::cp437ToUtf8(text));
}

// An area number comes from the packet: it offers a name, never a folder.
QString offeredName(const bluewave::CTarveloDoc& doc)
{
    // Separators become underscores, so "12/3.TXT" is offered as "12_3.TXT". A name that still is
    // not a plain file name gives way to a fixed one.
    std::string name = reading::exportFileName(doc);
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return platform::isPlainFileName(name) ? fromCp437(name) : QStringLiteral("Export.TXT");
}

QString askForFile(QWidget* owner, const QString& start)
{
    QFileDialog files(owner, loadString(kMessageExportName), QFileInfo(start).path(),
                      read_text::TextFilesFilter);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDefaultSuffix(QStringLiteral("txt"));
    // Messages are added to the end of the file: nothing is replaced.
    files.setOption(QFileDialog::DontConfirmOverwrite);
    files.setOption(QFileDialog::ReadOnly, false);
    files.selectFile(QFileInfo(start).fileName());
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return {};
    return files.selectedFiles().first();
}

} // namespace

// A folder that is not set or no longer exists is replaced by the current directory. The
// chooseExportFile callback, when set, takes the place of the dialog and gets the same starting
// path.
QString chooseExportFile(QWidget* owner, ReadServices& services, const bluewave::CTarveloDoc& doc)
{
    QString folder = QString::fromStdString(services.settings.get(settings::key::ExportMsgPath));
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::currentPath();
    const QString start = QDir(folder).filePath(offeredName(doc));
    return services.chooseExportFile ? services.chooseExportFile(owner, start)
                                     : askForFile(owner, start);
}

bool appendExport(ReadServices& services, const QString& file, std::string_view blocks)
{
    // The append writes the last line end itself, in the file's own encoding.
    if (blocks.ends_with(kLineEnd))
        blocks.remove_suffix(kLineEnd.size());
    if (replies::appendToUserFile(file.toStdString(), blocks))
        return true;
    services.prompter.tell(std::string(replies::text::CantWrite) + file.toStdString(),
                           platform::Icon::Exclamation);
    return false;
}

void exportShownMessage(QWidget* owner, ReadServices& services, const bluewave::CTarveloDoc& doc)
{
    const QString file = chooseExportFile(owner, services, doc);
    // The result can be ignored, as appendExport has already told the user of a failure.
    if (!file.isEmpty())
        appendExport(services, file, reading::messageExportText(reading::shownMessage(doc)));
}

} // namespace tarvelo::gui
