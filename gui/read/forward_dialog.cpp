/*
 * Lets the user pick an area and forwards the shown message to it through a service callback. The
 * choice travels as an index into the list from forwardAreas, so the same vector must serve the
 * dialog and the lookup after it.
 */
#include "read/forward_dialog.h"

#include <QLabel>
#include <QListWidget>

#include "bluewave/tarvelo_doc.h"
#include "framework/resources.h"
#include "platform/cp437.h"
#include "read/display_text.h"
#include "read/read_services.h"
#include "reading/forward.h"

namespace tarvelo::gui {

namespace {

constexpr int kForwardedFromText = 212;

QString areaLine(const bluewave::InfArea& area)
{
    return fieldDisplayText(area.areaNumber() + "  " + area.title());
}

} // namespace

CForwardDialog::CForwardDialog(const std::vector<bluewave::InfArea>& areas,
                               const std::string& currentArea, QWidget* parent)
    : TemplateDialog(kTemplateId, parent)
{
    QListWidget* entries = list();
    // Row 0 is the fallback when the current area is not among those offered; an empty list
    // selects nothing.
    int selected = 0;
    for (const bluewave::InfArea& area : areas) {
        if (area.areaNumber() == currentArea)
            selected = entries->count();
        entries->addItem(areaLine(area));
    }
    entries->setCurrentRow(entries->count() > 0 ? selected : -1);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')))
            label->setBuddy(entries);
    entries->setFocus();
    // A double click takes the same path as OK, so chosen_ is set before the dialog closes.
    connect(entries, &QListWidget::itemDoubleClicked, this, [this] {
        if (onOk())
            accept();
    });
}

QListWidget* CForwardDialog::list() const
{
    return control<QListWidget>(kAreaList);
}

bool CForwardDialog::onOk()
{
    const int row = list()->currentRow();
    if (row < 0)
        return false;
    // Each area added one entry in order, so the row is the index into areas. Sorting the list
    // would break this.
    chosen_ = std::size_t(row);
    return true;
}

void forwardShownMessage(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc,
                         const std::vector<std::string>& shownLines)
{
    if (!services.forwardMessage)
        return;
    const std::vector<bluewave::InfArea> areas = reading::forwardAreas(doc);
    std::optional<std::size_t> chosen;
    if (services.chooseForwardArea) {
        chosen = services.chooseForwardArea(areas, owner);
    } else {
        CForwardDialog dialog(areas, doc.position().areaInfo.areaNumber(), owner);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.chosen();
    }
    // The callback may return any index, so it is checked here too.
    if (!chosen || *chosen >= areas.size())
        return;
    // The resource text is converted to CP437 before it is handed over as the format, to match the
    // packet's text.
    const std::string format =
        platform::userTextToCp437(loadString(kForwardedFromText).toStdString());
    services.forwardMessage(doc, reading::forwardMessage(doc, areas[*chosen], shownLines, format,
                                                         services.settings));
}

} // namespace tarvelo::gui
