#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "glyphos/ansi_view.h"
#include "glyphos/glyphos_window.h"

using glyphos::gui::AnsiView;
using glyphos::gui::GlyphosWindow;

namespace {

std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return (std::filesystem::path(dir.path().toStdString()) / name).string();
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = pathIn(dir, name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// "&Packet[&Welcome+ &Files- &Bulletins>2 &News- &Session-]": each item
// enabled (+), grayed (-) or a submenu with its item count (>n).
QString describeMenuBar(QMenuBar* bar)
{
    QStringList menus;
    for (QAction* top : bar->actions()) {
        QString text = top->text();
        if (!top->isEnabled())
            text += QLatin1Char('-');
        if (QMenu* menu = top->menu()) {
            QStringList items;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                if (item->menu())
                    items << item->text() + QStringLiteral(">%1").arg(item->menu()->actions().size());
                else
                    items << item->text() + (item->isEnabled() ? QLatin1Char('+') : QLatin1Char('-'));
            }
            text += QLatin1Char('[') + items.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        menus << text;
    }
    return menus.join(QLatin1Char(' '));
}

QAction* findCommand(QWidget* menuOwner, int command)
{
    for (QAction* action : menuOwner->findChildren<QAction*>())
        if (action->data().toInt() == command && !action->menu())
            return action;
    return nullptr;
}

QImage grabView(GlyphosWindow& window)
{
    return window.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string infHeader(const std::vector<std::string>& names)
{
    std::string header(1230, '\0');
    for (std::size_t i = 0; i < names.size(); ++i)
        header.replace(1 + 13 * i, names[i].size(), names[i]);
    return header;
}

} // namespace

class GlyphosWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowShellAndCellColours();
    void blocksAndLinesJoinAcrossCells();
    void tallWindowShowsEveryRow();
    void missingFileGivesBlackWindow();
    void keysScrollAndClamp();
    void packetMenus_data();
    void packetMenus();
    void packetCommandOpensInSameWindow();
    void openDialogSetup();
};

void GlyphosWindowTest::windowShellAndCellColours()
{
    QTemporaryDir dir;
    const std::string file = writeFile(dir, "View.Ans", "AB\x1b[2;3H\x1b[1;31;44m\xdc\x1b[0mz");
    GlyphosWindow window(file);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Ansi File Viewer"));
    QCOMPARE(window.pos(), QPoint(0, 0));
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(window.currentFileName(), file);

    const QSize cell = window.view()->cellSize();
    const QImage image = grabView(window);
    const QPoint half(2 * cell.width(), 1 * cell.height()); // column 2, row 1: lower half block
    QCOMPARE(image.pixelColor(half + QPoint(1, 1)), QColor(0x00, 0x00, 0x80));
    QCOMPARE(image.pixelColor(half + QPoint(cell.width() - 2, cell.height() - 2)), QColor(0xFF, 0x00, 0x00));
    // Nothing was drawn at column 5 of row 0, and the background stays black.
    QCOMPARE(image.pixelColor(5 * cell.width() + 2, 2), QColor(Qt::black));
    // 'z' after ESC[0m: light grey ink on black somewhere in its cell.
    bool greyInk = false;
    for (int y = cell.height(); y < 2 * cell.height(); ++y)
        for (int x = 3 * cell.width(); x < 4 * cell.width(); ++x)
            greyInk = greyInk || image.pixelColor(x, y) == QColor(0xC0, 0xC0, 0xC0);
    QVERIFY(greyInk);
}

void GlyphosWindowTest::blocksAndLinesJoinAcrossCells()
{
    QTemporaryDir dir;
    const std::string art = "\x1b[0;36m\xdb\xdb\xdb\r\n"             // row 0: full blocks
                            "\x1b[33m\xc4\xc4\xc4\r\n"                // row 1: single line
                            "\xcd\xcd\xcd\r\n"                        // row 2: double line
                            "\xb3\r\n\xb3\r\n\xb3\r\n"                // rows 3-5: vertical
                            "\xdf\xdf\r\n\xdc\xdc\r\n";               // rows 6-7: half blocks
    GlyphosWindow window(writeFile(dir, "art.ans", art));
    const QSize cell = window.view()->cellSize();
    const QImage image = grabView(window);
    const QColor cyan(0x00, 0x80, 0x80), brown(0x80, 0x40, 0x00);

    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < 3 * cell.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), cyan);

    // Every row of a horizontal line that is inked in the first cell runs
    // unbroken through all three.
    for (int row : {1, 2}) {
        int inkedRows = 0;
        for (int y = row * cell.height(); y < (row + 1) * cell.height(); ++y) {
            if (image.pixelColor(0, y) != brown)
                continue;
            ++inkedRows;
            for (int x = 0; x < 3 * cell.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), brown);
        }
        QCOMPARE(inkedRows, row == 1 ? 1 : 2);
    }
    int inkedColumns = 0;
    for (int x = 0; x < cell.width(); ++x) {
        if (image.pixelColor(x, 3 * cell.height()) != brown)
            continue;
        ++inkedColumns;
        for (int y = 3 * cell.height(); y < 6 * cell.height(); ++y)
            QCOMPARE(image.pixelColor(x, y), brown);
    }
    QCOMPARE(inkedColumns, 1);

    // Upper half of row 6 and lower half of row 7 stand apart by exactly the
    // two unpainted halves; the halves themselves have no holes.
    const int top6 = 6 * cell.height();
    for (int y = top6; y < top6 + cell.height() / 2; ++y)
        QCOMPARE(image.pixelColor(2 * cell.width() - 1, y), brown);
    for (int y = top6 + cell.height() + cell.height() / 2; y < top6 + 2 * cell.height(); ++y)
        QCOMPARE(image.pixelColor(cell.width(), y), brown);
}

void GlyphosWindowTest::tallWindowShowsEveryRow()
{
    QTemporaryDir dir;
    std::string rows;
    for (int i = 0; i < 70; ++i)
        rows += "\x1b[44m \x1b[0m\n"; // lone LF line ends
    GlyphosWindow window(writeFile(dir, "tall.ans", rows));
    AnsiView* view = window.view();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(window.size() + QSize(0, view->sizeForCells(80, 64).height() - view->height()));
    QTRY_VERIFY(view->viewport()->height() >= 64 * view->cellSize().height());
    const QSize cell = view->cellSize();
    const QImage image = grabView(window);
    for (int row : {0, 41, 63})
        QCOMPARE(image.pixelColor(1, row * cell.height() + 1), QColor(0x00, 0x00, 0x80));
    QCOMPARE(view->verticalScrollBar()->maximum(), 80);
}

void GlyphosWindowTest::missingFileGivesBlackWindow()
{
    QTemporaryDir dir;
    const std::string missing = pathIn(dir, "gone/View.Ans");
    GlyphosWindow window(missing);
    QCOMPARE(window.currentFileName(), missing);
    QCOMPARE(window.view()->verticalScrollBar()->minimum(), 0);
    QCOMPARE(window.view()->verticalScrollBar()->maximum(), 10);
    const QImage image = grabView(window);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));
}

void GlyphosWindowTest::keysScrollAndClamp()
{
    QTemporaryDir dir;
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    GlyphosWindow window(writeFile(dir, "long.ans", lines));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AnsiView* view = window.view();
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    QCOMPARE(vertical->maximum(), 110);
    QCOMPARE(horizontal->maximum(), 30);
    const int page = view->viewport()->height() / view->cellSize().height();

    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->topRow(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->topRow(), page);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->topRow(), page + 1);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->topRow(), page + 1);
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(view->topRow(), 1);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->topRow(), 110);
    for (int i = 0; i < 35; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->leftColumn(), 30);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->leftColumn(), 29);

    // The rows shown follow the scroll position: row 110 is past the text.
    QImage image = grabView(window);
    QVERIFY(image.allGray() && image.pixelColor(0, 0) == QColor(Qt::black));

    // A new file starts at its top, and the column stays where it was.
    window.openFile(writeFile(dir, "short.ans", "\x1b[41m" + std::string(40, ' ')));
    QCOMPARE(view->topRow(), 0);
    QCOMPARE(view->leftColumn(), 29);
    QCOMPARE(vertical->maximum(), 11);
    image = grabView(window);
    QCOMPARE(image.pixelColor(view->cellSize().width() * 10 + 1, 1), QColor(0x80, 0x00, 0x00));
    QCOMPARE(image.pixelColor(view->cellSize().width() * 11 + 1, 1), QColor(Qt::black));
}

void GlyphosWindowTest::packetMenus_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("commandLineName");
    QTest::addColumn<QString>("menuBar");

    const QString file = QStringLiteral("&File[&Open+ E&xit+]");
    const QString help = QStringLiteral("&Help[&About+]");
    QTest::newRow("qwk_with_bulletins")
        << QStringList{"CONTROL.DAT", "welcome.ans", "NEWFILES.DAT", "BLT-1.ANS", "blt-2.ans", "View.Ans"}
        << "View.Ans"
        << file + " &Packet[&Welcome+ &Files+ &Bulletins>2 &News- &Session-] " + help;
    QTest::newRow("qwk_without_bulletins")
        << QStringList{"control.dat", "NEWS.TXT", "SESSION.ANS", "MYBBS.INF", "View.Ans"} << "View.Ans"
        << file + " &Packet[&Welcome- &Files- &Bulletins- &News+ &Session+] " + help;
    QTest::newRow("bluewave_six_items")
        << QStringList{"MYBBS.INF:five", "newfiles.bw", "View.Ans"} << "View.Ans"
        << file + " Blue&Wave[A.BW+ B.BW+ C&&D.BW+ D.BW+ E.BW+ Newfiles.bw+] " + help;
    QTest::newRow("bluewave_nothing_named")
        << QStringList{"mybbs.inf", "View.Ans"} << "View.Ans" << file + " Blue&Wave- " + help;
    QTest::newRow("no_packet") << QStringList{"View.Ans"} << "View.Ans" << file + " " + help;
    QTest::newRow("empty_command_line")
        << QStringList{"CONTROL.DAT"} << ""
        << file + " &Packet[&Welcome- &Files- &News- &Session-] " + help;
}

void GlyphosWindowTest::packetMenus()
{
    QFETCH(QStringList, files);
    QFETCH(QString, commandLineName);
    QFETCH(QString, menuBar);
    QTemporaryDir dir;
    for (const QString& entry : files) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        const std::string content =
            entry.endsWith(QStringLiteral(":five")) ? infHeader({"A.BW", "B.BW", "C&D.BW", "D.BW", "E.BW"})
            : name.endsWith(QStringLiteral(".inf"), Qt::CaseInsensitive) ? infHeader({})
                                                                          : std::string("x");
        writeFile(dir, name.toStdString().c_str(), content);
    }
    const std::string commandLine =
        commandLineName.isEmpty() ? std::string() : pathIn(dir, commandLineName.toStdString().c_str());
    GlyphosWindow window(commandLine);
    QCOMPARE(describeMenuBar(window.menuBar()), menuBar);
}

void GlyphosWindowTest::packetCommandOpensInSameWindow()
{
    QTemporaryDir dir;
    writeFile(dir, "MYBBS.INF", infHeader({"WELCOME.BW", "GONE.BW"}));
    const std::string welcome = writeFile(dir, "welcome.bw", "\x1b[42m  ");
    const std::string view = writeFile(dir, "View.Ans", "\x1b[44m  ");
    GlyphosWindow window(view);
    QCOMPARE(grabView(window).pixelColor(1, 1), QColor(0x00, 0x00, 0x80));

    QAction* first = findCommand(&window, 700);
    QVERIFY(first);
    first->trigger();
    QCOMPARE(window.currentFileName(), welcome);
    QCOMPARE(grabView(window).pixelColor(1, 1), QColor(0x00, 0x80, 0x00));

    // A named reader file that is not there shows an empty view.
    findCommand(&window, 701)->trigger();
    QCOMPARE(grabView(window).pixelColor(1, 1), QColor(Qt::black));
    QCOMPARE(window.view()->verticalScrollBar()->maximum(), 10);
}

void GlyphosWindowTest::openDialogSetup()
{
    QTemporaryDir dir;
    const std::string file = writeFile(dir, "View.Ans", "x");
    GlyphosWindow window(file);
    const auto dialog = window.makeOpenDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("ANSI File"));
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("ans"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    const QStringList filters = dialog->nameFilters();
    QCOMPARE(filters.size(), 5);
    QVERIFY(filters[0].startsWith(QStringLiteral("ANSI FILES (*.ANS) (")));
    QVERIFY(filters[0].contains(QStringLiteral("*.ice")));
    QVERIFY(filters[0].startsWith(dialog->selectedNameFilter()));
    QVERIFY(filters[4].startsWith(QStringLiteral("Text & ASCII files(*.asc, *.txt)")));
}

QTEST_MAIN(GlyphosWindowTest)
#include "glyphos_window_test.moc"
