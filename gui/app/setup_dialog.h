#pragma once
// Options / Setup: every setting on six pages. Read when made, written
// whole on Ok (every key, so that the first Ok leaves none absent); Cancel
// writes nothing.

#include <QString>

#include <vector>

#include "chrome/multi_dialog.h"
#include "settings/settings.h"

namespace tarvelo::gui {

class CSetupDialog final : public CMultiDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 158;
    static constexpr int kPageArea = 2595;
    static constexpr int kPacketType = 2511;
    static constexpr int kTempDir = 2461;

    explicit CSetupDialog(settings::Store& store, QWidget* parent = nullptr);

    // Ok with the controls as they stand: false when a box is refused.
    bool accepted() { return onOk(); }
    // An Edit button's work: the stored editor on the box's text.
    void editBox(int box);

protected:
    void onInitDialog() override;
    bool onOk() override;

private:
    void readSettings();
    bool exchangeFromControls();
    void readRadioGroups();
    void writeSettings();

    settings::Store& store_;
    // Values by setting, in the order of the field tables.
    std::vector<int> ints_;
    std::vector<QString> texts_;
    int packetType_ = 0;
    std::vector<int> radios_;
    bool editButtonsConnected_ = false;
};

} // namespace tarvelo::gui
