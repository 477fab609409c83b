#pragma once
// Tag Line (dialog 138): picks a tagline out of the message being read and
// adds it to the user's tagline file.

#include <string>
#include <string_view>

#include "framework/template_dialog.h"

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CTagLineDialog : public TemplateDialog {
    Q_OBJECT
public:
    // messageText is the message's CP437 text; the first Search runs here.
    CTagLineDialog(const settings::Store& settings, std::string_view messageText,
                   QWidget* parent = nullptr);

    // The next tagline after the last one found, into the edit field.
    void search();
    void paste();

protected:
    bool onOk() override;

private:
    const settings::Store& settings_;
    std::string searchText_;
};

// Read Window command Get Tagline.
void getTagline(QWidget* parent, const settings::Store& settings, std::string_view messageText);

} // namespace tarvelo::gui
