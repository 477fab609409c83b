#pragma once
// CTarveloView: the Read Window's upper pane, the four header lines of the
// message the document shows.

#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/document.h"
#include "read/header_lines.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

class CTarveloView : public QWidget, public platform::ViewSink {
    Q_OBJECT
public:
    CTarveloView(bluewave::CTarveloDoc& doc, QWidget* parent = nullptr);
    ~CTarveloView() override;

    // The pane that takes the focus when this one gets it.
    void setFocusTarget(QWidget* target) { focusTarget_ = target; }

    // Line height of the reading font: height + leading.
    int lineHeight() const;
    // 4.5 line heights, truncated.
    int paneHeight() const;
    // Sets the splitter row to the pane height (minimum one line).
    void fitPane();

    const std::vector<reading::HeaderItem>& items() const { return items_; }

    void onUpdate(platform::Document& document, int hint) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void refresh();

    bluewave::CTarveloDoc& doc_;
    QPointer<QWidget> focusTarget_;
    std::vector<reading::HeaderItem> items_;
};

} // namespace tarvelo::gui
