#pragma once
// The program's resources as data (resources/tarvelo/*.json, compiled in):
// commands, strings, menus, accelerators and dialog templates. Each command
// is defined once; menus, bars and the key table refer to it by id.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tarvelo::gui {

struct CommandDef {
    int id = 0;
    QString text;   // menu text, '&' marks the key letter, '\t' the key hint
    QString prompt; // status-line prompt, string id = command id
    QString name;   // command name, string id = command id - 10000
    QList<QKeySequence> keys;
};

struct MenuItem {
    enum class Kind { Command, Separator, Popup, RecentFiles };
    Kind kind = Kind::Command;
    int id = 0;
    QString text; // a popup's title, or a command's text for this menu only
    QList<MenuItem> items;
};

struct ControlDef {
    int id = -1;
    // static, edit, button, defbutton, listbox, icon, checkbox, combobox
    // (style "dropdownlist": no edit part), groupbox
    QString cls;
    QString text;
    QRect rect;  // dialog units
    QStringList style;
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    QSize size; // dialog units
    QList<ControlDef> controls;
    const ControlDef* control(int id) const;
};

class Resources {
public:
    static const Resources& instance();

    // Any string of the table: a command's prompt at its id and its name at
    // id - 10000 included; empty when there is none.
    QString string(int id) const;
    bool hasString(int id) const;

    const CommandDef* command(int id) const;
    const QList<CommandDef>& commands() const { return commands_; }
    QList<MenuItem> menu(int id) const { return menus_.value(id); }
    const DialogTemplate* dialog(int id) const;
    // Every key of every command, in the table's order.
    QList<QPair<QKeySequence, int>> accelerators() const;

private:
    Resources();
    void loadCommands();
    void loadStrings();
    void loadMenus();
    void loadDialogs();
    void loadDialogFile(const QString& name);

    QList<CommandDef> commands_;
    QHash<int, int> commandIndex_;
    QHash<int, QString> strings_;
    QHash<int, QList<MenuItem>> menus_;
    QHash<int, DialogTemplate> dialogs_;
};

// Shorthand for Resources::instance().string(id).
QString loadString(int id);

// Command ids of the frame and the application.
namespace cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int PrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int RecentFirst = 57616;
inline constexpr int RecentLast = 57619;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;
inline constexpr int HelpIndex = 57666;
inline constexpr int HelpUsing = 57667;
inline constexpr int ContextHelp = 57668;
inline constexpr int Help = 57669;
inline constexpr int DefaultHelp = 57670;
inline constexpr int WindowNew = 57648;
inline constexpr int WindowArrange = 57649;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTile = 57651;
inline constexpr int DeletePackets = 50033;
inline constexpr int PrinterFont = 50052;
inline constexpr int Setup = 50017;
inline constexpr int ToolBoxToggle = 50045;
inline constexpr int ToolBoxTools = 50047;
inline constexpr int ToolBarTools = 50048;
inline constexpr int Accelerators = 50050;
inline constexpr int ViewToolBar = 59392;
inline constexpr int ViewStatusBar = 59393;
} // namespace cmd

namespace ids {
inline constexpr int AppTitle = 57344;
inline constexpr int IdlePrompt = 57345;
inline constexpr int PacketFilter = 50041;
inline constexpr int FailedToCreateDocument = 61700;
inline constexpr int CommandFailed = 61705;
inline constexpr int InternalFailure = 61704;
inline constexpr int HelpFailed = 61703;
inline constexpr int TooManyCharacters = 61716;
inline constexpr int DeletePacketsTitle = 57346;
inline constexpr int BuildDate = 57347;
inline constexpr int Version = 57348;
} // namespace ids

} // namespace tarvelo::gui
