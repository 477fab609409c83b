/*
 * Lets the user pick a message area from a virtual list and, for QWK packets, request that an area
 * be added or dropped. The list holds no rows itself: it asks the dialog through the vlist calls,
 * which answer from areas_ by row number. fill() reloads areas_ first and then resets the list, so
 * the two agree. runAreasDialog opens the dialog and enters the area that onOk() stored in
 * choice_.
 */
#include "read/areas_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>

#include <ctime>

#include "bluewave/tarvelo_doc.h"
#include "framework/message_box.h"
#include "reading/navigator.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

constexpr const char* kNoAreaSelected = "No Area Selected";
const QList<int> kTabStops{25, 225, 275, 325, 375};

// Filling may read every record of a large packet.
class WaitCursor {
public:
    // Override cursors stack, so the destructor undoes exactly this one, even when filling throws.
    // Copying is barred because a copy would restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The template's list control is made by its registered class.
int withListClass(int templateId)
{
    // Called while the base constructor's arguments are evaluated, which is the last chance to
    // register the class before the template creates its controls.
    registerVListClass();
    return templateId;
}

} // namespace

CAreasDialog::CAreasDialog(const reading::AreaListSource& source, bool showAll,
                           const bluewave::InfHeader& inf, QWidget* parent)
    : TemplateDialog(withListClass(kTemplateId), parent), areas_(source), inf_(inf)
{
    list_ = control<VList>(kList);
    if (!list_) {
        // A template without the control still gets a working list.
        list_ = new VList(kList, vlist::Notify | vlist::HasStrings | vlist::UseTabStops |
                                     vlist::NoIntegralHeight, this);
        list_->setGeometry(toPixels(QRect(7, 17, 406, 148)));
    }
    list_->setOwner(this);
    const bool qwk = source.kind == bluewave::PacketKind::Qwk;
    for (int id : {kAdd, kDrop}) {
        if (QWidget* button = control(id)) {
            button->setVisible(qwk);
            // a board that names the commands it takes gets only those
            button->setEnabled(qwk && areas_.boardAccepts(id == kAdd));
            if (auto* b = qobject_cast<QAbstractButton*>(button))
                connect(b, &QAbstractButton::clicked, this,
                        [this, id] { requestQmail(id == kAdd); });
        }
    }
    // Set before toggled is connected, so the list is filled once, by the call below, and not
    // twice.
    setChecked(kShowAll, showAll);
    if (auto* box = control<QCheckBox>(kShowAll))
        connect(box, &QCheckBox::toggled, this, [this] { fill(); });
    fill();
}

void CAreasDialog::fill()
{
    std::optional<std::int32_t> select;
    {
        const WaitCursor wait;
        // The block ends the wait cursor as soon as the areas are read, before the list is
        // redrawn.
        select = areas_.fill(isChecked(kShowAll));
    }
    list_->reset();
    list_->setTabStopsInDialogUnits(kTabStops);
    if (select) {
        // Scrolls the suggested row to the top and then selects it; without a suggestion the list
        // stays as reset left it.
        list_->setTop(*select);
        list_->select(VListMove::Item, *select);
    }
    list_->setFocus();
}

std::optional<VListItem> CAreasDialog::item(qint32 index) const
{
    // The one bounds check for the vlist calls: stepping past either end, or asking an empty list
    // for its last row (-1), gives no item.
    if (index < 0 || index >= areas_.count())
        return std::nullopt;
    // The row number is stored twice, so vlistByKey can use a key directly as a row.
    return VListItem{index, index, QString::fromStdString(areas_.itemText(index))};
}

std::optional<qint32> CAreasDialog::vlistCount(int)
{
    return areas_.count();
}

std::optional<VListItem> CAreasDialog::vlistFirst(int)
{
    return item(0);
}

std::optional<VListItem> CAreasDialog::vlistLast(int)
{
    return item(areas_.count() - 1);
}

std::optional<VListItem> CAreasDialog::vlistNext(int, const VListItem& from)
{
    return item(from.index + 1);
}

std::optional<VListItem> CAreasDialog::vlistPrevious(int, const VListItem& from)
{
    return item(from.index - 1);
}

std::optional<VListItem> CAreasDialog::vlistByKey(int, qint32 key)
{
    return item(key);
}

std::optional<VListItem> CAreasDialog::vlistByProportion(int, int percent)
{
    // Of 250 areas, 40 percent gives row 100. The product is taken in 64 bits, since a large count
    // times the percentage could overflow 32.
    return item(percent <= 0 ? 0 : qint32(qint64(areas_.count()) * percent / 100));
}

std::optional<VListItem> CAreasDialog::vlistFindText(int, const VListFind& find)
{
    if (const auto at = areas_.findTitle(find.text.toStdString()))
        return item(*at);
    return std::nullopt;
}

std::optional<VListItem> CAreasDialog::vlistFindTextSecond(int id, const VListFind& find)
{
    return vlistFindText(id, find);
}

void CAreasDialog::vlistNotify(int, int code)
{
    // A double click counts as OK, but the dialog closes only when onOk() has found an area.
    if (code == vlist::DoubleClick && onOk())
        accept();
}

bool CAreasDialog::onOk()
{
    const qint32 selected = list_->selection();
    if (selected < 0) {
        tell(QString::fromLatin1(kNoAreaSelected));
        return false;
    }
    // A selected row need not stand for an area that can be entered; then the user gets the same
    // message as without a selection and the dialog stays open.
    choice_ = areas_.choose(selected);
    if (!choice_) {
        tell(QString::fromLatin1(kNoAreaSelected));
        return false;
    }
    return true;
}

void CAreasDialog::requestQmail(bool add)
{
    const qint32 selected = list_->selection();
    // Without a selection the button does nothing; a message appears only when writing the request
    // fails.
    if (selected < 0)
        return;
    if (!areas_.requestQmail(selected, add, inf_, std::time(nullptr)))
        tell(QStringLiteral("The request could not be written to the reply folder."),
             platform::Icon::Exclamation);
}

void runAreasDialog(bluewave::CTarveloDoc& doc, reading::Navigator& navigator,
                    const settings::Store& settings, QWidget* parent)
{
    CAreasDialog dialog(reading::areaListSourceOf(doc),
                        settings.get(settings::key::ShowAllAreas) != 0, doc.infHeader(), parent);
    // The dialog is still alive here after exec(), so its choice can be read; cancelling leaves
    // the navigator where it was.
    if (dialog.exec() != QDialog::Accepted || !dialog.choice())
        return;
    reading::enterChosenArea(navigator, doc, *dialog.choice());
}

} // namespace tarvelo::gui
