#pragma once
// Dialog 114: the modeless window with two text lines that the QWK
// conversion and the index rebuild keep up to date.

#include <QPointer>

#include "framework/template_dialog.h"
#include "qwk/progress.h"

namespace tarvelo::gui {

class CProgressWindow final : public qwk::Progress {
public:
    explicit CProgressWindow(QWidget* owner = nullptr) : owner_(owner) {}
    ~CProgressWindow() override;
    void setOwner(QWidget* owner) { owner_ = owner; }

    void show() override;
    void hide() override;
    void setUpperText(std::string_view text) override;
    void setLowerText(std::string_view text) override;

private:
    TemplateDialog* window();

    QPointer<QWidget> owner_;
    QPointer<TemplateDialog> window_;
    bool waitCursor_ = false;
};

} // namespace tarvelo::gui
