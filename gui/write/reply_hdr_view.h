#pragma once
// CBWReplyHdrVw: the Write Window's upper pane, the form for From, To,
// Subject, area, tagline and Private. Every change goes into the reply
// document at once, so that saving needs nothing from the form.

#include <QWidget>

#include <vector>

#include "bluewave/records.h"
#include "framework/command_target.h"
#include "platform/document.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelo::replies {
class CBWRepDoc;
}

namespace tarvelo::gui {

struct WriteServices;
class CBWReplyTextVw;

class CBWReplyHdrVw : public QWidget, public platform::ViewSink, public CommandTarget {
    Q_OBJECT
public:
    // Control ids of the form.
    enum Control {
        FromEdit = 2424,
        UseAlias = 2483,
        Private = 2408,
        ToCombo = 2426,
        ToAdd = 2530,
        AreaList = 2422,
        SubjCombo = 2425,
        SubjAdd = 2534,
        TagCombo = 2477,
        TagAdd = 2538,
    };

    CBWReplyHdrVw(replies::CBWRepDoc& doc, WriteServices& services, CBWReplyTextVw& editor,
                  QWidget* parent = nullptr);
    ~CBWReplyHdrVw() override;

    // The field limits of the packet kind.
    int limitOf(Control field) const;
    QWidget* control(Control id) const;
    // The height the four rows need in the reply font.
    int paneHeight() const;

    void onUpdate(platform::Document& document, int hint) override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

signals:
    // The reply font changed the form's height.
    void heightChanged(int height);

private:
    void build();
    void loadForm();
    void fillAreaList();
    void fillPickList(QComboBox* combo, std::vector<std::string> entries);
    void storeChange(QWidget* changed);
    bool acceptField(QWidget* field, const QString& text, std::string& cp437);
    void revert(QWidget* field);
    void showStored();
    void areaChosen(int index);
    void forcePrivacy(std::uint16_t areaFlags);
    void aliasToggled(bool on);
    void addToPickList(Control button);
    void applyFont();
    QLineEdit* focusedEdit() const;

    replies::CBWRepDoc& doc_;
    WriteServices& services_;
    CBWReplyTextVw& editor_;
    std::vector<bluewave::InfArea> areas_;
    bool loading_ = false;

    QLineEdit* from_;
    QCheckBox* alias_;
    QCheckBox* private_;
    QComboBox* to_;
    QComboBox* area_;
    QComboBox* subj_;
    QComboBox* tag_;
    QPushButton* toAdd_;
    QPushButton* subjAdd_;
    QPushButton* tagAdd_;
    std::vector<QLabel*> labels_;
};

} // namespace tarvelo::gui
