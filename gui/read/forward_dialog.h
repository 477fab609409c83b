#pragma once
// Forward To Area (dialog 171, Messages / Forward): the areas a message
// can be forwarded to; OK takes the one selected.

#include <optional>
#include <string>
#include <vector>

#include "bluewave/records.h"
#include "framework/template_dialog.h"

class QListWidget;

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

struct ReadServices;

class CForwardDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 171;
    static constexpr int kAreaList = 2601;

    // currentArea (an area number) starts selected when listed.
    CForwardDialog(const std::vector<bluewave::InfArea>& areas, const std::string& currentArea,
                   QWidget* parent = nullptr);

    QListWidget* list() const;
    // Filled on OK: the index into the areas given.
    std::optional<std::size_t> chosen() const { return chosen_; }

protected:
    bool onOk() override;

private:
    std::optional<std::size_t> chosen_;
};

// Messages / Forward on the message shown in the window.
void forwardShownMessage(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc,
                         const std::vector<std::string>& shownLines);

} // namespace tarvelo::gui
