#pragma once
// Net Mail Info (dialog 110): a netmail reply's destination address and its
// attribute boxes.

#include <functional>
#include <optional>

#include "framework/template_dialog.h"
#include "replies/netmail.h"

namespace tarvelo::gui {

class CNetmailDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit CNetmailDialog(const replies::NetmailInfo& start, QWidget* parent = nullptr);

    // What OK accepted; the start value until then.
    const replies::NetmailInfo& answer() const { return answer_; }

protected:
    bool onOk() override;

private:
    bool readNumber(int id, std::uint16_t& value);

    replies::NetmailInfo answer_;
};

// The asker the Write Window hands to the engine.
class NetmailDialogAsker final : public replies::NetmailAsker {
public:
    // Shows the dialog and returns its QDialog::DialogCode; exec() unless a
    // test works the controls itself.
    using Runner = std::function<int(CNetmailDialog&)>;

    explicit NetmailDialogAsker(QWidget* parent = nullptr, Runner run = {});

    std::optional<replies::NetmailInfo> askNetmail(const replies::NetmailInfo& start) override;

private:
    QWidget* parent_;
    Runner run_;
};

} // namespace tarvelo::gui
