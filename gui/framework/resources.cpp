/*
 * Parses the JSON resources into tables and answers lookups by id from them. The first call of
 * instance() loads everything, and the tables do not change afterwards, so the pointers that
 * command() and dialog() return stay valid as long as the instance does. Commands and the string
 * file fill one shared string table, where a later entry replaces an earlier one with the same id;
 * the order of loading therefore decides which text is found.
 */
#include "framework/resources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelo::gui {

namespace {

QJsonObject loadJson(const QString& name)
{
    QFile file(QStringLiteral(":/tarvelo/") + name);
    // A missing file ends the program, while text that does not parse yields an empty object and
    // so an empty table.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("resource %s missing", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The JSON type decides the kind: a number is a plain command id, a string a separator or the
// recent list, an object a popup or a command with its own text. Popups recurse, so menus can nest
// to any depth.
MenuItem menuItemFrom(const QJsonValue& value)
{
    MenuItem item;
    if (value.isDouble()) {
        item.id = value.toInt();
    } else if (value.isString()) {
        // Any string other than "recent" becomes a separator.
        item.kind = value.toString() == QLatin1String("recent") ? MenuItem::Kind::RecentFiles
                                                                : MenuItem::Kind::Separator;
    } else {
        const QJsonObject object = value.toObject();
        if (object.contains(QLatin1String("popup"))) {
            item.kind = MenuItem::Kind::Popup;
            item.text = object.value(QLatin1String("popup")).toString();
            for (const auto& child : object.value(QLatin1String("items")).toArray())
                item.items.append(menuItemFrom(child));
        } else {
            // The kind stays Command, the default of MenuItem.
            item.id = object.value(QLatin1String("id")).toInt();
            item.text = object.value(QLatin1String("text")).toString();
        }
    }
    return item;
}

} // namespace

const ControlDef* DialogTemplate::control(int controlId) const
{
    // The first match wins where controls share an id.
    for (const auto& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

const Resources& Resources::instance()
{
    // Loading runs inside this initialisation, so the load functions must not call instance() or
    // loadString().
    static const Resources resources;
    return resources;
}

Resources::Resources()
{
    // Must come before loadStrings, so that an entry of strings.json overrides a command's prompt
    // or name with the same id.
    loadCommands();
    loadStrings();
    loadMenus();
    loadDialogs();
}

void Resources::loadCommands()
{
    for (const auto& value : loadJson(QStringLiteral("commands.json")).value(QLatin1String("commands")).toArray()) {
        const QJsonObject o = value.toObject();
        CommandDef def;
        def.id = o.value(QLatin1String("id")).toInt();
        def.text = o.value(QLatin1String("text")).toString();
        def.prompt = o.value(QLatin1String("prompt")).toString();
        def.name = o.value(QLatin1String("name")).toString();
        for (const auto& key : o.value(QLatin1String("keys")).toArray())
            def.keys.append(QKeySequence::fromString(key.toString(), QKeySequence::PortableText));
        // Taken before the append, so it is the position the command is about to get: 0 for the
        // first. For a repeated id the index points to the later definition, though both stay in
        // the list and both give their keys to accelerators().
        commandIndex_.insert(def.id, int(commands_.size()));
        commands_.append(def);
        strings_.insert(def.id, def.prompt);
        // Command 57601 has its name at string 47601; without a name no entry is made there, and
        // hasString() can tell.
        if (!def.name.isEmpty())
            strings_.insert(def.id - 10000, def.name);
    }
}

void Resources::loadStrings()
{
    const QJsonObject table = loadJson(QStringLiteral("strings.json")).value(QLatin1String("strings")).toObject();
    for (auto it = table.begin(); it != table.end(); ++it)
        strings_.insert(it.key().toInt(), it.value().toString());
}

void Resources::loadMenus()
{
    const QJsonObject table = loadJson(QStringLiteral("menus.json")).value(QLatin1String("menus")).toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        QList<MenuItem> bar;
        for (const auto& popup : it.value().toArray())
            bar.append(menuItemFrom(popup));
        // JSON object keys are text, so the menu id is converted back to a number here.
        menus_.insert(it.key().toInt(), bar);
    }
}

void Resources::loadDialogs()
{
    // dialogs.json and one file per group of windows (dialogs_*.json).
    const QStringList files = QDir(QStringLiteral(":/tarvelo")).entryList(
        {QStringLiteral("dialogs*.json")}, QDir::Files, QDir::Name);
    // The files come sorted by name, so a dialog id found in two of them keeps the template from
    // the later name.
    for (const QString& file : files)
        loadDialogFile(file);
}

void Resources::loadDialogFile(const QString& name)
{
    const QJsonObject table = loadJson(name).value(QLatin1String("dialogs")).toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        DialogTemplate t;
        t.id = it.key().toInt();
        t.caption = o.value(QLatin1String("caption")).toString();
        const QJsonArray size = o.value(QLatin1String("size")).toArray();
        // An absent element reads as 0, so a template without a size gets 0 by 0.
        t.size = QSize(size.at(0).toInt(), size.at(1).toInt());
        for (const auto& value : o.value(QLatin1String("controls")).toArray()) {
            const QJsonObject c = value.toObject();
            const QJsonArray r = c.value(QLatin1String("rect")).toArray();
            ControlDef def;
            def.id = c.value(QLatin1String("id")).toInt();
            def.cls = c.value(QLatin1String("class")).toString();
            def.text = c.value(QLatin1String("text")).toString();
            // The four numbers are left, top, width and height, not two corners: 7, 10, 50, 14
            // ends at 57 across and 24 down.
            def.rect = QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
            for (const auto& s : c.value(QLatin1String("style")).toArray())
                def.style.append(s.toString());
            t.controls.append(def);
        }
        dialogs_.insert(t.id, t);
    }
}

QString Resources::string(int id) const
{
    return strings_.value(id);
}

bool Resources::hasString(int id) const
{
    // True also for a command without a prompt, whose empty text is stored; string() returns the
    // same empty text for an unknown id.
    return strings_.contains(id);
}

const CommandDef* Resources::command(int id) const
{
    const auto it = commandIndex_.find(id);
    return it == commandIndex_.end() ? nullptr : &commands_[*it];
}

const DialogTemplate* Resources::dialog(int id) const
{
    const auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : &*it;
}

QList<QPair<QKeySequence, int>> Resources::accelerators() const
{
    QList<QPair<QKeySequence, int>> keys;
    // A key shared by two commands appears once for each, since nothing is merged here.
    for (const auto& def : commands_)
        for (const auto& key : def.keys)
            keys.append({key, def.id});
    return keys;
}

QString loadString(int id)
{
    return Resources::instance().string(id);
}

} // namespace tarvelo::gui
