/*
 * Lets the user put together the command list and button size of one bar, from a list of all named
 * commands. The lines of the buttons list are themselves the working copy: each carries a string
 * id behind a tab, and buttonIds turns them back into command ids. Buttons, double clicks and
 * drags between the lists all edit those lines. The settings are read in the constructor and
 * written by onOk, except that restoreDefault writes its list at once.
 */
#include "chrome/tools_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/button_lists.h"
#include "app/messages.h"
#include "chrome/tab_stop_list.h"
#include "framework/command_pictures.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

constexpr int kToolsDialog = 151;
constexpr int kMenuItems = 2565;
constexpr int kButtons = 2566;
constexpr int kHeading = 2492;
constexpr int kAdd = 2567;
constexpr int kRemove = 2568;
constexpr int kClearAll = 2569;
constexpr int kInsert = 2571;
constexpr int kDefault = 2600;
constexpr int kSmall = 2575;
constexpr int kFirstSample = 2578;
// Strings 40000 to 49999 name the commands 50000 to 59999: string 40123 belongs to command 50123.
constexpr int kFirstNameId = 40000;
constexpr int kLastNameId = 49999;
constexpr int kNameOffset = 10000;
constexpr int kTabStopUnits = 250;
constexpr int kSizeIds[] = {200, 201, 202};

QString nothingSelected()
{
    return QString::fromUtf8(app::text::NothingSelected.data(), qsizetype(app::text::NothingSelected.size()));
}

QWidget* makeDragList(const ControlDef&, TemplateDialog& dialog)
{
    return new CDragListBox(&dialog);
}

QWidget* makeSizeSample(const ControlDef&, TemplateDialog& dialog)
{
    auto* button = new QToolButton(&dialog);
    button->setAutoRaise(false);
    return button;
}

// Runs while the arguments of the base constructor are evaluated, so both control classes are
// registered before TemplateDialog starts work. Returning the dialog's id is what lets it stand in
// that place.
int registerControls()
{
    TemplateDialog::registerControlClass(QStringLiteral("DragListBox"), &makeDragList);
    TemplateDialog::registerControlClass(QStringLiteral("SizeSample"), &makeSizeSample);
    return kToolsDialog;
}

QString sectionName(app::Bar bar)
{
    return bar == app::Bar::ToolBar ? QStringLiteral("ToolBar") : QStringLiteral("ToolBox");
}

// The string id after the tab; 0 for a separator or a line without one.
int stringIdOf(const QString& line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    // "SEPARATOR\t0" gives 0 and "Name\t40123" gives 40123; toInt also answers 0 for text that is
    // not a number.
    return tab < 0 ? 0 : line.mid(tab + 1).toInt();
}

} // namespace

CDragListBox::CDragListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CDragListBox::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it selects the pressed line, and dropAt later takes the
    // selected line as the dragged one.
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    start_ = event->globalPosition().toPoint();
    // This pushes one override cursor, which the release pops. Every push needs its pop, or the
    // drag cursor would stay on the whole application.
    QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
}

void CDragListBox::mouseMoveEvent(QMouseEvent* event)
{
    // The selection stays on the pressed line while it is dragged.
    if (dragging_)
        emit dragMoved(event->globalPosition().toPoint());
    else
        QListWidget::mouseMoveEvent(event);
}

void CDragListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    // The drag is fully over before dragEnded goes out, so the handler runs with the normal cursor
    // back.
    dragging_ = false;
    QGuiApplication::restoreOverrideCursor();
    emit dragEnded(this, start_, event->globalPosition().toPoint());
}

CToolsDlg::CToolsDlg(settings::Store& settings, app::Bar bar, QWidget* parent)
    : TemplateDialog(registerControls(), parent), settings_(settings), bar_(bar)
{
    setControlText(kHeading, sectionName(bar));
    const int tabStop = toPixels(QRect(0, 0, kTabStopUnits, 0)).width();
    for (QListWidget* list : {menuItems(), buttonsList()}) {
        list->setItemDelegate(new TabStopDelegate({tabStop}, list));
        // The string id past the tab is hidden, not something to scroll to.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (auto* drag = qobject_cast<CDragListBox*>(list)) {
            connect(drag, &CDragListBox::dragMoved, this, &CToolsDlg::followDrag);
            connect(drag, &CDragListBox::dragEnded, this,
                    [this](CDragListBox* source, QPoint start, QPoint end) { dropAt(source, start, end); });
        }
    }
    const auto onClick = [this](int id, void (CToolsDlg::*slot)()) {
        // A button the template does not have is passed over.
        if (auto* button = control<QPushButton>(id))
            connect(button, &QPushButton::clicked, this, slot);
    };
    onClick(kAdd, &CToolsDlg::add);
    onClick(kInsert, &CToolsDlg::insert);
    onClick(kRemove, &CToolsDlg::remove);
    onClick(kClearAll, &CToolsDlg::clearAll);
    onClick(kDefault, &CToolsDlg::restoreDefault);
    connect(menuItems(), &QListWidget::itemDoubleClicked, this, &CToolsDlg::add);

    sizes_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // Control ids and kSizeIds run in parallel: radios 2575 to 2577 and samples 2578 to 2580
        // stand for sizes 200 to 202. The size id doubles as the group's button id, so idClicked
        // hands it straight to chooseSize.
        if (auto* radio = control<QRadioButton>(kSmall + i))
            sizes_->addButton(radio, kSizeIds[i]);
        if (auto* sample = control<QToolButton>(kFirstSample + i)) {
            // The samples show real button sizes, whatever the dialog's font.
            const app::PixelSize button = app::buttonSize(kSizeIds[i], false);
            const app::PixelSize picture = app::pictureSize(kSizeIds[i]);
            sample->setFixedSize(button.width, button.height);
            sample->setIcon(commandPicture(0, kSizeIds[i]));
            sample->setIconSize(QSize(picture.width, picture.height));
            const int sizeId = kSizeIds[i];
            connect(sample, &QToolButton::clicked, this, [this, sizeId] { chooseSize(sizeId); });
        }
    }
    connect(sizes_, &QButtonGroup::idClicked, this, &CToolsDlg::chooseSize);

    fillMenuItems();
    // Has to come after the loop above, since chooseSize looks up the radio button in sizes_.
    chooseSize(app::buttonSizeId(settings_, bar_));
    fillButtons(app::loadButtonList(settings_, bar_));
}

QListWidget* CToolsDlg::menuItems() const
{
    return control<QListWidget>(kMenuItems);
}

QListWidget* CToolsDlg::buttonsList() const
{
    return control<QListWidget>(kButtons);
}

QString CToolsDlg::lineFor(int commandId) const
{
    if (commandId == app::kSeparator)
        return QString::fromLatin1(kSeparatorLine);
    const int nameId = commandId - kNameOffset;
    // An empty line means a command without a name here, for instance one whose id minus 10000
    // falls outside 40000 to 49999.
    if (nameId < kFirstNameId || nameId > kLastNameId || !Resources::instance().hasString(nameId))
        return {};
    return Resources::instance().string(nameId) + QLatin1Char('\t') + QString::number(nameId);
}

void CToolsDlg::fillMenuItems()
{
    QListWidget* list = menuItems();
    list->clear();
    list->addItem(QString::fromLatin1(kSeparatorLine));
    for (int nameId = kFirstNameId; nameId <= kLastNameId; ++nameId)
        if (Resources::instance().hasString(nameId))
            list->addItem(lineFor(nameId + kNameOffset));
}

void CToolsDlg::fillButtons(const std::vector<int>& ids)
{
    QListWidget* list = buttonsList();
    list->clear();
    for (const int id : ids) {
        const QString line = lineFor(id);
        // A command without a line is left out, and so drops out of the saved list too once OK is
        // pressed.
        if (!line.isEmpty())
            list->addItem(line);
    }
}

std::vector<int> CToolsDlg::buttonIds() const
{
    std::vector<int> ids;
    const QListWidget* list = buttonsList();
    for (int i = 0; i < list->count(); ++i) {
        const int nameId = stringIdOf(list->item(i)->text());
        ids.push_back(nameId == 0 ? app::kSeparator : nameId + kNameOffset);
    }
    return ids;
}

bool CToolsDlg::hasRoom() const
{
    if (buttonsList()->count() < app::kMaxButtons)
        return true;
    QApplication::beep();
    return false;
}

void CToolsDlg::add()
{
    QListWidgetItem* chosen = menuItems()->currentItem();
    // The current item outlives its selection, as after clearSelection below, so being current
    // does not prove that the user chose it.
    if (!chosen || !chosen->isSelected()) {
        tell(nothingSelected());
        return;
    }
    if (!hasRoom())
        return;
    buttonsList()->addItem(chosen->text());
    // Another Add needs a fresh choice; insert leaves the selection as it is.
    menuItems()->clearSelection();
}

void CToolsDlg::insert()
{
    QListWidgetItem* chosen = menuItems()->currentItem();
    if (!chosen || !chosen->isSelected()) {
        tell(nothingSelected());
        return;
    }
    if (!hasRoom())
        return;
    QListWidget* list = buttonsList();
    QListWidgetItem* before = list->currentItem();
    // With row 2 selected the new line becomes row 2 and the old one row 3; with nothing selected
    // it goes to the end.
    const int row = before && before->isSelected() ? list->row(before) : list->count();
    list->insertItem(row, chosen->text());
}

void CToolsDlg::remove()
{
    QListWidget* list = buttonsList();
    QListWidgetItem* chosen = list->currentItem();
    if (!chosen || !chosen->isSelected()) {
        tell(nothingSelected());
        return;
    }
    // takeItem only detaches the item and leaves its deletion to the caller.
    delete list->takeItem(list->row(chosen));
}

void CToolsDlg::clearAll()
{
    buttonsList()->clear();
}

void CToolsDlg::restoreDefault()
{
    // Written at once: Cancel afterwards keeps it.
    app::saveButtonList(settings_, bar_, app::defaultButtons(app::Bar::ToolBar));
    // Tells runToolsDialog that the settings changed even if the dialog is cancelled.
    wroteDefault_ = true;
    fillButtons(app::loadButtonList(settings_, bar_));
}

void CToolsDlg::chooseSize(int sizeId)
{
    // Any id other than 201 and 202 falls back to 200, so one of the three sizes is always chosen.
    sizeId_ = sizeId == 201 || sizeId == 202 ? sizeId : 200;
    if (QAbstractButton* radio = sizes_->button(sizeId_))
        radio->setChecked(true);
}

void CToolsDlg::followDrag(QPoint globalPos)
{
    const auto over = [globalPos](QListWidget* list) {
        return list->viewport()->rect().contains(list->viewport()->mapFromGlobal(globalPos));
    };
    // Changing, not setting, the override cursor keeps it to the single entry that the press
    // pushed and the release will pop.
    if (over(buttonsList()))
        QGuiApplication::changeOverrideCursor(Qt::DragMoveCursor);
    else if (over(menuItems()))
        QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
    else
        QGuiApplication::changeOverrideCursor(Qt::ForbiddenCursor);
}

void CToolsDlg::dropAt(QListWidget* source, QPoint globalStart, QPoint globalEnd)
{
    QListWidget* list = buttonsList();
    QWidget* area = list->viewport();
    const QPoint at = area->mapFromGlobal(globalEnd);
    if (!area->rect().contains(at))
        return;
    // The height is a divisor below, so it is kept at 1 or more; an empty list has no line to
    // measure and uses the font.
    const int itemHeight = list->count() > 0 ? qMax(1, list->visualItemRect(list->item(0)).height())
                                             : list->fontMetrics().height();
    // Within the same list, less than one line of vertical travel counts as a click and not as a
    // drag.
    if (source == list && qAbs(globalEnd.y() - globalStart.y()) < itemHeight)
        return;
    QListWidgetItem* dragged = source->currentItem();
    if (!dragged || !dragged->isSelected())
        return;
    const QString line = dragged->text();

    // A command already in the list is moved instead of doubled, even when dragged from the menu
    // items. Separators are not looked up, so dropping one adds another.
    int oldRow = -1;
    if (line != QLatin1String(kSeparatorLine))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == line) {
                oldRow = i;
                break;
            }
    // A move leaves the count as it was and needs no room.
    if (oldRow < 0 && !hasRoom())
        return;
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    const int topRow = top.isValid() ? top.row() : 0;
    // Adding half a line rounds to the nearest gap between lines. With lines of 16 pixels and row
    // 3 at the top, y = 20 gives 28 / 16 + 3 = 4, and y = 25 gives 33 / 16 + 3 = 5. Below the last
    // line it is capped to the end.
    const int row = qMin((at.y() + itemHeight / 2) / itemHeight + topRow, list->count());
    list->insertItem(row, line);
    // The new line is already in, so an old one at or below it has slipped down by one: old row 4
    // and new row 2 means deleting row 5. With new row 6 the old line is still row 4.
    if (oldRow >= 0)
        delete list->takeItem(row <= oldRow ? oldRow + 1 : oldRow);
    // Deleting a line above the new one pulls it up by one row.
    list->setCurrentRow(row <= oldRow || oldRow < 0 ? row : row - 1);
}

bool CToolsDlg::onOk()
{
    // Until this point the chosen size lives in sizeId_ only, so Cancel drops it.
    app::setButtonSizeId(settings_, bar_, sizeId_);
    app::saveButtonList(settings_, bar_, buttonIds());
    return true;
}

bool runToolsDialog(settings::Store& settings, app::Bar bar, QWidget* parent)
{
    CToolsDlg dialog(settings, bar, parent);
    return dialog.exec() == QDialog::Accepted || dialog.wroteDefault();
}

} // namespace tarvelo::gui
