#include "read/messages_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>

#include "bluewave/doc_files.h"
#include "bluewave/doc_texts.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/cp437.h"
#include "platform/temp_names.h"
#include "read/export_file.h"
#include "read/read_services.h"
#include "read/read_texts.h"
#include "chrome/tab_stop_list.h"
#include "reading/list_index.h"
#include "reading/message_export.h"
#include "reading/message_list.h"
#include "reading/navigator.h"

namespace tarvelo::gui {

namespace docfile = bluewave::docfile;

namespace {

// Dialog units: mark, number, from, to, subject, and the offset far right.
// Five-digit numbers need more than 25 units in a proportional font.
const QList<int> kTabStops = {10, 41, 141, 241, 700};
// The column heads and the columns they stand over; the number's head
// takes the mark's room too, the number column alone is too narrow for it.
const QStringList kColumnHeads = {QStringLiteral("Msg #:"), QStringLiteral("From:"),
                                  QStringLiteral("To:"), QStringLiteral("Subject:")};
constexpr int kHeadColumns[] = {0, 2, 3, 4};

// A list line (CP437) on screen: every byte its DOS glyph, the tabs kept.
// By table, as a list of 65,535 lines is converted at every opening.
QString lineText(std::string_view cp437)
{
    static const std::array<char16_t, 256> glyphs = [] {
        std::array<char16_t, 256> table{};
        for (unsigned byte = 0; byte < table.size(); ++byte)
            table[byte] = byte == '\t' || (byte >= 0x20 && byte < 0x7F)
                              ? char16_t(byte)
                              : char16_t(platform::cp437Glyph(static_cast<unsigned char>(byte)));
        return table;
    }();
    QString out(qsizetype(cp437.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : cp437)
        *to++ = QChar(glyphs[static_cast<unsigned char>(c)]);
    return out;
}

QString captionOf(const bluewave::CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    if (pos.personalList)
        return read_text::MessagesIn + read_text::Personals;
    if (pos.repliesList)
        return read_text::MessagesIn + read_text::Replies;
    return read_text::MessagesIn + QString::fromStdString(platform::cp437ToUtf8(pos.areaInfo.title()));
}

} // namespace

CMessagesDialog::CMessagesDialog(const bluewave::CTarveloDoc& doc, ReadServices& services,
                                 QWidget* parent)
    : TemplateDialog(kTemplateId, parent), doc_(doc), services_(services)
{
    QListWidget* entries = list();
    entries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries->setUniformItemSizes(true);
    // The offset column lies beyond the right edge on purpose.
    entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entries->setTextElideMode(Qt::ElideNone);
    columns_ = setTabStops(*this, *entries, kTabStops);

    connect(entries, &QListWidget::itemDoubleClicked, this, [this] {
        if (onOk())
            accept();
    });
    connect(control<QPushButton>(kReadMarkedButton), &QPushButton::clicked, this,
            &CMessagesDialog::readMarked);
    connect(control<QPushButton>(kExportButton), &QPushButton::clicked, this,
            &CMessagesDialog::exportSelected);
    fill();
    setWindowTitle(captionOf(doc_));
}

QListWidget* CMessagesDialog::list() const
{
    return control<QListWidget>(kList);
}

void CMessagesDialog::fill()
{
    const std::vector<std::string> lines = reading::messageListLines(doc_);
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    for (const std::string& line : lines)
        texts.append(lineText(line));
    list()->addItems(texts);

    // The window's own entry is its current message.
    if (!lines.empty())
        current_ = std::clamp<std::int32_t>(doc_.position().currentIndex, 0,
                                            std::int32_t(lines.size()) - 1);
    if (current_ >= 0)
        list()->setCurrentRow(current_, QItemSelectionModel::ClearAndSelect);
}

void CMessagesDialog::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    placeColumnHeads();
    showCurrentEntry();
}

void CMessagesDialog::showCurrentEntry()
{
    if (current_ < 0)
        return;
    // The entry before the current one on top, so the user sees where it came from.
    // No layout of our own: the list laid out its items when it was shown,
    // and scrolling lays out any still pending; each is a pass over them all.
    list()->scrollToItem(list()->item(std::max(current_ - 1, 0)), QAbstractItemView::PositionAtTop);
}

void CMessagesDialog::placeColumnHeads()
{
    const QListWidget* entries = list();
    const int textLeft = entries->x() + entries->viewport()->x() + TabStopDelegate::textLeft(*entries);
    for (QLabel* label : findChildren<QLabel*>()) {
        const qsizetype column = kColumnHeads.indexOf(label->text());
        if (column >= 0) {
            label->move(textLeft + columns_->columnStart(kHeadColumns[column]), label->y());
            // Sized to its text, so a head never covers the one before it.
            label->resize(label->sizeHint().width(), label->height());
        }
    }
}

std::vector<std::uint32_t> CMessagesDialog::selectedOffsets() const
{
    QModelIndexList rows = list()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::uint32_t> offsets;
    offsets.reserve(std::size_t(rows.size()));
    for (const QModelIndex& row : rows) {
        if (const auto offset = reading::offsetOfListLine(row.data().toString().toStdString()))
            offsets.push_back(*offset);
    }
    return offsets;
}

bool CMessagesDialog::onOk()
{
    chosen_ = list()->currentRow();
    return true;
}

void CMessagesDialog::readMarked()
{
    const std::vector<std::uint32_t> offsets = selectedOffsets();
    if (offsets.empty())
        return;
    const std::filesystem::path dir = doc_.packetDirectory();
    const auto name = platform::uniqueTempName(dir, bluewave::kListIndexTemplate);
    bool written = false;
    if (name) {
        marked_ = dir / *name;
        docfile::Fd fd = docfile::createExclusive(marked_, 0600);
        written = fd.valid() && docfile::writeAll(fd, reading::encodeOffsets(offsets));
        written = fd.close() && written;
    }
    if (!written) {
        if (!marked_.empty()) {
            std::error_code ec;
            std::filesystem::remove(marked_, ec);
            marked_.clear();
        }
        services_.prompter.tell(std::string(bluewave::text::CannotCreateTempFile), platform::Icon::Stop);
        reject();
        return;
    }
    done(kReadMarkedButton);
}

void CMessagesDialog::exportSelected()
{
    const std::vector<std::uint32_t> offsets = selectedOffsets();
    if (offsets.empty())
        return;
    const QString file = chooseExportFile(this, services_, doc_);
    if (file.isEmpty())
        return;
    // A whole area takes seconds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string blocks = reading::messagesExportText(doc_, offsets);
    QApplication::restoreOverrideCursor();
    // A file that could not be written leaves the dialog open with its selection.
    if (appendExport(services_, file, blocks))
        reject();
}

void listMessages(QWidget* owner, ReadServices& services, bluewave::CTarveloDoc& doc)
{
    CMessagesDialog dialog(doc, services, owner);
    const int result = dialog.exec();
    if (result == CMessagesDialog::kReadMarkedButton)
        services.navigator.openMarkedWindow(doc, dialog.markedFile());
    else if (result == QDialog::Accepted && dialog.chosenIndex() >= 0)
        reading::showListEntry(doc, dialog.chosenIndex());
}

} // namespace tarvelo::gui
