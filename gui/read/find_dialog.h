#pragma once
// Find (dialog 113, Edit / Find): a phrase, with the last ten in its list,
// and the fields to look in. OK searches the window's list, or every area
// of the packet, and opens the Search Results window.

#include <QString>

#include "framework/template_dialog.h"

namespace tarvelo::settings {
class Store;
}
namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

struct ReadServices;

class CFindDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 113;
    static constexpr int kPhrase = 2456;
    static constexpr int kMsgFrom = 2453;
    static constexpr int kMsgText = 2454;
    static constexpr int kSubject = 2455;
    static constexpr int kMsgTo = 2457;
    static constexpr int kAllAreas = 2600;
    static constexpr int kMaxPhrase = 40;

    explicit CFindDialog(const settings::Store& settings, QWidget* parent = nullptr);

    // After OK: the phrase as typed and the `Attributes` bits of the boxes.
    const QString& phrase() const { return phrase_; }
    int attributes() const;

protected:
    bool onOk() override;

private:
    QString phrase_;
};

// Edit / Find on the window's document.
void findMessages(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc);

} // namespace tarvelo::gui
