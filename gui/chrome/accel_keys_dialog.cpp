/*
 * Lets the user give keys to commands, with the list itself as the working copy: a line holds the
 * command's name, a tab and the key text, and carries the command number as data. CKeyEdit turns a
 * key press into such text, and the three modifier boxes and the field are kept in step. Assign,
 * Remove and Clear All change lines through setKeyText; bindings turns the lines back into a
 * table, which onOk saves, so Cancel loses the edits. virtualKeyCode also serves the application
 * when it matches pressed keys, so captured and pressed keys get the same codes.
 */
#include "chrome/accel_keys_dialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "app/key_texts.h"
#include "app/messages.h"
#include "chrome/tab_stop_list.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

constexpr int kAccelKeysDialog = 154;
constexpr int kCommands = 2565;
constexpr int kKeyField = 2512;
constexpr int kAlt = 2585;
constexpr int kControl = 2586;
constexpr int kShift = 2587;
constexpr int kAssign = 2567;
constexpr int kRemoveKey = 2568;
constexpr int kClearAll = 2569;
constexpr int kFirstNameId = 40000;
constexpr int kLastNameId = 49999;
constexpr int kNameOffset = 10000;
constexpr int kTabStopUnits = 125;
constexpr int kMaxKeyText = 100;
constexpr int kCommandRole = Qt::UserRole;

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string str(const QString& text)
{
    return text.toStdString();
}

QString nameOf(const QString& line)
{
    return line.section(QLatin1Char('\t'), 0, 0);
}

QString keyTextOf(const QString& line)
{
    // Only the first tab divides the line; without one there is no key text.
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : line.mid(tab + 1);
}

QWidget* makeKeyEdit(const ControlDef&, TemplateDialog& dialog)
{
    return new CKeyEdit(&dialog);
}

// Called while the base class is being initialized, so that the KeyEdit control is known before
// the template is built. It returns the template id to fit into that place.
int registerControls()
{
    TemplateDialog::registerControlClass(QStringLiteral("KeyEdit"), &makeKeyEdit);
    return kAccelKeysDialog;
}

} // namespace

// Gives the Windows virtual-key code for a Qt key, or 0 for a key that cannot be bound. Letters
// and digits have the same values in both, and Return and the keypad's Enter share 13.
int virtualKeyCode(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    // Both numberings run without gaps: F12 gives 112 + 11 = 123, the upper limit that CKeyEdit
    // accepts.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int modifierFlagsOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    // Some platforms report a modifier key's own press without its flag.
    return (mods & Qt::ControlModifier || key == Qt::Key_Control ? app::modifier::kCtrl : 0)
        | (mods & Qt::ShiftModifier || key == Qt::Key_Shift ? app::modifier::kShift : 0)
        | (mods & Qt::AltModifier || key == Qt::Key_Alt ? app::modifier::kAlt : 0);
}

CKeyEdit::CKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    // Nothing reaches the text but a captured key.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool CKeyEdit::event(QEvent* event)
{
    // Mnemonics (Alt+A is "&Assign"), Escape and F1 are keys to capture here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = virtualKeyCode(key->key());
        // Accepting the override makes Qt deliver the key as a normal press instead of running a
        // shortcut. Backspace (8), Tab (9) and unknown keys (0) lie below the range, so Tab still
        // moves the focus.
        if (code >= 13 && code <= 123) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int code = virtualKeyCode(event->key());
    // Ignored keys go on to the dialog. Enter is 13 and is captured, so it does not press the
    // default button while this field has the focus.
    if (code < 13 || code > 123) {
        event->ignore();
        return;
    }
    const QString text = qs(app::keyText(code, modifierFlagsOf(*event)));
    // A key held down gives the same text again and sends no further signal.
    if (text != this->text()) {
        setText(text);
        emit keyCaptured(text);
    }
}

CAccelKeysDlg::CAccelKeysDlg(settings::Store& settings, QWidget* parent)
    : TemplateDialog(registerControls(), parent), settings_(settings)
{
    QListWidget* list = commandList();
    list->setItemDelegate(new TabStopDelegate({toPixels(QRect(0, 0, kTabStopUnits, 0)).width()}, list));
    connect(list, &QListWidget::currentRowChanged, this, &CAccelKeysDlg::showSelected);
    connect(keyField(), &CKeyEdit::keyCaptured, this, &CAccelKeysDlg::setBoxesFrom);
    // clicked comes from the user alone, unlike toggled, so boxes set by setBoxesFrom do not call
    // rebuildFromBoxes back.
    for (const int box : {kAlt, kShift, kControl})
        connect(control<QCheckBox>(box), &QCheckBox::clicked, this, &CAccelKeysDlg::rebuildFromBoxes);
    const auto onClick = [this](int id, void (CAccelKeysDlg::*slot)()) {
        connect(control<QPushButton>(id), &QPushButton::clicked, this, slot);
    };
    onClick(kAssign, &CAccelKeysDlg::assign);
    onClick(kRemoveKey, &CAccelKeysDlg::removeKey);
    onClick(kClearAll, &CAccelKeysDlg::clearAll);
    fillList(app::loadUserKeys(settings_));
}

QListWidget* CAccelKeysDlg::commandList() const
{
    return control<QListWidget>(kCommands);
}

CKeyEdit* CAccelKeysDlg::keyField() const
{
    return control<CKeyEdit>(kKeyField);
}

int CAccelKeysDlg::commandAt(int row) const
{
    const QListWidgetItem* item = commandList()->item(row);
    // A row outside the list has no item and gives 0.
    return item ? item->data(kCommandRole).toInt() : 0;
}

void CAccelKeysDlg::fillList(const std::vector<app::UserKey>& table)
{
    struct Line {
        QString name;
        int command;
    };
    std::vector<Line> lines;
    // Ids in the range that have no string are skipped. A command's number lies kNameOffset above
    // its name's id: string 40001 names command 50001.
    for (int nameId = kFirstNameId; nameId <= kLastNameId; ++nameId)
        if (Resources::instance().hasString(nameId))
            lines.push_back({Resources::instance().string(nameId), nameId + kNameOffset});
    // The stable sort keeps names that differ only in case in the order of their ids.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    QListWidget* list = commandList();
    list->clear();
    for (const Line& line : lines) {
        QString text = line.name + QLatin1Char('\t');
        // A line has room for one key: of several entries for a command the first is shown, and
        // that one is what bindings gives back.
        const auto bound = std::find_if(table.begin(), table.end(), [&line](const app::UserKey& key) {
            return key.command == line.command;
        });
        if (bound != table.end())
            text += qs(app::keyText(bound->keyCode, bound->flags));
        // Each line carries its command, so lines past the 64th keep theirs.
        auto* item = new QListWidgetItem(text, list);
        item->setData(kCommandRole, line.command);
    }
}

void CAccelKeysDlg::showSelected()
{
    const QListWidgetItem* item = commandList()->currentItem();
    const QString text = item ? keyTextOf(item->text()) : QString();
    // Setting the text in code does not emit keyCaptured, so the boxes are set by the next call.
    // With no current line, both are cleared.
    keyField()->setText(text);
    setBoxesFrom(text);
}

void CAccelKeysDlg::setBoxesFrom(const QString& text)
{
    const int flags = app::flagsOfKeyText(str(text));
    setChecked(kControl, flags & app::modifier::kCtrl);
    setChecked(kShift, flags & app::modifier::kShift);
    setChecked(kAlt, flags & app::modifier::kAlt);
}

void CAccelKeysDlg::clearKeyField()
{
    keyField()->clear();
    setBoxesFrom({});
}

void CAccelKeysDlg::rebuildFromBoxes()
{
    const int flags = (isChecked(kControl) ? app::modifier::kCtrl : 0)
        | (isChecked(kShift) ? app::modifier::kShift : 0) | (isChecked(kAlt) ? app::modifier::kAlt : 0);
    // The old modifiers are dropped and only the key's name is kept. With F5 under Ctrl in the
    // field and Shift ticked as well, F5 stays and gets a new prefix for both.
    keyField()->setText(qs(app::keyTextPrefix(flags) + app::keyNameOfText(str(keyField()->text()))));
}

// Replaces the key and leaves the name and the command data alone. An empty text means that the
// command has no key.
void CAccelKeysDlg::setKeyText(int row, const QString& text)
{
    QListWidgetItem* item = commandList()->item(row);
    item->setText(nameOf(item->text()) + QLatin1Char('\t') + text);
}

// Compares code and modifiers, not the text, so two spellings of one key count as the same.
// exceptRow leaves out the line being assigned, which may hold this key already. Gives -1 when the
// key is free.
int CAccelKeysDlg::rowHolding(int keyCode, int flags, int exceptRow) const
{
    const QListWidget* list = commandList();
    for (int row = 0; row < list->count(); ++row) {
        const std::string text = str(keyTextOf(list->item(row)->text()));
        if (row == exceptRow || text.empty())
            continue;
        if (app::keyCodeOfName(app::keyNameOfText(text)) == keyCode && app::flagsOfKeyText(text) == flags)
            return row;
    }
    return -1;
}

void CAccelKeysDlg::assign()
{
    QListWidget* list = commandList();
    QListWidgetItem* item = list->currentItem();
    // A line can be current without being selected, so both are tested.
    if (!item || !item->isSelected()) {
        tell(qs(app::text::NoSelectionMade));
        return;
    }
    const QString text = keyField()->text().left(kMaxKeyText);
    if (!app::keyTextHasKey(str(text))) {
        tell(qs(app::text::NoKeyAssigned));
        return;
    }
    const int row = list->row(item);
    const int keyCode = app::keyCodeOfName(app::keyNameOfText(str(text)));
    // Code 0 means a name that is not known. It is not searched for, because any other unknown
    // name would give 0 too and pass for the same key.
    const int holder = keyCode == 0 ? -1 : rowHolding(keyCode, app::flagsOfKeyText(str(text)), row);
    if (holder >= 0) {
        const QString question = qs(app::text::keyAlreadyAssigned(
            str(text), str(nameOf(list->item(holder)->text())), str(nameOf(item->text()))));
        if (askYesNo(question) != platform::Answer::Yes)
            return;
        // The key is taken from its old line before it is given to the new one, so that it stands
        // on one line only. Answering No leaves both lines as they were.
        setKeyText(holder, {});
    }
    setKeyText(row, text);
    clearKeyField();
}

void CAccelKeysDlg::removeKey()
{
    QListWidgetItem* item = commandList()->currentItem();
    if (!item || !item->isSelected())
        return;
    setKeyText(commandList()->row(item), {});
    clearKeyField();
}

void CAccelKeysDlg::clearAll()
{
    for (int row = 0; row < commandList()->count(); ++row)
        setKeyText(row, {});
    clearKeyField();
}

std::vector<app::UserKey> CAccelKeysDlg::bindings() const
{
    std::vector<app::UserKey> keys;
    const QListWidget* list = commandList();
    for (int row = 0; row < list->count(); ++row) {
        const std::string text = str(keyTextOf(list->item(row)->text()));
        // Commands without a key have no entry in the table.
        if (text.empty())
            continue;
        app::UserKey key;
        key.keyCode = static_cast<std::uint8_t>(app::keyCodeOfName(app::keyNameOfText(text)));
        key.flags = static_cast<std::uint8_t>(app::flagsOfKeyText(text));
        // The highest command is 49999 + 10000 = 59999, which fits into 16 bits.
        key.command = static_cast<std::uint16_t>(commandAt(row));
        keys.push_back(key);
    }
    return keys;
}

bool CAccelKeysDlg::onOk()
{
    // The whole table is saved, not the changes alone. The running program uses it once the caller
    // has read the keys again.
    app::saveUserKeys(settings_, bindings());
    return true;
}

bool runAccelKeysDialog(settings::Store& settings, QWidget* parent)
{
    CAccelKeysDlg dialog(settings, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarvelo::gui
