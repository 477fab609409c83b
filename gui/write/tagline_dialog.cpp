/*
 * Offers the taglines found in a message one after another and appends the chosen line to the
 * user's file. Each search() uses up part of searchText_ and keeps only the rest, so repeated
 * searches move forward through the message. The edit box holds the line that onOk() writes,
 * whether it was found, typed or pasted. The message and the saved line are CP437 while the
 * controls hold Unicode, so text is converted in both directions.
 */
#include "write/tagline_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/message_box.h"
#include "platform/cp437.h"
#include "replies/taglines.h"
#include "replies/texts.h"

namespace tarvelo::gui {

namespace {

constexpr int kTagLineDialog = 138;
constexpr int kTagLineBox = 2505;
constexpr int kPasteButton = 2507;
constexpr int kSearchButton = 2508;

QString qs(std::string_view utf8)
{
    // The length is passed along because a string_view need not end in a null.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

// settings is kept by reference and must outlive the dialog. messageText is copied, since search()
// shortens its copy.
CTagLineDialog::CTagLineDialog(const settings::Store& settings, std::string_view messageText,
                               QWidget* parent)
    : TemplateDialog(kTagLineDialog, parent), settings_(settings), searchText_(messageText)
{
    auto* box = control<QLineEdit>(kTagLineBox);
    // The label's mnemonic leads to the box.
    for (auto* label : findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')))
            label->setBuddy(box);
    connect(control<QPushButton>(kPasteButton), &QPushButton::clicked, this,
            &CTagLineDialog::paste);
    connect(control<QPushButton>(kSearchButton), &QPushButton::clicked, this,
            &CTagLineDialog::search);
    search();
}

void CTagLineDialog::search()
{
    replies::TaglineSearch result = replies::searchTagline(searchText_);
    // When nothing more is found, the box keeps its present text.
    if (result.candidate)
        setControlText(kTagLineBox, qs(platform::cp437ToUtf8(*result.candidate)));
    searchText_ = std::move(result.rest);
}

void CTagLineDialog::paste()
{
    auto* box = control<QLineEdit>(kTagLineBox);
    box->setFocus();
    // Pastes at the box's cursor, replacing only what is selected there.
    box->paste();
}

bool CTagLineDialog::onOk()
{
    const std::string line = platform::utf8ToCp437(controlText(kTagLineBox).toStdString());
    const std::filesystem::path file = replies::tagLineDialogFile(settings_);
    // On failure the user is told which file could not be written, and false is returned in place
    // of success.
    if (!replies::appendToUserFile(file, line)) {
        tell(qs(replies::text::CantWrite) + QString::fromStdString(file.string()),
             platform::Icon::Exclamation);
        return false;
    }
    return true;
}

void getTagline(QWidget* parent, const settings::Store& settings, std::string_view messageText)
{
    CTagLineDialog dialog(settings, messageText, parent);
    dialog.exec();
}

} // namespace tarvelo::gui
