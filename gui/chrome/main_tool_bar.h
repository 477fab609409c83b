#pragma once
// The docked tool bar (control bar 59392): buttons from the `ToolBar` list.

#include <QToolBar>

#include <vector>

namespace tarvelo::gui {

class CommandRouter;

class CMainToolBar : public QToolBar {
    Q_OBJECT
public:
    CMainToolBar(CommandRouter& router, QWidget* parent);

    void setButtons(const std::vector<int>& ids, int sizeId, bool atStart);
    // Enabled and checked states from the router (idle).
    void updateButtons();
    const std::vector<int>& buttons() const { return ids_; }

signals:
    void commandHovered(int id);

protected:
    bool event(QEvent* event) override;

private:
    CommandRouter& router_;
    std::vector<int> ids_;
};

} // namespace tarvelo::gui
