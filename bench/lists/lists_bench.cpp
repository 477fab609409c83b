// tarvelo_lists_bench: how long the Messages and Areas dialogs take to open,
// to take Page Down and to take End, each step measured up to the list's
// next paint. Own flags, taken before QtTest's:
//   --tarvelo_data=DIR       forged packets kept in DIR between runs (else
//                            $TARVELO_LISTS_DATA, else a folder removed at exit)
//   --tarvelo_messages=N     messages of the one-area packet (at most 65535,
//                            what a .MIX total holds)
//   --tarvelo_areas=N        areas of the many-areas packet
//   --tarvelo_area_messages=N  messages of the many-areas packet
//   --tarvelo_smoke          tiny sizes (ctest bench-smoke)
// Every key starts from the same place: the list is put back (without a
// paint) inside the measured part, which costs next to nothing beside the
// paint. bench/lists/README.md says what each figure is.

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "list_fixture.h"
#include "read/areas_dialog.h"
#include "read/messages_dialog.h"
#include "reading/area_list.h"
#include "reading/message_list.h"
#include "settings/keys.h"

using namespace tarvelo;
using namespace tarvelo::bench;
using gui::CAreasDialog;
using gui::CMessagesDialog;
using gui::VListMove;

namespace {

struct Sizes {
    std::uint64_t messages = 65535;
    unsigned areas = 2000;
    std::uint64_t areaMessages = 100000;
};

struct RunOptions {
    Sizes sizes;
    fs::path dataDir;
    fs::path workDir;
};

RunOptions& run()
{
    static RunOptions r;
    return r;
}

enum Packet { OneArea, ManyAreas };

std::unique_ptr<CMessagesDialog> messagesDialog(PacketWindow& w)
{
    return std::make_unique<CMessagesDialog>(w.document(), w.services(), &w.window());
}

// As runAreasDialog makes it.
std::unique_ptr<CAreasDialog> areasDialog(PacketWindow& w)
{
    bluewave::CTarveloDoc& doc = w.document();
    return std::make_unique<CAreasDialog>(reading::areaListSourceOf(doc),
                                          w.settings().get(settings::key::ShowAllAreas) != 0,
                                          doc.infHeader(), &w.window());
}

fs::path listFile(PacketWindow& w)
{
    return w.document().packetFile(".Al0");
}

} // namespace

class ListsBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void messagesOpen_data();
    void messagesOpen();
    void messagesLines_data();
    void messagesLines();
    void messagesRows_data();
    void messagesRows();
    void messagesKey_data();
    void messagesKey();

    void areasOpen_data();
    void areasOpen();
    void areasKey_data();
    void areasKey();

private:
    PacketWindow& window(int packet) { return packet == OneArea ? *oneArea_ : *manyAreas_; }
    QString oneAreaTag() const { return QStringLiteral("1 area, %1 messages").arg(run().sizes.messages); }
    QString manyAreasTag() const
    {
        return QStringLiteral("%1 areas, %2 messages").arg(run().sizes.areas).arg(run().sizes.areaMessages);
    }

    std::unique_ptr<PacketWindow> oneArea_;
    std::unique_ptr<PacketWindow> manyAreas_;
};

void ListsBench::initTestCase()
{
    const Sizes& s = run().sizes;
    oneArea_ = std::make_unique<PacketWindow>(randomBlueWavePacket(run().dataDir, s.messages, 1),
                                              run().workDir / "one-area");
    manyAreas_ = std::make_unique<PacketWindow>(
        randomBlueWavePacket(run().dataDir, s.areaMessages, s.areas), run().workDir / "many-areas");
    QCOMPARE(std::uint64_t(oneArea_->document().position().area.total()), s.messages);
}

void ListsBench::cleanupTestCase()
{
    manyAreas_.reset();
    oneArea_.reset();
}

void ListsBench::messagesOpen_data()
{
    QTest::addColumn<int>("packet");
    QTest::newRow(qPrintable(oneAreaTag())) << int(OneArea);
}

// From the dialog made to its list painted once.
void ListsBench::messagesOpen()
{
    QFETCH(int, packet);
    PacketWindow& w = window(packet);
    std::vector<std::unique_ptr<CMessagesDialog>> opened;
    QBENCHMARK {
        auto dialog = messagesDialog(w);
        const auto* seen = new PaintCounter(dialog->list()->viewport());
        dialog->show();
        QVERIFY(paintNow(*dialog, *seen, 0));
        opened.push_back(std::move(dialog));
    }
    QCOMPARE(std::uint64_t(opened.back()->list()->model()->rowCount()), run().sizes.messages);
}

void ListsBench::messagesLines_data()
{
    messagesOpen_data();
}

// Every line of the list at once, read from the packet: what opening made
// before the dialog asked for the rows it shows.
void ListsBench::messagesLines()
{
    QFETCH(int, packet);
    const bluewave::CTarveloDoc& doc = window(packet).document();
    std::size_t lines = 0;
    QBENCHMARK {
        lines = reading::messageListLines(doc).size();
    }
    QCOMPARE(std::uint64_t(lines), run().sizes.messages);
}

void ListsBench::messagesRows_data()
{
    messagesOpen_data();
}

// The engine's share of opening: the rows made, and the lines of a page of
// them (the dialog shows about 30).
void ListsBench::messagesRows()
{
    QFETCH(int, packet);
    const bluewave::CTarveloDoc& doc = window(packet).document();
    std::int32_t rows = 0;
    QBENCHMARK {
        const reading::MessageListRows made(doc);
        rows = made.size();
        const std::int32_t middle = rows / 2;
        for (std::int32_t i = middle; i < std::min(rows, middle + 30); ++i)
            QVERIFY(!made.line(i).empty());
    }
    QCOMPARE(std::uint64_t(rows), run().sizes.messages);
}

void ListsBench::messagesKey_data()
{
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("key");
    QTest::newRow(qPrintable(oneAreaTag() + QStringLiteral(", Page Down")))
        << int(OneArea) << int(Qt::Key_PageDown);
    QTest::newRow(qPrintable(oneAreaTag() + QStringLiteral(", End")))
        << int(OneArea) << int(Qt::Key_End);
}

// One key from the middle of the list, up to the list painted. The first
// Page Down only moves to the page's last line; the measured one starts
// there, so it scrolls a page as every later one does.
void ListsBench::messagesKey()
{
    QFETCH(int, packet);
    QFETCH(int, key);
    auto dialog = messagesDialog(window(packet));
    QListView* list = dialog->list();
    const QAbstractItemModel* rows = list->model();
    const auto* seen = new PaintCounter(list->viewport());
    dialog->show();
    QVERIFY(paintNow(*dialog, *seen, 0));
    const int middle = rows->rowCount() / 2;
    list->selectionModel()->setCurrentIndex(rows->index(middle, 0), QItemSelectionModel::ClearAndSelect);
    list->scrollTo(rows->index(middle, 0), QAbstractItemView::PositionAtTop);
    QTest::keyClick(list, Qt::Key_PageDown);
    QVERIFY(paintNow(*dialog, *seen, seen->count()));
    const int from = list->currentIndex().row();
    const int top = list->verticalScrollBar()->value();
    QVERIFY(from > middle);

    QBENCHMARK {
        list->selectionModel()->setCurrentIndex(rows->index(from, 0), QItemSelectionModel::ClearAndSelect);
        list->verticalScrollBar()->setValue(top);
        const int before = seen->count();
        QTest::keyClick(list, Qt::Key(key));
        QVERIFY(paintNow(*dialog, *seen, before));
    }
    if (key == Qt::Key_End)
        QCOMPARE(list->currentIndex().row(), rows->rowCount() - 1);
    else
        QVERIFY(list->currentIndex().row() > from);
    QVERIFY(list->verticalScrollBar()->value() > top);
}

void ListsBench::areasOpen_data()
{
    QTest::addColumn<int>("packet");
    // Made: the first opening on a packet writes the area list file.
    QTest::addColumn<bool>("made");
    for (const bool made : {false, true}) {
        const QString how = made ? QStringLiteral(", list file made") : QStringLiteral(", list file kept");
        QTest::newRow(qPrintable(oneAreaTag() + how)) << int(OneArea) << made;
        QTest::newRow(qPrintable(manyAreasTag() + how)) << int(ManyAreas) << made;
    }
}

// From the dialog made to its list painted once.
void ListsBench::areasOpen()
{
    QFETCH(int, packet);
    QFETCH(bool, made);
    PacketWindow& w = window(packet);
    // The kept file is there before the first measured opening.
    areasDialog(w);
    const fs::path file = listFile(w);
    QVERIFY(fs::exists(file));

    std::vector<std::unique_ptr<CAreasDialog>> opened;
    QBENCHMARK {
        if (made)
            fs::remove(file);
        auto dialog = areasDialog(w);
        const auto* seen = new PaintCounter(dialog->list()->listBox());
        dialog->show();
        QVERIFY(paintNow(*dialog, *seen, 0));
        opened.push_back(std::move(dialog));
    }
    QVERIFY(fs::exists(file));
    // Replies, and Personal when the reader has mail, on top.
    QVERIFY(opened.back()->list()->count() >= (packet == OneArea ? 2 : int(run().sizes.areas)));
}

void ListsBench::areasKey_data()
{
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("key");
    for (const auto& [name, key] : {std::pair{", Page Down", Qt::Key_PageDown}, std::pair{", End", Qt::Key_End}}) {
        QTest::newRow(qPrintable(oneAreaTag() + QLatin1String(name))) << int(OneArea) << int(key);
        QTest::newRow(qPrintable(manyAreasTag() + QLatin1String(name))) << int(ManyAreas) << int(key);
    }
}

// One key from the middle of the list, up to the list painted; as for the
// Messages list, after a first Page Down. A list that fits its box starts
// at the top.
void ListsBench::areasKey()
{
    QFETCH(int, packet);
    QFETCH(int, key);
    auto dialog = areasDialog(window(packet));
    gui::VList* list = dialog->list();
    const auto* seen = new PaintCounter(list->listBox());
    dialog->show();
    QVERIFY(paintNow(*dialog, *seen, 0));
    const bool scrolls = list->count() > list->pageSize();
    list->setTop(scrolls ? list->count() / 2 : 0);
    list->select(VListMove::Item, list->top());
    if (scrolls)
        QTest::keyClick(list->listBox(), Qt::Key_PageDown);
    const qint32 top = list->top();
    const qint32 from = list->selection();

    QBENCHMARK {
        list->setTop(top);
        list->select(VListMove::Item, from);
        const int before = seen->count();
        QTest::keyClick(list->listBox(), Qt::Key(key));
        QVERIFY(paintNow(*dialog, *seen, before));
    }
    if (key == Qt::Key_End)
        QCOMPARE(list->selection(), list->count() - 1);
    else
        QVERIFY(list->selection() > from);
    if (scrolls)
        QVERIFY(list->top() > top);
}

namespace {

bool takeFlag(std::string_view arg, std::string_view name, std::string& value)
{
    if (arg.substr(0, name.size()) != name)
        return false;
    if (arg.size() > name.size() && arg[name.size()] != '=')
        return false;
    value = arg.size() > name.size() ? std::string(arg.substr(name.size() + 1)) : "";
    return true;
}

fs::path freshWorkDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "tarvelo-lists-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a work folder");
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    RunOptions& r = run();
    if (const char* data = std::getenv("TARVELO_LISTS_DATA"); data && *data)
        r.dataDir = data;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string value;
        const std::string_view arg = argv[i];
        if (takeFlag(arg, "--tarvelo_data", value))
            r.dataDir = value;
        else if (takeFlag(arg, "--tarvelo_messages", value))
            r.sizes.messages = std::strtoull(value.c_str(), nullptr, 10);
        else if (takeFlag(arg, "--tarvelo_areas", value))
            r.sizes.areas = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (takeFlag(arg, "--tarvelo_area_messages", value))
            r.sizes.areaMessages = std::strtoull(value.c_str(), nullptr, 10);
        else if (takeFlag(arg, "--tarvelo_smoke", value))
            r.sizes = Sizes{2000, 100, 2000};
        else
            rest.push_back(argv[i]);
    }
    if (r.sizes.messages == 0 || r.sizes.messages > 65535 || r.sizes.areas == 0) {
        std::cerr << "tarvelo_lists_bench: an area holds 1 to 65535 messages (a .MIX total is 16 bits),"
                     " a packet at least one area\n";
        return 2;
    }

    int status = 1;
    try {
        r.workDir = freshWorkDir();
        const bool ownData = r.dataDir.empty();
        if (ownData)
            r.dataDir = r.workDir / "data";
        fs::create_directories(r.dataDir);

        // No display needed; another platform can still be asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        int restCount = int(rest.size());
        QApplication app(restCount, rest.data());
        app.setAttribute(Qt::AA_Use96Dpi, true);
        ListsBench bench;
        status = QTest::qExec(&bench, restCount, rest.data());
    } catch (const std::exception& e) {
        std::cerr << "tarvelo_lists_bench: " << e.what() << '\n';
    }
    std::error_code ec;
    if (!r.workDir.empty())
        fs::remove_all(r.workDir, ec);
    return status;
}

#include "lists_bench.moc"
