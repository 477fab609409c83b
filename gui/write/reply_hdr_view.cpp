/*
 * Presents the header of the reply being written as a form over a CBWRepDoc. loadForm() copies the
 * document into the widgets, and edits go back through storeChange(), which checks the four text
 * fields and writes nothing if one is refused. Filling the form must not count as editing, so
 * loading_, signal blockers and signals sent only for user actions keep it away from
 * storeChange(). onUpdate() brings in privacy and font changes made elsewhere, and the command
 * handlers pass undo and clipboard commands to the focused field.
 */
#include "write/reply_hdr_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "bluewave/packet_files.h"
#include "framework/font_records.h"
#include "framework/resources.h"
#include "platform/cp437.h"
#include "read/display_text.h"
#include "replies/rep_doc.h"
#include "replies/taglines.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "write/reply_text_view.h"
#include "write/write_services.h"
#include "write/write_texts.h"

namespace tarvelo::gui {

namespace {

constexpr int kEditUndo = 57643;
constexpr int kEditCut = 57635;
constexpr int kEditCopy = 57634;
constexpr int kEditPaste = 57637;
constexpr int kEditDelete = 57632;
constexpr int kEditSelectAll = 57642;
// The form's height in lines of the reply font.
constexpr int kPaneLines = 7;

// Blue Wave keeps From and To in 36 bytes with their zero byte, which doors
// and peer readers expect; QWK headers take 25 of each field. A board with
// long headers takes a longer To and Subject in QWKE lines (up to what the
// packet's .INF announces); From is the user's own name in the header.
struct Limits {
    // Compared in acceptField() with the length of the Unicode text, before it is converted.
    int from, to, subject, tag;
};
// From and To: 36 bytes less the zero byte leave 35.
constexpr Limits kBlueWaveLimits{35, 35, 71, 70};
constexpr Limits kQwkLimits{25, 25, 25, 57};
// Only to and subject are read from this one, as the upper bounds in limitOf().
constexpr Limits kLongQwkLimits{25, 35, 71, 57};

QString qs(const std::string& cp437)
{
    return QString::fromStdString(platform::cp437ToUtf8(cp437));
}

bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folds a to z only ('b', 98, becomes 66, 'B'); other CP437 characters, accented letters
        // included, compare by their byte value.
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        return fold(x) < fold(y);
    });
}

void tag(QWidget* widget, int id)
{
    // The two marks serve different callers: acceptField() reads the property to find a field's
    // limit, and control() finds the widget by its object name, "c" plus the id.
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("c%1").arg(id));
}

QComboBox* makeCombo(QWidget* parent, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    // Without this, pressing Enter in an editable box would add the typed text to its list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(12);
    return combo;
}

} // namespace

CBWReplyHdrVw::CBWReplyHdrVw(replies::CBWRepDoc& doc, WriteServices& services, CBWReplyTextVw& editor,
                             QWidget* parent)
    : QWidget(parent), doc_(doc), services_(services), editor_(editor)
{
    setObjectName(QStringLiteral("ReplyHeader"));
    // The order matters: loadForm() needs the widgets that build() makes, and the view is
    // registered last so that updates reach a finished form.
    build();
    loadForm();
    doc_.addView(*this);
}

CBWReplyHdrVw::~CBWReplyHdrVw()
{
    // The document must outlive this view, and must stop notifying it before the widgets go.
    doc_.removeView(*this);
}

void CBWReplyHdrVw::build()
{
    from_ = new QLineEdit(this);
    alias_ = new QCheckBox(QStringLiteral("Use Alias"), this);
    private_ = new QCheckBox(QStringLiteral("Private"), this);
    to_ = makeCombo(this, true);
    area_ = makeCombo(this, false);
    subj_ = makeCombo(this, true);
    tag_ = makeCombo(this, true);
    toAdd_ = new QPushButton(QStringLiteral("<<"), this);
    subjAdd_ = new QPushButton(QStringLiteral("<<"), this);
    tagAdd_ = new QPushButton(QStringLiteral("<<"), this);
    tag(from_, FromEdit);
    tag(alias_, UseAlias);
    tag(private_, Private);
    tag(to_, ToCombo);
    tag(area_, AreaList);
    tag(subj_, SubjCombo);
    tag(tag_, TagCombo);
    tag(toAdd_, ToAdd);
    tag(subjAdd_, SubjAdd);
    tag(tagAdd_, TagAdd);
    for (QPushButton* button : {toAdd_, subjAdd_, tagAdd_}) {
        button->setAutoDefault(false);
        // Reached by Tab but not focused by a click, so clicking a button leaves the focus in the
        // field being edited.
        button->setFocusPolicy(Qt::TabFocus);
    }

    // Only Tag has a key letter: Alt+F and the others belong to the menus.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        // The buddy is what receives the focus when a label's key letter is pressed, as with Alt+T
        // for Tag.
        l->setBuddy(buddy);
        labels_.push_back(l);
        return l;
    };
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(label(QStringLiteral("From"), from_), 0, 0);
    grid->addWidget(from_, 0, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(alias_);
    checks->addWidget(private_);
    checks->addStretch();
    grid->addLayout(checks, 0, 3, 1, 2);
    grid->addWidget(label(QStringLiteral("To"), to_), 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(toAdd_, 1, 2);
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(label(QStringLiteral("Area"), area_));
    areaRow->addWidget(area_, 1);
    grid->addLayout(areaRow, 1, 3, 1, 2);
    grid->addWidget(label(QStringLiteral("Subj"), subj_), 2, 0);
    grid->addWidget(subj_, 2, 1, 1, 4);
    grid->addWidget(subjAdd_, 2, 5);
    grid->addWidget(label(QStringLiteral("&Tag"), tag_), 3, 0);
    grid->addWidget(tag_, 3, 1, 1, 4);
    grid->addWidget(tagAdd_, 3, 5);
    // Spare width is shared 2 to 3 between the From and To column and the area side; the button
    // columns keep their size.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(4, 3);

    // textEdited is sent for typing only, not for setText(), so this one needs no loading_ check.
    connect(from_, &QLineEdit::textEdited, this, [this] { storeChange(from_); });
    for (QComboBox* combo : {to_, subj_, tag_})
        connect(combo, &QComboBox::editTextChanged, this, [this, combo] {
            // editTextChanged is also sent when code fills the box, so without this check loading
            // would store half a form and mark the reply modified.
            if (!loading_)
                storeChange(combo);
        });
    // activated is sent only for a choice by the user, so filling the list stores no tagline. The
    // entry goes straight to the document without passing acceptField().
    connect(tag_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            doc_.setTagline(platform::typedTextToCp437(tag_->itemText(index).toStdString()).cp437);
    });
    connect(area_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index also changes while fillAreaList() adds rows and selects one; that is not a
        // choice by the user.
        if (!loading_)
            areaChosen(index);
    });
    // clicked, not toggled: setChecked() in forcePrivacy() and onUpdate() must not store the form.
    connect(private_, &QCheckBox::clicked, this, [this] { storeChange(private_); });
    connect(alias_, &QCheckBox::clicked, this, [this](bool on) { aliasToggled(on); });
    connect(toAdd_, &QPushButton::clicked, this, [this] { addToPickList(ToAdd); });
    connect(subjAdd_, &QPushButton::clicked, this, [this] { addToPickList(SubjAdd); });
    connect(tagAdd_, &QPushButton::clicked, this, [this] { addToPickList(TagAdd); });
}

QWidget* CBWReplyHdrVw::control(Control id) const
{
    // Null when no widget carries that id.
    return findChild<QWidget*>(QStringLiteral("c%1").arg(int(id)));
}

int CBWReplyHdrVw::limitOf(Control field) const
{
    Limits l = kBlueWaveLimits;
    if (doc_.packetKind() != bluewave::PacketKind::BlueWave) {
        const bluewave::InfHeader inf = doc_.packetHeader();
        l = kQwkLimits;
        // The length the packet announces is kept between the standard and the long limit: 10
        // gives 25, 30 gives 30 and 60 gives 35. From and Tag keep their fixed limits.
        l.to = std::clamp<int>(inf.nameLength(), kQwkLimits.to, kLongQwkLimits.to);
        l.subject = std::clamp<int>(inf.subjectLength(), kQwkLimits.subject, kLongQwkLimits.subject);
    }
    switch (field) {
    case FromEdit: return l.from;
    case ToCombo: return l.to;
    case SubjCombo: return l.subject;
    case TagCombo: return l.tag;
    default: return 0;
    }
}

// --- loading -----------------------------------------------------------------------

void CBWReplyHdrVw::showStored()
{
    // These values come from the document, so the signals are held back; otherwise they could be
    // stored again as if typed.
    const QSignalBlocker a(from_), b(to_), c(subj_), d(private_), e(alias_);
    const upload::UplRecord& record = doc_.record();
    from_->setText(qs(record.from()));
    to_->setEditText(qs(record.to()));
    subj_->setEditText(qs(record.subject()));
    private_->setChecked(record.msgAttr() & upload::msg_attr::kPrivate);
    // Use Alias starts from the area's flag, not from the record.
    alias_->setChecked(doc_.area().flags() & bluewave::area_flag::kAlias);
}

void CBWReplyHdrVw::fillPickList(QComboBox* combo, std::vector<std::string> entries)
{
    // The lists are sorted as the old combo boxes sorted them.
    std::stable_sort(entries.begin(), entries.end(), lessNoCase);
    // Adding the first entry to an empty box makes it current and overwrites the edit text, so the
    // text is saved here and put back after the fill.
    const QString shown = combo->currentText();
    for (const std::string& entry : entries)
        combo->addItem(qs(entry));
    combo->setEditText(shown);
}

void CBWReplyHdrVw::loadForm()
{
    // Stays set until the last list is filled, because most steps below send change signals.
    loading_ = true;
    applyFont();
    showStored();
    const auto& settings = services_.settings;

    const std::string to = doc_.record().to();
    replies::TagList tags = doc_.fillTagList(to);
    for (const std::string& entry : tags.entries)
        tag_->addItem(qs(entry));
    if (tags.selected)
        tag_->setCurrentIndex(int(*tags.selected));
    // Has to follow the fill: adding entries and setting the index both put a list entry into the
    // field, which should show the document's own tagline.
    tag_->setEditText(qs(doc_.tagline()));

    std::vector<std::string> toNames;
    // An empty or one-character name is not offered.
    if (doc_.answeredToName().size() > 1)
        toNames.push_back(doc_.answeredToName());
    auto pickList = [&settings](const settings::StringKey& key) {
        const auto bytes = replies::readUserFile(settings.get(key));
        // When the file yields nothing, the list is simply empty.
        return bytes ? replies::parsePickList(*bytes) : std::vector<std::string>{};
    };
    for (std::string& name : pickList(settings::key::MsgToPickList))
        toNames.push_back(std::move(name));
    fillPickList(to_, std::move(toNames));
    fillPickList(subj_, pickList(settings::key::SubjPickList));
    fillAreaList();
    // Comes after showStored(), because the area's rules override the Private state shown from the
    // record.
    forcePrivacy(doc_.area().flags());
    loading_ = false;
}

void CBWReplyHdrVw::fillAreaList()
{
    const auto inf = bluewave::readInf(bluewave::packetFile(doc_.packetDirectory(), doc_.packetId(), ".Inf"));
    // Without a readable .INF there are no areas to offer, and the box shows at most the
    // document's own area text.
    areas_ = inf ? inf->areas : std::vector<bluewave::InfArea>{};
    // The exact number text: areas named "A", "B" and "C" all read as 0.
    const std::string number = doc_.area().areaNumber();
    int selected = -1;
    for (const bluewave::InfArea& area : areas_) {
        area_->addItem(qs(replies::areaTextOf(area)));
        // The first area with the number wins, and an empty number matches none.
        if (selected < 0 && !number.empty() && area.areaNumber() == number)
            selected = area_->count() - 1;
    }
    if (selected >= 0) {
        area_->setCurrentIndex(selected);
        // Stores the text exactly as the list shows it, so areaChosen() can recognise a choice of
        // the same area as no change.
        doc_.setAreaText(replies::areaTextOf(areas_[std::size_t(selected)]));
    } else if (!doc_.areaText().empty()) {
        // A stored reply to an area the packet does not list keeps its own.
        area_->insertItem(0, qs(doc_.areaText()));
        // The inserted row shifts the others, so row 1 now holds areas_[0]. That is why
        // areaChosen() looks the area up by number instead of using the row as an index into
        // areas_.
        area_->setCurrentIndex(0);
    }
}

// --- storing ------------------------------------------------------------------------

QLineEdit* CBWReplyHdrVw::focusedEdit() const
{
    // This is the form's own last focused child, which it still reports when the focus has moved
    // to another part of the window.
    QWidget* focus = focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit;
    // An editable box holds the focus itself and gives its inner edit; the area list is not
    // editable and gives null.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->lineEdit();
    return nullptr;
}

void CBWReplyHdrVw::revert(QWidget* field)
{
    // Without the block, restoring the text would send editTextChanged and call storeChange()
    // again from inside the failed one.
    const QSignalBlocker block(field);
    const upload::UplRecord& record = doc_.record();
    if (field == from_)
        from_->setText(qs(record.from()));
    else if (field == to_)
        to_->setEditText(qs(record.to()));
    else if (field == subj_)
        subj_->setEditText(qs(record.subject()));
    else if (field == tag_)
        tag_->setEditText(qs(doc_.tagline()));
}

// Checks one field and converts it to CP437. On failure the user is told, the field goes back to
// the stored value and cp437 is left alone.
bool CBWReplyHdrVw::acceptField(QWidget* field, const QString& text, std::string& cp437)
{
    // The limit is found through the id that tag() put on the widget.
    const int limit = limitOf(Control(field->property("controlId").toInt()));
    if (text.size() > limit) {
        services_.prompter.tell(loadString(ids::TooManyCharacters).arg(limit).toStdString(),
                                platform::Icon::Exclamation);
        revert(field);
        return false;
    }
    const auto typed = platform::typedTextToCp437(text.toStdString());
    if (typed.unmappable) {
        services_.prompter.tell(
            write_text::notAllowedCharacter(QString::fromStdString(platform::describeChar(typed.unmappable->ch)))
                .toStdString(),
            platform::Icon::Exclamation);
        revert(field);
        return false;
    }
    cp437 = typed.cp437;
    return true;
}

void CBWReplyHdrVw::storeChange(QWidget* changed)
{
    std::string from, to, subject, tagline;
    // All four fields are checked before the record is touched, so a refused subject also keeps a
    // new To from being stored. The chain stops at the first failure, so one message is shown.
    if (!acceptField(from_, from_->text(), from) || !acceptField(to_, to_->currentText(), to) ||
        !acceptField(subj_, subj_->currentText(), subject) || !acceptField(tag_, tag_->currentText(), tagline))
        return;
    upload::UplRecord& record = doc_.record();
    record.setFrom(from);
    record.setTo(to);
    record.setSubject(subject);
    if (tagline != doc_.tagline())
        doc_.setTagline(tagline);
    std::uint16_t attributes = record.msgAttr();
    // Only the private bit is changed; the other attributes of the record are kept.
    if (private_->isChecked())
        attributes |= upload::msg_attr::kPrivate;
    else
        attributes &= static_cast<std::uint16_t>(~upload::msg_attr::kPrivate);
    record.setMsgAttr(attributes);
    doc_.setModified(true);
}

void CBWReplyHdrVw::forcePrivacy(std::uint16_t areaFlags)
{
    const bool noPrivate = areaFlags & bluewave::area_flag::kNoPrivate;
    const bool noPublic = areaFlags & bluewave::area_flag::kNoPublic;
    // A no-public area ticks Private and a no-private area clears it; with both flags set the box
    // ends up ticked. With neither, the user's choice stands and the box stays enabled.
    if (noPrivate || noPublic)
        private_->setChecked(noPublic);
    private_->setEnabled(!noPrivate && !noPublic);
}

void CBWReplyHdrVw::areaChosen(int index)
{
    if (index < 0)
        return;
    const std::string text = platform::typedTextToCp437(area_->itemText(index).toStdString()).cp437;
    // Choosing the area already in use must not mark the reply modified.
    if (text == doc_.areaText())
        return;
    doc_.setAreaText(text);
    // The area record itself is looked up again when the reply is saved.
    const std::string number = replies::areaNumberOf(text);
    for (const bluewave::InfArea& area : areas_)
        if (area.areaNumber() == number) {
            // Must run before storeChange(), which copies the state of the Private box into the
            // record.
            forcePrivacy(area.flags());
            break;
        }
    storeChange(area_);
}

void CBWReplyHdrVw::aliasToggled(bool on)
{
    const auto inf = bluewave::readInfHeader(bluewave::packetFile(doc_.packetDirectory(), doc_.packetId(), ".Inf"));
    // Without a readable .INF the name is empty; otherwise it is the alias when ticked and the
    // login name when not.
    const std::string name = !inf ? std::string() : on ? inf->aliasName() : inf->loginName();
    from_->setText(qs(name));
    // setText() does not send textEdited, so the new name has to be stored explicitly.
    storeChange(from_);
}

void CBWReplyHdrVw::addToPickList(Control button)
{
    const auto& settings = services_.settings;
    std::string file;
    QString text;
    switch (button) {
    case ToAdd:
        file = settings.get(settings::key::MsgToPickList);
        text = to_->currentText();
        break;
    case SubjAdd:
        file = settings.get(settings::key::SubjPickList);
        text = subj_->currentText();
        break;
    // Covers TagAdd, the remaining button connected to this function.
    default:
        file = settings.get(settings::key::TagLineFile);
        text = tag_->currentText();
        break;
    }
    // No file is set for this list, so there is nowhere to add the text.
    if (file.empty())
        return;
    const std::string line = platform::typedTextToCp437(text.toStdString()).cp437;
    // Only the file grows; the list in the open form keeps its entries.
    if (!replies::appendToUserFile(file, line))
        services_.prompter.tell(std::string(replies::text::CantWrite) + file, platform::Icon::Exclamation);
}

// --- font and layout ------------------------------------------------------------------

void CBWReplyHdrVw::applyFont()
{
    const QFont font = toQFont(doc_.replyFont());
    setFont(font);
    const QFontMetrics metrics(font);
    // The field widths below are counted in average characters, so they follow the reply font.
    const int cw = qRound(averageCharWidth(font));
    from_->setMinimumWidth(cw * 24);
    to_->setMinimumWidth(cw * 24);
    area_->setMinimumWidth(cw * 20);
    area_->setMinimumContentsLength(20);
    for (QPushButton* button : {toAdd_, subjAdd_, tagAdd_})
        button->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("<<")) + 2 * cw);
}

int CBWReplyHdrVw::paneHeight() const
{
    const QFontMetrics metrics(font());
    // The layout's own need wins when seven lines are too few: with 16-pixel lines that is 112, so
    // a size hint of 120 gives 120.
    return qMax(kPaneLines * (metrics.height() + metrics.leading()), sizeHint().height());
}

void CBWReplyHdrVw::onUpdate(platform::Document&, int hint)
{
    if (hint == replies::kHintReplyAttributes) {
        const QSignalBlocker block(private_);
        private_->setChecked(doc_.record().msgAttr() & upload::msg_attr::kPrivate);
    } else if (hint == replies::kHintReplyFontChanged) {
        // The font must be applied first, since paneHeight() measures with the widget's current
        // font.
        applyFont();
        emit heightChanged(paneHeight());
    }
}

// True means the command belongs to this form, even when it is shown disabled; false leaves it to
// the caller.
bool CBWReplyHdrVw::updateCommand(CmdUI& ui)
{
    QLineEdit* edit = focusedEdit();
    switch (ui.id()) {
    case kEditUndo:
        ui.enable(edit && edit->isUndoAvailable());
        return true;
    case kEditCut:
    case kEditCopy:
    case kEditDelete:
        ui.enable(edit && edit->hasSelectedText());
        return true;
    case kEditPaste:
        // Needs a focused field only; what the clipboard holds is not looked at.
        ui.enable(edit != nullptr);
        return true;
    default:
        return false;
    }
}

bool CBWReplyHdrVw::onCommand(int id)
{
    // Select All means the message text even while a header field has the focus, so it is handled
    // before the focused field is looked for.
    if (id == kEditSelectAll) {
        editor_.selectAll();
        editor_.setFocus();
        return true;
    }
    QLineEdit* edit = focusedEdit();
    if (!edit)
        return false;
    switch (id) {
    case kEditUndo: edit->undo(); return true;
    case kEditCut: edit->cut(); return true;
    case kEditCopy: edit->copy(); return true;
    case kEditPaste: edit->paste(); return true;
    // With nothing selected, del() removes the character to the right of the cursor.
    case kEditDelete: edit->del(); return true;
    default: return false;
    }
}

} // namespace tarvelo::gui
