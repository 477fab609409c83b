#include "read/messages_dialog.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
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
// By table, as every row painted is converted again.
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

// The template's list box becomes a list view over a model: a list widget
// makes an item for each of up to 65,535 lines before it shows one.
const QString kListViewClass = QStringLiteral("MessagesListView");

QWidget* makeListView(const ControlDef&, TemplateDialog& dialog)
{
    return new QListView(&dialog);
}

} // namespace

// The rows of the list for its view. With uniform item sizes the view asks
// only for the rows it paints, so a line is read and made when it shows.
class MessageListModel final : public QAbstractListModel {
public:
    MessageListModel(const bluewave::CTarveloDoc& doc, QObject* parent)
        : QAbstractListModel(parent), rows_(doc)
    {
    }

    const reading::MessageListRows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_.size();
    }

    // The view's layout, a pass over every row, asks for each index twice:
    // the base's checks make two virtual calls each time.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override
    {
        if (row < 0 || row >= rows_.size() || column != 0 || parent.isValid())
            return {};
        return createIndex(row, column);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !isRow(index))
            return {};
        return lineText(rows_.line(index.row()));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!isRow(index))
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

    // Type-to-find asks for the line that starts with what was typed. Every
    // line starts with its mark, which most rows fail on without their
    // record being read: a key with no match would otherwise read the whole
    // area. Finds what the base finds, in the same order.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        const QString text = value.toString();
        if (role != Qt::DisplayRole || (flags & Qt::MatchTypeMask).toInt() != Qt::MatchStartsWith
            || text.isEmpty() || !isRow(start))
            return QAbstractListModel::match(start, role, value, hits, flags);
        const Qt::CaseSensitivity cs =
            flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const QStringView first = QStringView(text).left(1);
        QModelIndexList found;
        int from = start.row();
        int to = rowCount();
        for (int pass = 0; pass < (flags.testFlag(Qt::MatchWrap) ? 2 : 1); ++pass) {
            for (int row = from; row < to && (hits == -1 || found.size() < hits); ++row) {
                const QChar mark = QLatin1Char(rows_.mark(row));
                if (QStringView(&mark, 1).compare(first, cs) != 0)
                    continue;
                if (text.size() == 1 || lineText(rows_.line(row)).startsWith(text, cs))
                    found.append(index(row));
            }
            from = 0;
            to = start.row();
        }
        return found;
    }

private:
    bool isRow(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == this && index.column() == 0 && index.row() >= 0
            && index.row() < rows_.size();
    }

    reading::MessageListRows rows_;
};

CMessagesDialog::CMessagesDialog(const bluewave::CTarveloDoc& doc, ReadServices& services,
                                 QWidget* parent)
    : TemplateDialog(parent), doc_(doc), services_(services)
{
    if (const DialogTemplate* t = Resources::instance().dialog(kTemplateId)) {
        static const bool registered = registerControlClass(kListViewClass, &makeListView);
        Q_UNUSED(registered);
        DialogTemplate own = *t;
        for (ControlDef& def : own.controls) {
            if (def.id == kList)
                def.cls = kListViewClass;
        }
        build(own);
    }

    QListView* entries = list();
    entries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries->setUniformItemSizes(true);
    // The offset column lies beyond the right edge on purpose.
    entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entries->setTextElideMode(Qt::ElideNone);
    columns_ = setTabStops(*this, *entries, kTabStops);

    connect(entries, &QAbstractItemView::doubleClicked, this, [this] {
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

QListView* CMessagesDialog::list() const
{
    return control<QListView>(kList);
}

void CMessagesDialog::fill()
{
    model_ = new MessageListModel(doc_, this);
    list()->setModel(model_);

    // The window's own entry is its current message.
    const std::int32_t count = model_->rows().size();
    if (count > 0)
        current_ = std::clamp<std::int32_t>(doc_.position().currentIndex, 0, count - 1);
    if (current_ >= 0)
        list()->selectionModel()->setCurrentIndex(model_->index(current_),
                                                  QItemSelectionModel::ClearAndSelect);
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
    list()->scrollTo(model_->index(std::max(current_ - 1, 0)), QAbstractItemView::PositionAtTop);
}

void CMessagesDialog::placeColumnHeads()
{
    const QListView* entries = list();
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
    for (const QModelIndex& row : rows)
        offsets.push_back(model_->rows().offset(row.row()));
    return offsets;
}

bool CMessagesDialog::onOk()
{
    chosen_ = list()->currentIndex().row();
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
