// The Replies dialog: listing, choosing, exporting and deleting stored
// replies, and its place in the Read Window's Messages / List.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "bluewave/records.h"
#include "forge.h"
#include "framework/message_box.h"
#include "gui/app/qt_scripted_prompter.h"
#include "gui/read/read_fixture.h"
#include "platform/profile.h"
#include "reading/commands.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "upload/replies_dialog.h"
#include "upload/upl_file.h"
#include "upload/upload_records.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;

namespace {

constexpr int kList = 2510;
constexpr int kChoose = 2497;
constexpr int kCancel = 2;
constexpr int kDelete = 2403;

struct StoredReply {
    std::string file;
    std::string to;
    std::string subject;
    std::string echoTag;
    bool isPrivate = false;
    std::string text;
};

// Row i of the dialog's list is entry i here, and several tests rely on that order. The tag and
// the number at the front of the file name match an area of packet(), and an export heads the
// reply with it: 12.001 goes under "Area # 12  Local".
const std::vector<StoredReply> kThreeReplies{
    {"12.001", "Bob Smith", "Re: Hello", "LOCAL", true, "Hello Bob\r\nSecond line\r\n"},
    {"2.001", "All", "Modems", "TECH", false, "Which modem?\r\n"},
    {"12.002", "Carol", "Lunch", "LOCAL", false, "Noon?\r\n"},
};

// 5 December 2026, 09:07 UTC; the tests run in UTC.
std::uint32_t replyDate()
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 126 is 2026 and 11 is December.
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    // timegm reads the fields as UTC whatever TZ says, so the stored value is the same on any
    // machine.
    return std::uint32_t(::timegm(&tm));
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // Replaces what the file held. The stream is a temporary, closed at the end of this statement,
    // so the dialog can read the bytes right after.
    std::ofstream(path, std::ios::binary) << bytes;
}

forge::Packet packet()
{
    forge::Packet p;
    p.id = "DEMO";
    p.login = "John Doe";
    p.areas = {{"12", "LOCAL", "Local"}, {"2", "TECH", "Technical Talk"}};
    forge::Message m;
    m.area = "12";
    m.from = "Alice";
    m.to = "John Doe";
    m.subject = "Hello";
    m.text = "Hi John\n";
    p.messages = {m};
    return p;
}

// Writes DEMO.Upl with a header and one record per reply in the order given, and puts the text of
// each reply in the file its record names. It returns void because QVERIFY leaves a failing
// function with a plain return.
void storeReplies(const fs::path& replyDir, const std::vector<StoredReply>& replies)
{
    fs::create_directories(replyDir);
    bluewave::InfHeader inf;
    inf.setLoginName("John Doe");
    QVERIFY(upload::ensureUplFile(replyDir, "DEMO", inf));
    for (const StoredReply& reply : replies) {
        upload::UplRecord r;
        r.setFrom("John Doe");
        r.setTo(reply.to);
        r.setSubject(reply.subject);
        r.setMsgAttr(reply.isPrivate ? upload::msg_attr::kPrivate : 0);
        r.setDate(replyDate());
        r.setFileName(reply.file);
        r.setEchoTag(reply.echoTag);
        QVERIFY(upload::appendReply(replyDir / "DEMO.Upl", r));
        writeFile(replyDir / reply.file, reply.text);
    }
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void selectRows(QListWidget* list, std::initializer_list<int> rows)
{
    // Dropping the old selection first leaves just the given rows selected. The current row stays
    // where it was.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Runs f on the next modal window once it is up.
void whenModal(std::function<void(QWidget*)> f)
{
    // Call this before the code that opens the window, since that blocks in the window's own event
    // loop. The timer fires inside that loop and looks again after 10 ms until a modal window is
    // active.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before f runs, so an event loop inside f cannot start f again. The timer is
            // still sending its signal here, hence deleteLater.
            timer->stop();
            timer->deleteLater();
            f(modal);
        }
    });
    timer->start();
}

} // namespace

// Runs the dialog on real files in a temporary folder. For each test init() lays out an unpacked
// packet, a reply folder with three replies and a settings file, and puts prompter_ in place of
// the message boxes. A test queues an answer if one is needed, drives the dialog through its
// controls or methods, then checks choice(), the prompts shown and the files left on disk.
class RepliesDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;

    fs::path path(std::string_view name) const { return fs::path(dir_->path().toStdString()) / name; }
    fs::path replyDir() const { return path("DEMO.rpy"); }

    replies::PacketContext context() const
    {
        replies::PacketContext c;
        c.packetDirectory = path("packet");
        c.replyDirectory = replyDir();
        c.packetId = "DEMO";
        return c;
    }

    // currentIndex counts from 0, like the list rows, while choice().selected counts from 1 and
    // uses 0 for none.
    std::unique_ptr<gui::CRepliesDialog> dialog(std::int32_t currentIndex = 0)
    {
        return std::make_unique<gui::CRepliesDialog>(*store_, context(), currentIndex);
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(path("TARVELO.INI")));
        fs::create_directories(path("replies"));
        // The folder of the reply packet DEMO.New, apart from replyDir(), which keeps the single
        // replies. Deleting the last reply has to clear up in both.
        store_->set(settings::key::ReplyPath, path("replies").string());
        forge::writeUnpacked(packet(), path("packet"));
        storeReplies(replyDir(), kThreeReplies);
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        gui::setPrompter(nullptr);
    }

    void listsEveryRecordWithTheCurrentOneSelected()
    {
        auto d = dialog(1);
        auto* list = d->control<QListWidget>(kList);
        QCOMPARE(texts(list), (QStringList{"1\tBob Smith\tRe: Hello", "2\tAll\tModems", "3\tCarol\tLunch"}));
        QCOMPARE(list->currentRow(), 1);

        fs::remove(replyDir() / "DEMO.Upl");
        QCOMPARE(dialog(0)->control<QListWidget>(kList)->count(), 0);
    }

    void choosingAnswersTheCurrentEntry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("selected");
        // The test picks row 2, which is answered as 3 because selected counts from 1.
        QTest::newRow("OK") << "ok" << true << 3;
        QTest::newRow("double click") << "double" << true << 3;
        QTest::newRow("Cancel") << "cancel" << false << 0;
    }
    void choosingAnswersTheCurrentEntry()
    {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        QFETCH(int, selected);
        auto d = dialog(0);
        auto* list = d->control<QListWidget>(kList);
        d->show();
        list->setCurrentRow(2);
        if (how == "ok") {
            d->control<QPushButton>(kChoose)->click();
        } else if (how == "cancel") {
            d->control<QPushButton>(kCancel)->click();
        } else {
            // A double click starts with a click on the same entry.
            const QPoint at = list->visualItemRect(list->item(2)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }
        QVERIFY(!d->isVisible());
        QCOMPARE(d->choice().ok, ok);
        QCOMPARE(int(d->choice().selected), selected);
    }

    void exportAppendsTheSelectedRepliesInListOrder()
    {
        const fs::path file = path("Replys.TXT");
        writeFile(file, "Earlier notes\r\n");
        auto d = dialog(0);
        d->show();
        // Given in reverse, but the export goes by row, so Bob's reply still comes before the one
        // to All.
        selectRows(d->control<QListWidget>(kList), {1, 0});
        QVERIFY(d->exportTo(QString::fromStdString(file.string())));
        QVERIFY(!d->isVisible());
        QVERIFY(!d->choice().ok); // the reading position stays

        const std::string rule = std::string(79, '-') + "\r\n";
        // The heading is padded to 36 columns before the 20 of the date field: "Area # 12  Local
        // (Reply)" is 25 long and gets 11 spaces, the TECH one is 33 and gets 3. The To line is
        // filled to the same 56 columns, 10 for the label and 46 for the name: Bob Smith takes 9 +
        // 37, All takes 3 + 43.
        const std::string expected =
            "Earlier notes\r\n"
            "Area # 12  Local  (Reply)           12-05-26  09:07     \r\n"
            "From    : John Doe\r\n"
            "To      : Bob Smith" + std::string(37, ' ') + "PVT\r\n"
            "Subj    : Re: Hello\r\n"
            "\r\n"
            "Hello Bob\r\nSecond line\r\n" + rule +
            "Area # 2  Technical Talk  (Reply)   12-05-26  09:07     \r\n"
            "From    : John Doe\r\n"
            "To      : All" + std::string(43, ' ') + "\r\n"
            "Subj    : Modems\r\n"
            "\r\n"
            "Which modem?\r\n" + rule;
        QCOMPARE(readAll(file), expected);
        QVERIFY(prompter_.shown().isEmpty());
    }

    void exportToAFileThatCannotBeWrittenNamesIt()
    {
        const QString file = QString::fromStdString((path("no such folder") / "Replys.TXT").string());
        auto d = dialog(0);
        d->show();
        selectRows(d->control<QListWidget>(kList), {0});
        QVERIFY(!d->exportTo(file));
        QCOMPARE(prompter_.shown(), QStringList{"Can't Write " + file});
        QVERIFY(d->isVisible()); // the user may choose another file

        // Cleared so that the last check sees the second export alone, which has nothing selected
        // and is refused without a message.
        prompter_.clear();
        d->control<QListWidget>(kList)->clearSelection();
        QVERIFY(!d->exportTo(QString::fromStdString(path("x.txt").string())));
        QVERIFY(!fs::exists(path("x.txt")));
        QVERIFY(prompter_.shown().isEmpty());
    }

    void deletingTheOnlyReplyRemovesItsFilesAndTheReplyPacket()
    {
        fs::remove_all(replyDir());
        // A single stored reply, so deleting it empties the .Upl, which then goes together with
        // the .Upi and the .New.
        storeReplies(replyDir(), {kThreeReplies[0]});
        writeFile(replyDir() / "DEMO.Upi", "old");
        writeFile(path("replies") / "DEMO.New", "old packet");

        auto d = dialog(0);
        d->show();
        selectRows(d->control<QListWidget>(kList), {0});
        // Queued before the call, since the question comes up inside deleteSelected(). No leaves
        // the selection as it was, so the button below deletes the same row.
        prompter_.answerNext(platform::Answer::No);
        QVERIFY(!d->deleteSelected());
        QVERIFY(fs::exists(replyDir() / "DEMO.Upl"));

        prompter_.answerNext(platform::Answer::Yes);
        d->control<QPushButton>(kDelete)->click();
        QCOMPARE(prompter_.shown(), (QStringList{"Delete Selected Messages ?", "Delete Selected Messages ?"}));
        QVERIFY(!fs::exists(replyDir() / "DEMO.Upl"));
        QVERIFY(!fs::exists(replyDir() / "DEMO.Upi"));
        QVERIFY(!fs::exists(replyDir() / "12.001"));
        QVERIFY(!fs::exists(path("replies") / "DEMO.New"));
        QVERIFY(!d->isVisible());
        QVERIFY(d->choice().ok);
        QCOMPARE(int(d->choice().selected), 0); // nothing left to show
    }

    void deletingSomeRepliesCompactsTheUplAndShowsTheNextOne()
    {
        writeFile(path("replies") / "DEMO.New", "packet");
        auto d = dialog(1);
        selectRows(d->control<QListWidget>(kList), {0, 1});
        prompter_.answerNext(platform::Answer::Yes);
        QVERIFY(d->deleteSelected());

        const auto left = upload::readReplies(replyDir() / "DEMO.Upl");
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left[0].to(), std::string("Carol"));
        QVERIFY(!fs::exists(replyDir() / "12.001"));
        QVERIFY(!fs::exists(replyDir() / "2.001"));
        QVERIFY(fs::exists(replyDir() / "12.002"));
        QVERIFY(fs::exists(path("replies") / "DEMO.New")); // replies are left to save
        // The current reply went; the one that took its place is shown.
        QVERIFY(d->choice().ok);
        // Rows 0 and 1 are gone, so Carol moves from row 2 to row 0, which is 1 when counted from
        // 1.
        QCOMPARE(int(d->choice().selected), 1);
    }

    void nothingSelectedDeletesNothing()
    {
        auto d = dialog(0);
        d->control<QListWidget>(kList)->clearSelection();
        QVERIFY(!d->deleteSelected());
        QVERIFY(prompter_.shown().isEmpty());
        QCOMPARE(upload::storedReplyCount(replyDir() / "DEMO.Upl"), 3u);
    }

    // Messages / List in a Replies list goes to the reply chosen.
    void messagesListInARepliesListShowsTheChosenReply()
    {
        // The fixture brings its own window, settings and documents, so the replies are stored
        // again in its document's reply folder.
        gui::test::ReadFixture fixture;
        gui::CBWaveView* window = fixture.open(packet());
        QVERIFY(window);
        bluewave::CTarveloDoc& first = window->document();
        storeReplies(first.replyDirectory(), kThreeReplies);
        fixture.host().setRepliesDialog(
            [&](bluewave::CTarveloDoc& doc, std::uint32_t, std::int32_t current) {
                return gui::runRepliesDialog(fixture.settings(), doc, current, &fixture.mdi);
            });
        bluewave::CTarveloDoc* replies = fixture.navigator.moveToReplies(first);
        QVERIFY(replies);
        QVERIFY(replies->position().repliesList);

        QStringList listed;
        // Has to be set up before execute(), which does not return until the dialog is closed.
        // That is also why listed is filled by the time it is checked.
        whenModal([&](QWidget* modal) {
            auto* d = qobject_cast<gui::CRepliesDialog*>(modal);
            QVERIFY(d);
            listed = texts(d->control<QListWidget>(kList));
            d->control<QListWidget>(kList)->setCurrentRow(2);
            d->control<QPushButton>(kChoose)->click();
        });
        QVERIFY(fixture.navigator.execute(*replies, reading::command::kMessagesList));
        QCOMPARE(listed.size(), 3);
        // Row 2 was chosen, answered as 3 counted from 1, and is index 2 again in the document.
        QCOMPARE(replies->position().currentIndex, 2);
        QCOMPARE(replies->position().header.to(), std::string("Carol"));
        QVERIFY(replies->messageText().find("Noon?") != std::string::npos);
    }
};

QTEST_MAIN(RepliesDialogTest)
#include "replies_dialog_test.moc"
