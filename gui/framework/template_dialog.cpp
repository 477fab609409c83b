/*
 * Builds a dialog at run time from a template. build() makes one widget for each control
 * definition through makeControl(), places it in pixels and files it by id. makeControl() asks the
 * registered factories first and its own list of class names second. The text, check and exchange
 * methods then reach widgets by that id, and ids unknown to the dialog are tolerated rather than
 * asserted. A control class has to be registered before the dialog that uses it is built.
 */
#include "framework/template_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "framework/message_box.h"

namespace tarvelo::gui {

namespace {
QHash<QString, TemplateDialog::ControlFactory>& controlFactories()
{
    // A function-local static is created on the first call, so registrations that run during
    // static initialisation work in whatever order the source files are initialised.
    static QHash<QString, TemplateDialog::ControlFactory> factories;
    return factories;
}
} // namespace

bool TemplateDialog::registerControlClass(const QString& cls, ControlFactory factory)
{
    // A stored null would look the same as no entry in makeControl(), and since the first
    // registration wins it would block the name for good.
    if (!factory)
        return false;
    auto& factories = controlFactories();
    // makeControl() lowers the class name the same way before its lookup; the two must stay in
    // step.
    const QString key = cls.toLower();
    if (!factories.contains(key))
        factories.insert(key, factory);
    return true;
}

TemplateDialog::TemplateDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TemplateDialog::TemplateDialog(int templateId, QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With no template for the id the dialog stays empty. Factories called during this build() see
    // a dialog whose derived part is not constructed yet.
    if (const DialogTemplate* t = Resources::instance().dialog(templateId))
        build(*t);
}

QRect TemplateDialog::toPixels(const QRect& units) const
{
    // The old base units: a quarter of the average character width across,
    // an eighth of the character height down.
    const QFontMetrics fm(font());
    // Multiplying before dividing keeps the fraction until the end: with cx 7 and cy 16, a 50 x 14
    // unit button becomes 350 / 4 = 87 by 224 / 8 = 28 pixels. The font is read at each call, so
    // widgets already placed do not follow a later font change.
    const int cx = fm.averageCharWidth();
    const int cy = fm.height();
    return QRect(units.x() * cx / 4, units.y() * cy / 8, units.width() * cx / 4,
                 units.height() * cy / 8);
}

void TemplateDialog::build(const DialogTemplate& t)
{
    setWindowTitle(t.caption);
    // Radio buttons are exclusive within their run of neighbours, a new run
    // starting at one marked "group", as the old dialog groups were.
    QButtonGroup* radios = nullptr;
    for (const auto& def : t.controls) {
        QWidget* w = makeControl(def);
        w->setGeometry(toPixels(def.rect));
        w->setProperty(kIdProperty, def.id);
        // An explicit hide() lasts when the dialog is shown; without it Qt would show the child
        // along with its parent.
        if (def.style.contains(QLatin1String("hidden")))
            w->hide();
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radios || def.style.contains(QLatin1String("group")))
                radios = new QButtonGroup(this);
            radios->addButton(radio);
        } else {
            // Any other control ends the run, even a hidden one: radio, radio, label, radio gives
            // two groups, of two buttons and of one.
            radios = nullptr;
        }
        // Controls with id -1 cannot be looked up, but still go into items_, so an index there
        // matches the index in the template. If an id occurs twice, the later control replaces the
        // earlier one in controls_.
        if (def.id != -1)
            controls_.insert(def.id, w);
        items_.append(w);
    }
    setFixedSize(toPixels(QRect(QPoint(0, 0), t.size)).size());
}

QWidget* TemplateDialog::makeControl(const ControlDef& def)
{
    // value() gives a null pointer for a name without a factory. Because this comes first, a
    // factory may take over a built-in class name, and one that returns null hands the control
    // back to the code below. The built-in names are compared exactly, in lower case.
    if (const ControlFactory factory = controlFactories().value(def.cls.toLower())) {
        if (QWidget* w = factory(def, *this))
            return w;
    }
    if (def.cls == QLatin1String("edit")) {
        auto* edit = new QLineEdit(def.text, this);
        if (def.style.contains(QLatin1String("number")))
            edit->setValidator(new QIntValidator(0, 65535, edit));
        return edit;
    }
    if (def.cls == QLatin1String("listbox")) {
        auto* list = new QListWidget(this);
        list->setSortingEnabled(def.style.contains(QLatin1String("sort")));
        if (def.style.contains(QLatin1String("multiselect")))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    }
    if (def.cls == QLatin1String("checkbox"))
        return new QCheckBox(def.text, this);
    if (def.cls == QLatin1String("radiobutton")) {
        auto* radio = new QRadioButton(def.text, this);
        // All these buttons share one parent, and Qt's automatic exclusivity works across
        // siblings. It is turned off so that only the groups made in build() decide which buttons
        // exclude each other.
        radio->setAutoExclusive(false);
        return radio;
    }
    if (def.cls == QLatin1String("groupbox"))
        return new QGroupBox(def.text, this);
    if (def.cls == QLatin1String("combobox")) {
        auto* combo = new QComboBox(this);
        combo->setEditable(!def.style.contains(QLatin1String("dropdownlist")));
        if (def.style.contains(QLatin1String("sort")))
            combo->setInsertPolicy(QComboBox::InsertAlphabetically);
        return combo;
    }
    if (def.cls == QLatin1String("button") || def.cls == QLatin1String("defbutton")) {
        auto* button = new QPushButton(def.text, this);
        const bool isDefault = def.cls == QLatin1String("defbutton");
        button->setDefault(isDefault);
        // Push buttons in a QDialog are auto-default unless told otherwise, and would take over
        // the Enter key when focused. Only a "defbutton" may have it.
        button->setAutoDefault(isDefault);
        // Only push buttons with id 1 or 2 close the dialog. Id 1 asks onOk() first and stays open
        // on false; id 2 rejects without asking. onOk() runs at click time, so a derived override
        // is reached.
        if (def.id == 1)
            connect(button, &QPushButton::clicked, this, [this] {
                if (onOk())
                    accept();
            });
        else if (def.id == 2)
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        return button;
    }
    // Every class name not matched above ends up here, so an unknown one shows as a label with its
    // text.
    auto* label = new QLabel(def.text, this);
    if (def.cls == QLatin1String("icon")) {
        const QIcon icon = QApplication::windowIcon().isNull()
            ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
            : QApplication::windowIcon();
        // Icons are square, so the shorter side decides: a 40 x 32 pixel rectangle asks for a 32
        // pixel icon.
        const QRect px = toPixels(def.rect);
        label->setPixmap(icon.pixmap(qMin(px.width(), px.height())));
    }
    label->setWordWrap(def.style.contains(QLatin1String("wrap")));
    if (def.style.contains(QLatin1String("bold"))) {
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.25);
        label->setFont(f);
    }
    return label;
}

// The casts go by widget type, so QAbstractButton covers push buttons, check boxes and radio
// buttons alike. List boxes, group boxes and missing ids give an empty string, which a caller
// cannot tell from an empty edit box.
QString TemplateDialog::controlText(int id) const
{
    if (auto* edit = control<QLineEdit>(id))
        return edit->text();
    if (auto* label = control<QLabel>(id))
        return label->text();
    if (auto* button = control<QAbstractButton>(id))
        return button->text();
    if (auto* combo = control<QComboBox>(id))
        return combo->currentText();
    return {};
}

// Tries the same types as controlText() and does nothing for others. A combo box that is not
// editable only changes if one of its items has this text.
void TemplateDialog::setControlText(int id, const QString& text)
{
    if (auto* edit = control<QLineEdit>(id))
        edit->setText(text);
    else if (auto* label = control<QLabel>(id))
        label->setText(text);
    else if (auto* button = control<QAbstractButton>(id))
        button->setText(text);
    else if (auto* combo = control<QComboBox>(id))
        combo->setCurrentText(text);
}

bool TemplateDialog::isChecked(int id) const
{
    auto* box = control<QAbstractButton>(id);
    return box && box->isCheckable() && box->isChecked();
}

// Switching off the checked radio button of a group has no effect, since Qt keeps one checked in
// an exclusive group; check another one instead.
void TemplateDialog::setChecked(int id, bool on)
{
    if (auto* box = control<QAbstractButton>(id))
        box->setChecked(on);
}

bool TemplateDialog::exchangeText(int id, QString& value, int maxChars)
{
    // A missing control reads as empty text, which passes the check and clears value.
    const QString text = controlText(id);
    // The limit is inclusive and counts UTF-16 units: with maxChars 8, eight pass and nine are
    // refused. On refusal value keeps its old content, so onOk() can return false without undoing
    // this field.
    if (text.size() > maxChars) {
        showMessage(loadString(ids::TooManyCharacters).arg(maxChars));
        if (QWidget* w = control(id)) {
            w->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
        }
        return false;
    }
    value = text;
    return true;
}

void TemplateDialog::showMessage(const QString& text)
{
    tell(text, platform::Icon::Exclamation);
}

} // namespace tarvelo::gui
