#pragma once
// What the list benchmarks stand on: forge packets kept in a data folder,
// a scratch copy of one opened in a Read Window (the dialogs write their
// list files beside the packet, the kept packet stays as forged), and a
// paint counter that proves a measured step ended with a paint.

#include <QMdiArea>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bluewave/tarvelo_doc.h"
#include "platform/document.h"
#include "platform/prompter.h"
#include "qwk/qwk_converter.h"
#include "read/bwave_view.h"
#include "read/read_services.h"
#include "read/read_window_host.h"
#include "reading/navigator.h"
#include "settings/settings.h"

class QWidget;

namespace tarvelo::bench {

namespace fs = std::filesystem;

// Unpacked random Blue Wave packet of count messages over areas areas,
// forged into dataDir the first time and reused after. Same folder name
// and bytes as tarvelo_bench's, so the two can share a data folder.
fs::path randomBlueWavePacket(const fs::path& dataDir, std::uint64_t count, unsigned areas);

// Answers OK or Yes: no box may stop a measurement.
class AgreeingPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override;
};

// A copy of a packet opened in a Read Window, the window in area 1.
class PacketWindow {
public:
    PacketWindow(const fs::path& packet, const fs::path& workDir);
    ~PacketWindow();
    PacketWindow(const PacketWindow&) = delete;
    PacketWindow& operator=(const PacketWindow&) = delete;

    gui::CBWaveView& window() { return *window_; }
    bluewave::CTarveloDoc& document() { return window_->document(); }
    gui::ReadServices& services() { return services_; }
    reading::Navigator& navigator() { return navigator_; }
    settings::Store& settings() { return store_; }

private:
    std::unique_ptr<bluewave::CTarveloDoc> makeDocument();

    fs::path root_;
    AgreeingPrompter prompter_;
    settings::Store store_;
    platform::NoYield yield_;
    qwk::NoProgress progress_;
    qwk::QwkConverter converter_;
    platform::DocumentTemplate template_;
    gui::ReadWindowHost host_;
    reading::Navigator navigator_;
    gui::ReadServices services_;
    QMdiArea mdi_;
    gui::CBWaveView* window_ = nullptr;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* watched);
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_ = 0;
};

// Paints what is pending in top's window now, as the event loop's next
// turn would (the update request is sent rather than waited for), then
// runs the loop until seen has counted a paint past before. False when no
// paint came within seconds.
bool paintNow(QWidget& top, const PaintCounter& seen, int before);

} // namespace tarvelo::bench
