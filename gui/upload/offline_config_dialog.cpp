/*
 * Edits the offline door configuration of one packet: password, door flags, keywords, filters and
 * the areas wanted. The constructor loads a starting configuration into config_ and the controls,
 * and onOk gathers the controls back into config_ and writes it to the .PDQ, then makes sure of
 * the .UPL. Keywords and filters share one list box, with shown_ telling which array it stands
 * for, so the rows must be stored back before the other array is listed. Text is CP437 in config_
 * and Unicode in the controls.
 */
#include "upload/offline_config_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "bluewave/packet_files.h"
#include "framework/message_box.h"
#include "platform/cp437.h"
#include "replies/texts.h"
#include "chrome/tab_stop_list.h"
#include "upload/upl_file.h"
#include "write/write_texts.h"

namespace tarvelo::gui {

namespace fs = std::filesystem;
namespace door_flag = upload::door_flag;
namespace password_use = upload::password_use;

namespace {

constexpr int kOfflineConfigDialog = 112;
constexpr int kPasswordBox = 2442;
constexpr int kUseInDoor = 2498;
constexpr int kUseInReader = 2440;
constexpr int kEntryBox = 2479;
constexpr int kKeywordsRadio = 2419;
constexpr int kFiltersRadio = 2420;
constexpr int kEntryList = 2409;
constexpr int kAddButton = 2404;
constexpr int kRemoveButton = 2450;
constexpr int kHotkeys = 2416;
constexpr int kExpertMode = 2411;
constexpr int kMyMail = 2410;
constexpr int kGraphics = 2414;
constexpr int kAreaList = 2407;

constexpr int kTextWidth = 20;
constexpr int kEntryCount = int(upload::PdqHeader::kEntryCount);

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString fromCp437(const std::string& text)
{
    return qs(platform::cp437ToUtf8(text));
}

// The user's text in CP437; nullopt (told) when a character has no form there.
std::optional<std::string> typedCp437(const QString& text)
{
    const auto typed = platform::typedTextToCp437(text.toStdString());
    if (typed.unmappable) {
        tell(write_text::notAllowedCharacter(qs(platform::describeChar(typed.unmappable->ch))),
             platform::Icon::Exclamation);
        return std::nullopt;
    }
    return typed.cp437;
}

bool cantWrite(const fs::path& path)
{
    tell(qs(replies::text::CantWrite) + QString::fromStdString(path.string()), platform::Icon::Exclamation);
    return false;
}

} // namespace

COfflineConfigDialog::COfflineConfigDialog(fs::path packetDir, fs::path replyDir, std::string packetId,
                                           QWidget* parent)
    : TemplateDialog(kOfflineConfigDialog, parent), packetDir_(std::move(packetDir)),
      replyDir_(std::move(replyDir)), packetId_(std::move(packetId))
{
    auto* password = control<QLineEdit>(kPasswordBox);
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(kTextWidth);
    control<QLineEdit>(kEntryBox)->setMaxLength(kTextWidth);

    keywords_ = makeRadioButton(kKeywordsRadio);
    filters_ = makeRadioButton(kFiltersRadio);
    // A radio button made just now stands last in Qt's tab chain, so both are moved to their place
    // between the password boxes and the entry field.
    setTabOrder(control(kUseInReader), keywords_);
    setTabOrder(keywords_, filters_);
    setTabOrder(filters_, control(kEntryBox));
    auto* group = new QButtonGroup(this);
    group->addButton(keywords_);
    group->addButton(filters_);
    // The clicked signal comes from the user and not from setChecked, so fill can check a button
    // without switching lists.
    connect(keywords_, &QRadioButton::clicked, this, &COfflineConfigDialog::showKeywords);
    connect(filters_, &QRadioButton::clicked, this, &COfflineConfigDialog::showFilters);
    connect(control<QPushButton>(kAddButton), &QPushButton::clicked, this, &COfflineConfigDialog::add);
    connect(control<QPushButton>(kRemoveButton), &QPushButton::clicked, this,
            &COfflineConfigDialog::remove);

    // A click turns one area on or off, the others stay as they are.
    areas()->setSelectionMode(QAbstractItemView::MultiSelection);
    setTabStops(*this, *areas(), {120, 150});
    // The selection signal is connected after fill, because selecting the active areas there would
    // otherwise count as a change by the user.
    fill(upload::loadOfflineConfig(packetDir_, replyDir_, packetId_));
    connect(areas(), &QListWidget::itemSelectionChanged, this, [this] { areaChanges_ = true; });
}

// Answers from the two members, since the widget a radio button replaced still exists, hidden, in
// the dialog. Other ids give nullptr.
QRadioButton* COfflineConfigDialog::radioButton(int id) const
{
    return id == kKeywordsRadio ? keywords_ : id == kFiltersRadio ? filters_ : nullptr;
}

// Returns the control itself when it is a radio button already. Otherwise a new one, owned by the
// dialog, takes over its text, geometry and id, and the old widget is hidden rather than deleted.
QRadioButton* COfflineConfigDialog::makeRadioButton(int id)
{
    QWidget* shown = control(id);
    if (auto* radio = qobject_cast<QRadioButton*>(shown))
        return radio;
    // The template builder has no radio buttons; one takes the place (and
    // the text) of what it made.
    auto* radio = new QRadioButton(controlText(id), this);
    if (shown) {
        radio->setGeometry(shown->geometry());
        shown->hide();
    }
    radio->setProperty(kIdProperty, id);
    return radio;
}

QListWidget* COfflineConfigDialog::entries() const
{
    return control<QListWidget>(kEntryList);
}

QListWidget* COfflineConfigDialog::areas() const
{
    return control<QListWidget>(kAreaList);
}

void COfflineConfigDialog::fill(const upload::OfflineConfigStart& start)
{
    config_ = start.config;
    // Areas that came from an earlier .PDQ count as changed from the start. Without this, pressing
    // OK with no click in the area list would write a .PDQ that has lost them.
    areaChanges_ = start.areasFromPdq;
    setControlText(kPasswordBox, fromCp437(config_.password));
    setChecked(kUseInDoor, config_.passwordUse & password_use::kDoor);
    setChecked(kUseInReader, config_.passwordUse & password_use::kReader);
    setChecked(kHotkeys, config_.flags & door_flag::kHotkeys);
    setChecked(kExpertMode, config_.flags & door_flag::kExpert);
    // This box is the reverse of its flag: kNoMyMail set shows it unticked, and onOk sets the flag
    // when it is unticked.
    setChecked(kMyMail, !(config_.flags & door_flag::kNoMyMail));
    setChecked(kGraphics, config_.flags & door_flag::kGraphics);

    for (const upload::ConfigArea& area : start.areas) {
        auto* item = new QListWidgetItem(fromCp437(area.title) + QLatin1Char('\t') +
                                         fromCp437(area.number) + QLatin1Char('\t') +
                                         fromCp437(area.tag));
        // The raw CP437 tag travels with the row, so onOk needs neither to split the tabbed text
        // nor to convert it back.
        item->setData(Qt::UserRole, QByteArray::fromStdString(area.tag));
        areas()->addItem(item);
        // Selection belongs to the list widget, so the item must be added before it can be
        // selected.
        item->setSelected(area.active);
    }
    keywords_->setChecked(true);
    shown_ = Shown::Keywords;
    // Listed directly: showList would return at once, as shown_ is already Keywords.
    listShownArray();
}

std::array<std::string, 10>& COfflineConfigDialog::shownArray()
{
    return shown_ == Shown::Keywords ? config_.keywords : config_.filters;
}

// Copies the visible rows into the array they belong to. Every slot is emptied first, so that
// removed entries don't linger: with three rows left, slots 0 to 2 are filled and the rest are
// blank. The row limit keeps the index inside the array.
void COfflineConfigDialog::storeShownList()
{
    auto& entrySlots = shownArray();
    entrySlots.fill({});
    for (int row = 0; row < entries()->count() && row < kEntryCount; ++row)
        entrySlots[std::size_t(row)] = platform::utf8ToCp437(entries()->item(row)->text().toStdString());
}

void COfflineConfigDialog::showList(Shown list)
{
    if (list == shown_)
        return;
    // The rows must be stored while shown_ still names their array; with the order reversed, the
    // keywords would overwrite the filters.
    storeShownList();
    shown_ = list;
    listShownArray();
}

// Blank slots are skipped, so gaps in the stored array close up on screen and stay closed when the
// rows are next stored.
void COfflineConfigDialog::listShownArray()
{
    entries()->clear();
    for (const std::string& entry : shownArray())
        if (!entry.empty())
            entries()->addItem(fromCp437(entry));
}

void COfflineConfigDialog::showKeywords()
{
    showList(Shown::Keywords);
}

void COfflineConfigDialog::showFilters()
{
    showList(Shown::Filters);
}

bool COfflineConfigDialog::add()
{
    const QString text = controlText(kEntryBox);
    if (text.isEmpty())
        return false;
    // The limit holds for the list on show, so keywords and filters can each be filled up to it.
    if (entries()->count() >= kEntryCount) {
        QApplication::beep();
        return false;
    }
    const auto cp437 = typedCp437(text.left(kTextWidth));
    if (!cp437)
        return false;
    // The entry is shown as converted back from CP437, which is what will be stored.
    entries()->addItem(fromCp437(*cp437));
    setControlText(kEntryBox, QString());
    return true;
}

void COfflineConfigDialog::remove()
{
    // Deleting the item takes its row out of the list; with no current item this deletes a null
    // pointer, which does nothing.
    delete entries()->currentItem();
}

bool COfflineConfigDialog::onOk()
{
    QString password, entry;
    if (!exchangeText(kPasswordBox, password, kTextWidth) || !exchangeText(kEntryBox, entry, kTextWidth))
        return false;
    // The password is converted before config_ is touched, so a refused character leaves the
    // configuration and both arrays as they were.
    const auto cp437Password = typedCp437(password);
    if (!cp437Password)
        return false;
    // The array not on show was stored when the lists were switched, so only the visible one is
    // still to be collected.
    storeShownList();

    config_.password = *cp437Password;
    config_.passwordUse = std::uint8_t((isChecked(kUseInDoor) ? password_use::kDoor : 0) |
                                       (isChecked(kUseInReader) ? password_use::kReader : 0));
    std::uint16_t flags = 0;
    if (!isChecked(kMyMail))
        flags |= door_flag::kNoMyMail;
    if (isChecked(kExpertMode))
        flags |= door_flag::kExpert;
    if (isChecked(kGraphics))
        flags |= door_flag::kGraphics;
    if (isChecked(kHotkeys))
        flags |= door_flag::kHotkeys;
    // Tags are written together with kAreaChanges or not at all. If the user changed the selection
    // and 2 of 5 areas are selected, the flag is set and those 2 tags follow; with areaChanges_
    // false the flag stays clear and the tag list empty.
    config_.areaTags.clear();
    if (areaChanges_) {
        flags |= door_flag::kAreaChanges;
        for (int row = 0; row < areas()->count(); ++row)
            if (areas()->item(row)->isSelected())
                config_.areaTags.push_back(areas()->item(row)->data(Qt::UserRole).toByteArray().toStdString());
    }
    config_.flags = flags;

    const fs::path pdq = upload::replyDirFile(replyDir_, packetId_, upload::ext::Pdq);
    if (!upload::writePdq(pdq, config_))
        return cantWrite(pdq);
    // Reached once the .PDQ is written, so a failure here reports the .UPL while the new .PDQ
    // stays in place. Without an .INF header a default one is used.
    const auto inf = bluewave::readInfHeader(bluewave::packetFile(packetDir_, packetId_, ".INF"));
    if (!upload::ensureUplFile(replyDir_, packetId_, inf.value_or(bluewave::InfHeader{})))
        return cantWrite(upload::replyDirFile(replyDir_, packetId_, upload::ext::Upl));
    return true;
}

void offlineConfig(const fs::path& packetDir, const fs::path& replyDir, const std::string& packetId,
                   QWidget* parent)
{
    COfflineConfigDialog dialog(packetDir, replyDir, packetId, parent);
    dialog.exec();
}

} // namespace tarvelo::gui
