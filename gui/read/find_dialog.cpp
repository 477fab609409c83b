/*
 * Asks for a phrase and the fields to search, then hands both to the navigator. The boxes start
 * from the stored attributes and the phrase list from the stored history; nothing is written back
 * here.
 */
#include "read/find_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "bluewave/tarvelo_doc.h"
#include "read/read_services.h"
#include "reading/find.h"
#include "reading/navigator.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

struct Box {
    int id;
    int bit;
};
// The constructor reads this table to set the boxes and attributes() to collect them, so a new box
// needs a row here to work in both directions. To and Text ticked give kTo | kText.
constexpr Box kBoxes[] = {{CFindDialog::kMsgTo, reading::find_in::kTo},
                          {CFindDialog::kMsgFrom, reading::find_in::kFrom},
                          {CFindDialog::kSubject, reading::find_in::kSubject},
                          {CFindDialog::kMsgText, reading::find_in::kText},
                          {CFindDialog::kAllAreas, reading::find_in::kAllAreas}};

} // namespace

CFindDialog::CFindDialog(const settings::Store& settings, QWidget* parent)
    : TemplateDialog(kTemplateId, parent)
{
    auto* combo = control<QComboBox>(kPhrase);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kMaxPhrase);
    // In Qt the & shortcut of a label works only through a buddy, here the phrase box.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')))
            label->setBuddy(combo);
    for (const std::string& phrase : reading::findHistory(settings))
        combo->addItem(QString::fromStdString(phrase));
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    combo->lineEdit()->selectAll();
    combo->setFocus();

    const int attributes = reading::findAttributes(settings);
    for (const Box& box : kBoxes)
        setChecked(box.id, (attributes & box.bit) != 0);
}

int CFindDialog::attributes() const
{
    int bits = 0;
    for (const Box& box : kBoxes)
        if (isChecked(box.id))
            bits |= box.bit;
    return bits;
}

bool CFindDialog::onOk()
{
    // Fills phrase_ for findMessages; the returned bool says whether OK may go ahead.
    return exchangeText(kPhrase, phrase_, kMaxPhrase);
}

void findMessages(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc)
{
    CFindDialog dialog(services.settings, owner);
    if (dialog.exec() == QDialog::Accepted)
        services.navigator.find(doc, dialog.phrase().toStdString(), dialog.attributes());
}

} // namespace tarvelo::gui
