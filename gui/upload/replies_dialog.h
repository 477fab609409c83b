#pragma once
// Replies (dialog 109): the stored replies of a packet, one entry per .UPL
// record. OK goes to the chosen reply; Export appends the selected ones to
// a text file; Delete removes them and compacts the .UPL.

#include <cstdint>
#include <vector>

#include "framework/template_dialog.h"
#include "reading/window_host.h"
#include "replies/rep_doc.h"

class QListWidget;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CRepliesDialog : public TemplateDialog {
    Q_OBJECT
public:
    // packet names the directories, the packet id and kind and the current
    // area; currentIndex (0-based) is the entry shown selected.
    CRepliesDialog(settings::Store& settings, replies::PacketContext packet,
                   std::int32_t currentIndex, QWidget* parent = nullptr);

    // After exec(): OK (or a delete) with the reply to show, else not ok.
    reading::RepliesDialogResult choice() const { return result_; }

    // Appends the selected replies to path and closes; false (and open)
    // when nothing is selected or the file cannot be written (told).
    bool exportTo(const QString& path);
    // Asks, deletes the selected replies and closes; false (and open) when
    // nothing is selected, the user says No or the .UPL cannot be rewritten.
    bool deleteSelected();

private:
    QListWidget* list() const;
    void fill(std::int32_t currentIndex);
    std::vector<std::uint32_t> selectedNumbers() const;
    void choose();
    void chooseExportFile();

    settings::Store& settings_;
    replies::PacketContext packet_;
    reading::RepliesDialogResult result_;
};

// Messages / List in a Replies list: the dialog over doc's stored replies.
reading::RepliesDialogResult runRepliesDialog(settings::Store& settings, bluewave::CTarveloDoc& doc,
                                              std::int32_t currentIndex, QWidget* parent);

} // namespace tarvelo::gui
