#pragma once
// Offline Configuration (dialog 112): the door password, keywords,
// filters, door flags and the areas to scan, sent to the board in the
// reply packet's .PDQ.

#include <filesystem>
#include <string>

#include "framework/template_dialog.h"
#include "upload/requests.h"

class QListWidget;
class QRadioButton;

namespace tarvelo::gui {

class COfflineConfigDialog : public TemplateDialog {
    Q_OBJECT
public:
    // Starts from replyDir's .PDQ, else the packet's .INF; OK writes the
    // .PDQ (and the .UPL header).
    COfflineConfigDialog(std::filesystem::path packetDir, std::filesystem::path replyDir,
                         std::string packetId, QWidget* parent = nullptr);

    // The entry field at the end of the shown list; refused (false) when
    // the field is empty or the list holds its ten entries.
    bool add();
    void remove();
    void showKeywords();
    void showFilters();
    bool areasChanged() const { return areaChanges_; }

    QRadioButton* radioButton(int id) const;

protected:
    bool onOk() override;

private:
    enum class Shown { Keywords, Filters };

    QListWidget* entries() const;
    QListWidget* areas() const;
    QRadioButton* makeRadioButton(int id);
    void fill(const upload::OfflineConfigStart& start);
    void storeShownList();
    void showList(Shown list);
    void listShownArray();
    std::array<std::string, 10>& shownArray();

    std::filesystem::path packetDir_;
    std::filesystem::path replyDir_;
    std::string packetId_;
    upload::OfflineConfig config_;
    Shown shown_ = Shown::Keywords;
    bool areaChanges_ = false;
    QRadioButton* keywords_ = nullptr;
    QRadioButton* filters_ = nullptr;
};

void offlineConfig(const std::filesystem::path& packetDir, const std::filesystem::path& replyDir,
                   const std::string& packetId, QWidget* parent);

} // namespace tarvelo::gui
