#pragma once
// File Requests (dialog 111): the files to be sent with the next mail
// packet, kept in the reply directory's .REQ.

#include <filesystem>
#include <string>

#include "framework/template_dialog.h"

class QListWidget;

namespace tarvelo::gui {

class CFileRequestsDialog : public TemplateDialog {
    Q_OBJECT
public:
    // Lists the .REQ of replyDir; OK writes it (and the .UPL header).
    CFileRequestsDialog(std::filesystem::path packetDir, std::filesystem::path replyDir,
                        std::string packetId, QWidget* parent = nullptr);

    void paste();
    // The name field into the list; false when it held nothing to add.
    bool add();
    void remove();

protected:
    bool onOk() override;

private:
    QListWidget* list() const;
    void fitColumns();

    std::filesystem::path packetDir_;
    std::filesystem::path replyDir_;
    std::string packetId_;
};

void requestFiles(const std::filesystem::path& packetDir, const std::filesystem::path& replyDir,
                  const std::string& packetId, QWidget* parent);

} // namespace tarvelo::gui
