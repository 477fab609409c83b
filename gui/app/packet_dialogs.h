#pragma once
// The packet file dialogs: Open (with Delete and Rename), Rename File,
// Delete Packets and New Packet.

#include <QFileDialog>
#include <QStringList>

#include <optional>
#include <string>

#include "framework/template_dialog.h"

class QLineEdit;
class QPushButton;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

// "Blue Wave (*.su? ...)", "Qwk (*.qw?)", ... from string 50041.
QStringList packetFilters();

// Dialog 152: an open-file dialog on the mail folder with the packet
// filters and two more buttons that delete or rename the file named in the
// File Name box, leaving the dialog open.
class COpenPacketDialog : public QFileDialog {
    Q_OBJECT
public:
    COpenPacketDialog(const settings::Store& settings, QWidget* parent = nullptr);

    QLineEdit* fileNameBox() const;
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* renameButton() const { return rename_; }
    // The folder the dialog shows.
    QString currentFolder() const;

    void deleteFile();
    void renameFile();

private:
    QPushButton* delete_ = nullptr;
    QPushButton* rename_ = nullptr;
};

// Dialog 153: old and new name; OK only when the old file exists and the
// new name is free.
class CRenameDialog : public TemplateDialog {
    Q_OBJECT
public:
    CRenameDialog(const QString& path, QWidget* parent = nullptr);
    QString oldName() const { return oldName_; }
    QString newName() const { return newName_; }

protected:
    bool onOk() override;

private:
    QString oldName_;
    QString newName_;
};

// Delete Packets: the files chosen, or none when cancelled.
QStringList chooseFilesToDelete(const settings::Store& settings, QWidget* parent);

// Dialog 115: the boards of the mail folder by system name.
class CNewPacketDialog : public TemplateDialog {
    Q_OBJECT
public:
    CNewPacketDialog(const settings::Store& settings, QWidget* parent = nullptr);
    // The chosen entry's list text (system name, tab, file name).
    std::optional<std::string> chosen() const { return chosen_; }

protected:
    bool onOk() override;

private:
    std::optional<std::string> chosen_;
};

} // namespace tarvelo::gui
