#pragma once
// Areas / List (Ctrl+A): the packet's areas with their counts in a virtual
// list box, the Personal and Replies entries on top; OK enters the one
// chosen. QWK packets also get Add and Drop, which write QMAIL requests.

#include <optional>

#include "chrome/vlist.h"
#include "framework/template_dialog.h"
#include "reading/area_list.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}
namespace tarvelo::reading {
class Navigator;
}
namespace tarvelo::settings {
class Store;
}

namespace tarvelo::gui {

class CAreasDialog final : public TemplateDialog, public VListOwner {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 105;
    static constexpr int kList = 2407;
    static constexpr int kShowAll = 2405;
    static constexpr int kAdd = 3;
    static constexpr int kDrop = 4;

    CAreasDialog(const reading::AreaListSource& source, bool showAll,
                 const bluewave::InfHeader& inf, QWidget* parent = nullptr);

    VList* list() const { return list_; }
    // Filled on OK.
    const std::optional<reading::AreaList::Choice>& choice() const { return choice_; }

    // VListOwner: the list is in index mode, an item's value is its index.
    std::optional<qint32> vlistCount(int) override;
    std::optional<VListItem> vlistFirst(int) override;
    std::optional<VListItem> vlistLast(int) override;
    std::optional<VListItem> vlistNext(int, const VListItem& item) override;
    std::optional<VListItem> vlistPrevious(int, const VListItem& item) override;
    std::optional<VListItem> vlistByKey(int, qint32 key) override;
    std::optional<VListItem> vlistByProportion(int, int percent) override;
    std::optional<VListItem> vlistFindText(int, const VListFind& find) override;
    std::optional<VListItem> vlistFindTextSecond(int, const VListFind& find) override;
    void vlistNotify(int, int code) override;

protected:
    bool onOk() override;

private:
    std::optional<VListItem> item(qint32 index) const;
    void fill();
    void requestQmail(bool add);

    reading::AreaList areas_;
    bluewave::InfHeader inf_;
    VList* list_ = nullptr;
    std::optional<reading::AreaList::Choice> choice_;
};

// Runs the dialog on doc's packet; OK makes the chosen area the window's.
void runAreasDialog(bluewave::CTarveloDoc& doc, reading::Navigator& navigator,
                    const settings::Store& settings, QWidget* parent);

} // namespace tarvelo::gui
