#pragma once
// Carbon Copy (dialog 149): the names a reply is copied to, picked from
// address files or typed. Names are CP437 in the engine and Unicode here.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/template_dialog.h"

class QListWidget;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CCarbonCopyDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit CCarbonCopyDialog(const settings::Store& settings, QWidget* parent = nullptr);

    // The send list as OK left it, in list order.
    const std::vector<std::string>& sendList() const { return sendList_; }

    // The buttons, callable without the file dialogs.
    void add();
    void change();
    void deleteFromSendList();
    void deleteFromAddressList();
    void moveToSendList();    // "<"
    void moveToAddressList(); // ">"
    void moveAllToSendList();
    void moveAllToAddressList();
    // Adds the file's names to the address list; the path is kept for Save
    // even when the file does not exist yet.
    void openAddressFile(const std::filesystem::path& file);
    // False (and the user told) when the file could not be written.
    bool saveAddressFile(const std::filesystem::path& file);
    const std::filesystem::path& addressFile() const { return addressFile_; }

protected:
    bool onOk() override;

private:
    QListWidget* sendBox() const;
    QListWidget* addressBox() const;
    void chooseFileToOpen();
    void chooseFileToSave();
    QString fileDialogStart() const;

    const settings::Store& settings_;
    std::filesystem::path addressFile_;
    std::vector<std::string> sendList_;
};

// Runs the dialog: the send list on OK, nullopt on Cancel.
std::optional<std::vector<std::string>> askCarbonCopies(QWidget* parent,
                                                        const settings::Store& settings);

} // namespace tarvelo::gui
