#pragma once
// Messages (dialog 106, Messages / List): the window's list, one line per
// message with its read mark, number, from, to and subject. OK shows the
// chosen message, Read Marked opens the selected ones in a Marked window,
// Export adds them to a text file.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "framework/template_dialog.h"

class QListView;
class QShowEvent;

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

class MessageListModel;
struct ReadServices;
class TabStopDelegate;

class CMessagesDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 106;
    static constexpr int kList = 2510;
    static constexpr int kExportButton = 2401;
    static constexpr int kReadMarkedButton = 2446;

    CMessagesDialog(const bluewave::CTarveloDoc& doc, ReadServices& services, QWidget* parent = nullptr);

    // A view over the list's rows, each line made as the view asks for it.
    QListView* list() const;

    // The list position OK chose; -1 when none was.
    std::int32_t chosenIndex() const { return chosen_; }
    // The list file Read Marked wrote (the dialog ended with kReadMarkedButton).
    const std::filesystem::path& markedFile() const { return marked_; }

    void readMarked();
    void exportSelected();

protected:
    bool onOk() override;
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void placeColumnHeads();
    void showCurrentEntry();
    // .FTI offsets of the selected entries, in list order.
    std::vector<std::uint32_t> selectedOffsets() const;

    const bluewave::CTarveloDoc& doc_;
    ReadServices& services_;
    MessageListModel* model_ = nullptr;
    TabStopDelegate* columns_ = nullptr;
    int current_ = -1;
    bool shown_ = false;
    std::int32_t chosen_ = -1;
    std::filesystem::path marked_;
};

// Messages / List outside a Replies list: the dialog, then its choice shown
// or the Marked window opened.
void listMessages(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc);

} // namespace tarvelo::gui
