/*
 * Runs GlyphosWindow and its AnsiView against small files written to a temporary directory, then
 * checks what a user would see: pixels, scroll ranges, menus, dialogs and saved pictures. The
 * helpers at the top build the input bytes (escape sequences, a SAUCE trailer, a packet header)
 * and turn menus and pixels into values that can be compared. A typical test writes a file, builds
 * a window on it, grabs the viewport as an image and samples one pixel per cell. Tests that resize
 * or move a window first wait for it to be exposed, while others grab it without ever showing it.
 * Settings go to a fresh directory for each test, so a choice made in one test cannot colour the
 * next.
 */
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QProcess>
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
namespace commands = glyphos::gui;

namespace {

// Only joins the names and creates nothing, so it also serves for paths that must not exist, such
// as "gone/View.Ans".
std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return (std::filesystem::path(dir.path().toStdString()) / name).string();
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = pathIn(dir, name);
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // a window opens the path. Binary mode keeps CR LF, the 0x1A mark and bytes above 0x7F exactly
    // as the test wrote them.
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
        // The mark for a grayed menu goes before any bracket, so a grayed menu without items reads
        // "Blue&Wave-".
        if (!top->isEnabled())
            text += QLatin1Char('-');
        if (QMenu* menu = top->menu()) {
            QStringList items;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                // A submenu is described by its item count alone; whether it is enabled does not
                // show in the text.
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

// Finds an action at any depth below the owner by the number in its data, and returns null when
// there is none. An action without data reads as 0, so 0 is no use as a command to look for.
// Actions that open a submenu are skipped even if they carry the number.
QAction* findCommand(QWidget* menuOwner, int command)
{
    for (QAction* action : menuOwner->findChildren<QAction*>())
        if (action->data().toInt() == command && !action->menu())
            return action;
    return nullptr;
}

// Grabs the viewport alone, so pixel (0, 0) is the corner of the first visible cell, with no menu
// bar or scroll bar in the way. Each call paints anew; an image taken before a scroll or a command
// does not follow it. RGB32 gives every image the same format for comparing pixels.
QImage grabView(GlyphosWindow& window)
{
    return window.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A SAUCE record for ANSi character art, with its COMNT block, after the EOF mark.
std::string sauce(int width, int lines, std::uint8_t flags, const std::string& title = {},
                  const std::vector<std::string>& comments = {})
{
    // Starting from 128 spaces pads the text fields. Each replace puts in as many bytes as it
    // takes out, which keeps the later offsets valid; a title must therefore fit its 35-byte
    // field.
    std::string record(128, ' ');
    record.replace(0, 7, "SAUCE00");
    record.replace(7, title.size(), title);
    record.replace(82, 8, "20240101");
    for (int i = 0; i < 4; ++i)
        record[90 + i] = '\0';
    record[94] = 1;
    record[95] = 1;
    // Low byte first: a width of 132 is stored as 0x84, 0x00.
    record[96] = static_cast<char>(width & 0xFF);
    record[97] = static_cast<char>(width >> 8);
    record[98] = static_cast<char>(lines & 0xFF);
    record[99] = static_cast<char>(lines >> 8);
    record.replace(100, 4, std::string(4, '\0'));
    // The comment count is one byte, and it must match the number of 64-byte lines in the block,
    // because a reader uses it to step back from the record to the block.
    record[104] = static_cast<char>(comments.size());
    record[105] = static_cast<char>(flags);
    // Seven letters and fifteen NULs fill the last 22 bytes, so the record stays 128 bytes long.
    record.replace(106, 22, std::string("IBM VGA") + std::string(15, '\0'));
    std::string block;
    if (!comments.empty()) {
        block = "COMNT";
        // Each comment is padded or cut to exactly 64 bytes: "two" gets 61 spaces.
        for (const std::string& line : comments)
            block += (line + std::string(64, ' ')).substr(0, 64);
    }
    return "\x1a" + block + record;
}

// Fifty rows of blue shade, then the cursor goes home and a menu is written
// over the first row on red, and a status line over row 24.
std::string pictureWithMenuOverIt()
{
    // The rows have no line ends: 4000 spaces become 50 rows only because the text wraps at column
    // 80. Escape positions count from 1, so ESC[24;1H is row 23 in the zero-based rows the tests
    // use.
    std::string art = "\x1b[0;37;44m";
    for (int row = 0; row < 50; ++row)
        art += std::string(80, ' ');
    return art + "\x1b[1;1H\x1b[41m" + std::string(20, ' ') + "\x1b[24;1H\x1b[42m" + std::string(80, ' ');
}

// Samples one pixel in from the cell's top left corner, which is the background colour for a
// space. Column and row count from the image's own corner, not from the start of the file: with 8
// by 16 cells, column 20 of row 0 is pixel (161, 1).
QColor cellColour(const QImage& image, QSize cell, int column, int row)
{
    return image.pixelColor(column * cell.width() + 1, row * cell.height() + 1);
}

// Names sit in 13-byte slots from offset 1, so the second starts at offset 14. A name of up to 12
// characters keeps a NUL behind it, and an unused slot stays all zero, which the menu tests expect
// to add no item.
std::string infHeader(const std::vector<std::string>& names)
{
    std::string header(1230, '\0');
    for (std::size_t i = 0; i < names.size(); ++i)
        header.replace(1 + 13 * i, names[i].size(), names[i]);
    return header;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table
// first, and the test of the same name then runs once per row, with init and cleanup around each
// row.
class GlyphosWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts with no remembered settings, and none reach the user's.
    void init();
    void cleanup();
    void menuDrawnOverPictureShowsWhole_data();
    void menuDrawnOverPictureShowsWhole();
    void paintsReuseTheInterpretedScreen();
    void paletteChoiceIsRemembered();
    void iceColours_data();
    void iceColours();
    void opensAt80By25AndKeepsThePlace();
    void wideFileScrollsToItsLastColumn();
    void propertiesShowSauce();
    void pictureCellByCell_data();
    void pictureCellByCell();
    void pictureOfWindowIsTheWholeScreen();
    void commandLinePicture();
    void windowShellAndCellColours();
    void blocksAndLinesJoinAcrossCells();
    void tallWindowShowsEveryRow();
    void missingFileGivesBlackWindow();
    void keysScrollAndClamp();
    void packetMenus_data();
    void packetMenus();
    void packetCommandOpensInSameWindow();
    void openDialogSetup();

private:
    // Owned for the length of one test; destroying it deletes the directory and the settings in
    // it.
    std::unique_ptr<QTemporaryDir> settingsDir_;
};

void GlyphosWindowTest::init()
{
    settingsDir_ = std::make_unique<QTemporaryDir>();
    // Has to be in place before the test body builds a window, since a new window already shows
    // the remembered palette.
    qputenv("XDG_CONFIG_HOME", settingsDir_->path().toLocal8Bit());
}

void GlyphosWindowTest::cleanup()
{
    // Runs after the test body has returned, so its local windows are destroyed while the
    // directory still exists.
    settingsDir_.reset();
}

void GlyphosWindowTest::menuDrawnOverPictureShowsWhole_data()
{
    // The heights lie below, at and above 25 rows, the last one also above the picture's 50. The
    // expected cells are the same for all three, so cursor positions must not depend on the
    // window's height.
    QTest::addColumn<int>("windowRows");
    QTest::newRow("short_window") << 6;
    QTest::newRow("default_window") << 25;
    QTest::newRow("taller_than_the_picture") << 60;
}

void GlyphosWindowTest::menuDrawnOverPictureShowsWhole()
{
    QFETCH(int, windowRows);
    QTemporaryDir dir;
    GlyphosWindow window(writeFile(dir, "menu.ans", pictureWithMenuOverIt()));
    AnsiView* view = window.view();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Adding the difference between the wanted and the present view size leaves the space taken by
    // the menu bar and frame as it is.
    window.resize(window.size() + view->sizeForCells(80, windowRows) - view->size());
    // The window system may apply a resize later, so this polls instead of checking once.
    QTRY_VERIFY(view->viewport()->height() >= windowRows * view->cellSize().height());

    const QSize cell = view->cellSize();
    const QColor blue(0x00, 0x00, 0xAA), red(0xAA, 0x00, 0x00), green(0x00, 0xAA, 0x00);
    QImage image = grabView(window);
    // The menu is 20 spaces wide: column 19 is its last red cell and column 20 already shows the
    // blue picture under it.
    QCOMPARE(cellColour(image, cell, 0, 0), red);
    QCOMPARE(cellColour(image, cell, 19, 0), red);
    QCOMPARE(cellColour(image, cell, 20, 0), blue);
    QCOMPARE(cellColour(image, cell, 0, 1), blue);
    // The range is the row count plus the extra rows, with no page height taken off, so it is the
    // same at every window height.
    QCOMPARE(view->verticalScrollBar()->maximum(), 50 + AnsiView::kExtraRows);

    // Scrolled so that row 23 is at the top: the status line, then the picture.
    view->verticalScrollBar()->setValue(23);
    image = grabView(window);
    QCOMPARE(cellColour(image, cell, 79, 0), green);
    QCOMPARE(cellColour(image, cell, 0, 1), blue);
}

// ESC[u before any ESC[s goes to the position saved by the text before; a
// paint that ran the text again would put the red cell at row 9, column 9.
void GlyphosWindowTest::paintsReuseTheInterpretedScreen()
{
    QTemporaryDir dir;
    GlyphosWindow window(writeFile(dir, "saved.ans", "\x1b[u\x1b[41m \x1b[10;10H\x1b[s\x1b[44m \r\n"));
    AnsiView* view = window.view();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize cell = view->cellSize();
    // Down and then Up forces repaints but ends at row 0 again, so the same cell coordinates hold
    // on each pass.
    for (int paint = 0; paint < 3; ++paint) {
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Up);
        const QImage image = grabView(window);
        QCOMPARE(cellColour(image, cell, 0, 0), QColor(0xAA, 0x00, 0x00));
        QCOMPARE(cellColour(image, cell, 9, 9), QColor(0x00, 0x00, 0xAA));
    }
}

void GlyphosWindowTest::paletteChoiceIsRemembered()
{
    QTemporaryDir dir;
    // Column 0 shows a dark blue background and column 1 a full block in bright blue ink, so one
    // grab samples both halves of the palette.
    const std::string file = writeFile(dir, "blue.ans", "\x1b[44m \x1b[1;34m\xdb");
    const auto colours = [](GlyphosWindow& window) {
        const QImage image = grabView(window);
        const QSize cell = window.view()->cellSize();
        return QStringList{cellColour(image, cell, 0, 0).name(), cellColour(image, cell, 1, 0).name()};
    };
    {
        GlyphosWindow window(file);
        QCOMPARE(colours(window), (QStringList{"#0000aa", "#5555ff"}));
        QVERIFY(findCommand(&window, commands::kCommandVgaColours)->isChecked());
        // The file already on show must change colour at once, without being opened again.
        findCommand(&window, commands::kCommandSystemColours)->trigger();
        QCOMPARE(colours(window), (QStringList{"#000080", "#0000ff"}));
    }
    // The first window is destroyed by now, so the choice has to come from what was stored.
    GlyphosWindow next(file);
    QCOMPARE(colours(next), (QStringList{"#000080", "#0000ff"}));
    QVERIFY(findCommand(&next, commands::kCommandSystemColours)->isChecked());
    QVERIFY(!findCommand(&next, commands::kCommandVgaColours)->isChecked());
    findCommand(&next, commands::kCommandVgaColours)->trigger();
    // The window named next is still open here, so the choice must be stored when the command runs
    // and not only when a window closes.
    GlyphosWindow third(file);
    QCOMPARE(colours(third), (QStringList{"#0000aa", "#5555ff"}));
    // Before any file is shown, the menu already tells the remembered choice.
    findCommand(&third, commands::kCommandSystemColours)->trigger();
    // Braces are needed: with parentheses this line would declare a function. The empty name means
    // that no file is opened.
    GlyphosWindow empty{std::string()};
    QVERIFY(findCommand(&empty, commands::kCommandSystemColours)->isChecked());
}

void GlyphosWindowTest::iceColours_data()
{
    QTest::addColumn<QByteArray>("art");
    QTest::addColumn<bool>("fileAsks");
    // A blinking space on dark blue. With iCE colours off it keeps the dark background; with them
    // on, the blink attribute selects bright blue instead.
    const QByteArray blinking = "\x1b[5;44m \x1b[0m";
    QTest::newRow("plain_blink") << blinking << false;
    QTest::newRow("escape_asks") << "\x1b[?33h" + blinking << true;
    // Bit 0 of the flags asks for iCE colours. The next row sets only a letter spacing bit, so a
    // record by itself must not turn them on.
    QTest::newRow("sauce_flag_asks") << blinking + QByteArray::fromStdString(sauce(80, 1, 0x01)) << true;
    QTest::newRow("sauce_without_flag") << blinking + QByteArray::fromStdString(sauce(80, 1, 0x04)) << false;
}

void GlyphosWindowTest::iceColours()
{
    QFETCH(QByteArray, art);
    QFETCH(bool, fileAsks);
    QTemporaryDir dir;
    GlyphosWindow window(writeFile(dir, "ice.ans", art.toStdString()));
    QAction* ice = findCommand(&window, commands::kCommandIceColours);
    // Grabs again on every call, so each check sees the state after the latest command.
    const auto paper = [&] { return cellColour(grabView(window), window.view()->cellSize(), 0, 0); };
    const QColor dark(0x00, 0x00, 0xAA), bright(0x55, 0x55, 0xFF);
    QCOMPARE(ice->isChecked(), fileAsks);
    QCOMPARE(paper(), fileAsks ? bright : dark);

    // Flips whatever the file asked for, so the rows cover overriding in both directions: off to
    // on for plain_blink, on to off for escape_asks.
    ice->trigger();
    QCOMPARE(ice->isChecked(), !fileAsks);
    QCOMPARE(paper(), fileAsks ? dark : bright);

    // The switch is for this file: the next one is shown as it asks.
    window.openFile(writeFile(dir, "next.ans", art.toStdString()));
    // The second file has the same bytes as the first, so only a switch carried over from it could
    // make the result differ.
    QCOMPARE(ice->isChecked(), fileAsks);
    QCOMPARE(paper(), fileAsks ? bright : dark);
}

void GlyphosWindowTest::opensAt80By25AndKeepsThePlace()
{
    QPoint placedAt;
    QSize placedSize;
    {
        GlyphosWindow window{std::string()};
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AnsiView* view = window.view();
        QCOMPARE(window.pos(), QPoint(0, 0));
        QVERIFY(view->viewport()->width() >= 80 * view->cellSize().width());
        QVERIFY(view->viewport()->height() >= 25 * view->cellSize().height());
        // The view has room for 80 whole columns and less than one column to spare.
        QVERIFY(view->viewport()->width() < 81 * view->cellSize().width());
        QCOMPARE(view->cellSize(), QSize(8, 16));

        window.move(40, 30);
        window.resize(500, 300);
        QTRY_COMPARE(window.size(), QSize(500, 300));
        // Reads the place back instead of assuming (40, 30), because the window system decides
        // where the window really ends up.
        placedAt = window.pos();
        placedSize = window.size();
        // Closes the window before the next one is built, so its size and position must be stored
        // by then.
        window.close();
    }
    GlyphosWindow next{std::string()};
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.size(), placedSize);
    QCOMPARE(next.pos(), placedAt);
}

void GlyphosWindowTest::wideFileScrollsToItsLastColumn()
{
    QTemporaryDir dir;
    // One red cell, 130 dots and one blue cell make 132 columns. The two rows are joined without a
    // line end, so they split correctly only if the width in the SAUCE record sets the wrap.
    // Wrapped at 80, the first blue cell would land in column 51 of the second row.
    const std::string row = "\x1b[41m \x1b[0m" + std::string(130, '.') + "\x1b[44m \x1b[0m";
    GlyphosWindow window(writeFile(dir, "wide.ans", row + row + sauce(132, 2, 0)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AnsiView* view = window.view();
    const int pageColumns = view->viewport()->width() / view->cellSize().width();
    // An 80-column page leaves 132 - 80 = 52 columns to scroll. The range never drops below 30,
    // even when the page is wide enough to show everything.
    QCOMPARE(view->horizontalScrollBar()->maximum(), std::max(30, 132 - pageColumns));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    const QImage image = grabView(window);
    // Column 131 is the last one in view, on both rows and nothing below:
    // no wrap at 80.
    const int last = 131 - view->leftColumn();
    QCOMPARE(cellColour(image, view->cellSize(), last, 0), QColor(0x00, 0x00, 0xAA));
    QCOMPARE(cellColour(image, view->cellSize(), last, 1), QColor(0x00, 0x00, 0xAA));
    QCOMPARE(cellColour(image, view->cellSize(), last, 2), QColor(Qt::black));
}

void GlyphosWindowTest::propertiesShowSauce()
{
    QTemporaryDir dir;
    // Byte 0x9A is a capital U with umlaut in code page 437, so the title also checks that the
    // record's text is converted. Flags 0x05 set iCE colours and 9-pixel letter spacing.
    GlyphosWindow window(writeFile(dir, "sauce.ans",
                                   "art" + sauce(80, 25, 0x05, "Night Sk\x9a", {"comment one", "two"})));
    auto dialog = window.makePropertiesDialog();
    // Looks a value up by its label's object name. It holds dialog by reference, so it reads the
    // second dialog once that has been assigned. A field that is absent gives "<missing>", which
    // fails the comparison with a clear text instead of following a null pointer.
    const auto value = [&](const char* label) {
        const auto* field = dialog->findChild<QLabel*>(QString::fromLatin1(label));
        return field ? field->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(value("Title"), QStringLiteral("Night Sk\u00dc"));
    QCOMPARE(value("Date"), QStringLiteral("2024-01-01"));
    QCOMPARE(value("Font"), QStringLiteral("IBM VGA"));
    QCOMPARE(value("iCE colours"), QStringLiteral("yes"));
    QCOMPARE(value("Letter spacing"), QStringLiteral("9 pixels"));
    // The padding to 64 characters must be gone, with one comment on each line.
    QCOMPARE(value("Comments"), QStringLiteral("comment one\ntwo"));

    // This file has no record, so nothing of the previous file's details may remain.
    window.openFile(writeFile(dir, "plain.ans", "12345"));
    dialog = window.makePropertiesDialog();
    QCOMPARE(value("SAUCE"), QStringLiteral("none"));
    QCOMPARE(value("File size"), QStringLiteral("5 bytes"));
}

// Two lines whose cells are all drawn as shapes, so every pixel is known
// whatever fonts the machine has: blocks, halves, the three shades, lines,
// and a blinking cell that iCE colours turn into a bright background.
const char kTwoLines[] = "\x1b[0;44m  \x1b[1;33m\xdb\x1b[0;31;47m\xdf\xdc\xdd\xde\x1b[0;5;42m \x1b[0m\r\n"
                         "\x1b[36m\xb0\xb1\xb2\x1b[35;43m\xc4\xb3\xc5";

// Light, Medium and Dark must stay together and in this order, because their distance from Light
// is the index into the shade table. Paper is a cell with no ink at all.
enum Shape { Paper, Ink, UpperHalf, LowerHalf, LeftHalf, RightHalf, Light, Medium, Dark, Across, Down, Cross };

// Column and row count cells, not pixels.
struct ExpectedCell {
    int column, row;
    Shape shape;
    QColor ink, paper;
};

// Draws by hand the picture that kTwoLines should give, pixel by pixel and without the program's
// own drawing code, for cells 8 or 9 pixels wide.
QImage expectedTwoLines(int cellWidth, bool ice)
{
    // Only green depends on ice: it is the background of the one blinking cell, which turns from
    // 00AA00 to 55FF55.
    const QColor blue(0x00, 0x00, 0xAA), yellow(0xFF, 0xFF, 0x55), red(0xAA, 0x00, 0x00), grey(0xAA, 0xAA, 0xAA),
        green = ice ? QColor(0x55, 0xFF, 0x55) : QColor(0x00, 0xAA, 0x00), cyan(0x00, 0xAA, 0xAA),
        magenta(0xAA, 0x00, 0xAA), brown(0xAA, 0x55, 0x00), black(Qt::black);
    // One entry per character of kTwoLines in reading order, so a change to that text needs the
    // same change here. Cells not listed keep the black fill.
    const ExpectedCell cells[] = {
        {0, 0, Paper, grey, blue},         {1, 0, Paper, grey, blue},       {2, 0, Ink, yellow, blue},
        {3, 0, UpperHalf, red, grey},      {4, 0, LowerHalf, red, grey},    {5, 0, LeftHalf, red, grey},
        {6, 0, RightHalf, red, grey},      {7, 0, Paper, grey, green},      {0, 1, Light, cyan, black},
        {1, 1, Medium, cyan, black},       {2, 1, Dark, cyan, black},       {3, 1, Across, magenta, brown},
        {4, 1, Down, magenta, brown},      {5, 1, Cross, magenta, brown},
    };
    // The VGA font's shade rows, repeating across the whole picture.
    const char* shades[3][2] = {{"..#.", "#..."}, {".#.#", "#.#."}, {"##.#", ".###"}};
    // The middle is rounded down: column 3 of an 8-pixel cell, column 4 of a 9-pixel cell, and row
    // 7 of 16.
    const int middleColumn = (cellWidth - 1) / 2, middleRow = 7;
    QImage image(80 * cellWidth, 2 * 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (const ExpectedCell& c : cells) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                // x and y count within the cell, px and py across the whole picture; the shades
                // need the second pair to run on over cell borders.
                const int px = c.column * cellWidth + x, py = c.row * 16 + y;
                bool inked = false;
                switch (c.shape) {
                case Paper: break;
                case Ink: inked = true; break;
                case UpperHalf: inked = y < 8; break;
                case LowerHalf: inked = y >= 8; break;
                // Four columns for both widths, so in a 9-pixel cell the right half gets the
                // fifth.
                case LeftHalf: inked = x < cellWidth / 2; break;
                case RightHalf: inked = x >= cellWidth / 2; break;
                case Light: case Medium: case Dark:
                    // With 9-pixel cells the medium shade starts at px 9, py 16. That is column 1
                    // of pattern row 0, ".#.#", so its first pixel is inked; counting from the
                    // cell's own edge would leave it as background.
                    inked = shades[c.shape - Light][py % 2][px % 4] == '#';
                    break;
                case Across: inked = y == middleRow; break;
                case Down: inked = x == middleColumn; break;
                case Cross: inked = y == middleRow || x == middleColumn; break;
                }
                image.setPixelColor(px, py, inked ? c.ink : c.paper);
            }
        }
    }
    return image;
}

void GlyphosWindowTest::pictureCellByCell_data()
{
    QTest::addColumn<QByteArray>("trailer");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<bool>("ice");
    QTest::newRow("no_sauce") << QByteArray() << 8 << false;
    // Bit 0 is iCE colours, and bits 1 and 2 hold the letter spacing, where 1 means 8 pixels and 2
    // means 9. So 0x03 is 8 pixels with iCE, 0x04 is 9 pixels without, and 0x05 is 9 pixels with.
    QTest::newRow("eight_pixels_ice") << QByteArray::fromStdString(sauce(80, 2, 0x03)) << 8 << true;
    QTest::newRow("nine_pixels") << QByteArray::fromStdString(sauce(80, 2, 0x04)) << 9 << false;
    QTest::newRow("nine_pixels_ice") << QByteArray::fromStdString(sauce(80, 2, 0x05)) << 9 << true;
}

void GlyphosWindowTest::pictureCellByCell()
{
    QFETCH(QByteArray, trailer);
    QFETCH(int, cellWidth);
    QFETCH(bool, ice);
    QTemporaryDir dir;
    GlyphosWindow window(writeFile(dir, "two.ans", kTwoLines + trailer.toStdString()));
    const QString png = dir.filePath(QStringLiteral("two.png"));
    // savePicture returns an empty string on success and an error text otherwise, so a failed
    // comparison prints the reason.
    QCOMPARE(window.savePicture(png), QString());
    const QImage picture = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QImage expected = expectedTwoLines(cellWidth, ice);
    // Must come before the loops, which read both images up to the expected size. It also checks
    // that a saved picture keeps the full 80 columns and ends after the last text row.
    QCOMPARE(picture.size(), expected.size());
    // Stops at the first wrong pixel and names its place and both colours, because QFAIL leaves
    // the test function.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (picture.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x).arg(y)
                                     .arg(picture.pixelColor(x, y).name(), expected.pixelColor(x, y).name())));
}

void GlyphosWindowTest::pictureOfWindowIsTheWholeScreen()
{
    QTemporaryDir dir;
    GlyphosWindow window(writeFile(dir, "menu.ans", pictureWithMenuOverIt()));
    // The view is scrolled away from the top, yet the saved picture must still begin at row 0.
    window.view()->verticalScrollBar()->setValue(30);
    findCommand(&window, commands::kCommandSystemColours)->trigger();
    const QString png = dir.filePath(QStringLiteral("menu.png"));
    QCOMPARE(window.savePicture(png), QString());
    const QImage picture(png);
    const QSize cell(8, 16);
    // All 50 rows and nothing more: the extra rows that can be scrolled to are not part of the
    // picture.
    QCOMPARE(picture.size(), QSize(80 * 8, 50 * 16));
    // In the colours the window shows.
    QCOMPARE(cellColour(picture, cell, 0, 0), QColor(0x80, 0x00, 0x00));
    QCOMPARE(cellColour(picture, cell, 20, 0), QColor(0x00, 0x00, 0x80));
    QCOMPARE(cellColour(picture, cell, 79, 23), QColor(0x00, 0x80, 0x00));
    QCOMPARE(cellColour(picture, cell, 79, 49), QColor(0x00, 0x00, 0x80));

    // The directory does not exist, so the write fails and must give an error text.
    QVERIFY(!window.savePicture(dir.filePath(QStringLiteral("no/such/dir/menu.png"))).isEmpty());
}

void GlyphosWindowTest::commandLinePicture()
{
    QTemporaryDir dir;
    const QString art = QString::fromStdString(writeFile(dir, "menu.ans", pictureWithMenuOverIt()));
    const QString png = dir.filePath(QStringLiteral("out.png"));
    // Runs the real program and returns its exit code, or -1 if it crashed. With the display
    // variables removed, it has to write a picture where no screen is available. The rest of the
    // environment is passed on, so the program uses this test's settings directory and starts with
    // the default colours.
    const auto run = [](const QStringList& arguments, QString* error) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        // GLYPHOS_PROGRAM must be a macro that expands to a string literal, as QStringLiteral does
        // not take a variable.
        process.start(QStringLiteral(GLYPHOS_PROGRAM), arguments);
        process.waitForFinished(-1);
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString error;
    QCOMPARE(run({"--png", png, art}, &error), 0);
    const QImage picture(png);
    // 80 columns of 8 pixels by 50 rows of 16.
    QCOMPARE(picture.size(), QSize(640, 800));
    QCOMPARE(cellColour(picture, QSize(8, 16), 0, 0), QColor(0xAA, 0x00, 0x00));

    // Exit code 1 stands for a file that cannot be read or written. The text on standard error
    // must say which of the two it was, and for a missing input also name the file.
    QCOMPARE(run({"--png", png, dir.filePath(QStringLiteral("missing.ans"))}, &error), 1);
    QVERIFY2(error.contains(QStringLiteral("cannot read")) && error.contains(QStringLiteral("missing.ans")),
             qPrintable(error));
    QCOMPARE(run({"--png", dir.filePath(QStringLiteral("no/dir/out.png")), art}, &error), 1);
    QVERIFY2(error.contains(QStringLiteral("cannot write")), qPrintable(error));
    // With the input file left out, the command line itself is wrong, which gives code 2 and the
    // usage text.
    QCOMPARE(run({"--png", png}, &error), 2);
    QVERIFY2(error.contains(QStringLiteral("usage")), qPrintable(error));
}

void GlyphosWindowTest::windowShellAndCellColours()
{
    QTemporaryDir dir;
    // The cursor jump places the half block at column 2 of row 1, and 'z' follows it at column 3.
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
    // The upper half of the cell shows the blue background and the lower half the ink, which is
    // bright red because attribute 1 goes with colour 31.
    QCOMPARE(image.pixelColor(half + QPoint(1, 1)), QColor(0x00, 0x00, 0xAA));
    QCOMPARE(image.pixelColor(half + QPoint(cell.width() - 2, cell.height() - 2)), QColor(0xFF, 0x55, 0x55));
    // Nothing was drawn at column 5 of row 0, and the background stays black.
    QCOMPARE(image.pixelColor(5 * cell.width() + 2, 2), QColor(Qt::black));
    // 'z' after ESC[0m: light grey ink on black somewhere in its cell.
    bool greyInk = false;
    // The shape of a letter depends on the fonts installed, so the whole cell is searched and one
    // pixel of pure light grey is enough.
    for (int y = cell.height(); y < 2 * cell.height(); ++y)
        for (int x = 3 * cell.width(); x < 4 * cell.width(); ++x)
            greyInk = greyInk || image.pixelColor(x, y) == QColor(0xAA, 0xAA, 0xAA);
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
    const QColor cyan(0x00, 0xAA, 0xAA), brown(0xAA, 0x55, 0x00);

    // Three full blocks must form one solid area; a single background pixel at a cell border fails
    // here.
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < 3 * cell.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), cyan);

    // Every row of a horizontal line that is inked in the first cell runs
    // unbroken through all three.
    for (int row : {1, 2}) {
        // The leftmost pixel decides which pixel rows belong to the line. The count is compared
        // afterwards, 1 for the single and 2 for the double line, since the loop would also pass
        // if no line had been drawn at all.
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
    // The same check turned on its side: a column inked at the top of row 3 must stay inked down
    // to the end of row 5.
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
    // With cells 16 pixels high, row 6 is inked at y 96 to 103 and row 7 at 120 to 127. The
    // columns sampled lie on either side of cell borders, where a gap would show.
    for (int y = top6; y < top6 + cell.height() / 2; ++y)
        QCOMPARE(image.pixelColor(2 * cell.width() - 1, y), brown);
    for (int y = top6 + cell.height() + cell.height() / 2; y < top6 + 2 * cell.height(); ++y)
        QCOMPARE(image.pixelColor(cell.width(), y), brown);
}

void GlyphosWindowTest::tallWindowShowsEveryRow()
{
    QTemporaryDir dir;
    std::string rows;
    // A lone LF must also return to column 0; otherwise each blue cell would stand further right
    // than the one above and the checks in the first column would fail.
    for (int i = 0; i < 70; ++i)
        rows += "\x1b[44m \x1b[0m\n"; // lone LF line ends
    GlyphosWindow window(writeFile(dir, "tall.ans", rows));
    AnsiView* view = window.view();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only the height changes here; the width stays as the window opened.
    window.resize(window.size() + QSize(0, view->sizeForCells(80, 64).height() - view->height()));
    QTRY_VERIFY(view->viewport()->height() >= 64 * view->cellSize().height());
    const QSize cell = view->cellSize();
    const QImage image = grabView(window);
    // The first row, one in the middle and the last of the 64 that fit: all must be drawn, also
    // beyond the usual 25.
    for (int row : {0, 41, 63})
        QCOMPARE(image.pixelColor(1, row * cell.height() + 1), QColor(0x00, 0x00, 0xAA));
    // 70 rows of text plus 10 extra; the line end after the last row does not add another.
    QCOMPARE(view->verticalScrollBar()->maximum(), 80);
}

void GlyphosWindowTest::missingFileGivesBlackWindow()
{
    QTemporaryDir dir;
    const std::string missing = pathIn(dir, "gone/View.Ans");
    GlyphosWindow window(missing);
    // The name is kept although the file could not be read.
    QCOMPARE(window.currentFileName(), missing);
    QCOMPARE(window.view()->verticalScrollBar()->minimum(), 0);
    // No rows of text, so only the 10 extra rows are left to scroll.
    QCOMPARE(window.view()->verticalScrollBar()->maximum(), 10);
    const QImage image = grabView(window);
    // A step of 7 is smaller than an 8 by 16 cell in both directions, so every whole cell is
    // sampled without reading every pixel.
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
    // The lines are short and still leave 30 columns of sideways scrolling, the least the range
    // allows.
    QCOMPARE(horizontal->maximum(), 30);
    // Whole rows only; a row that is cut off at the bottom does not count towards a page.
    const int page = view->viewport()->height() / view->cellSize().height();

    // At the top already, so the key has no effect and the row does not go below 0.
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->topRow(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->topRow(), page);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->topRow(), page + 1);
    // Home and End must leave the row alone, so the next check expects the same value as before
    // them.
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->topRow(), page + 1);
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(view->topRow(), 1);
    // Far more pages than the text has; the position must stop at the end of the range.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->topRow(), 110);
    // One column for each press, stopping at 30 after 35 presses. The step back to 29 shows that
    // the surplus presses were not counted.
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
    // One row of text plus the 10 extra.
    QCOMPARE(vertical->maximum(), 11);
    image = grabView(window);
    // The text is red in columns 0 to 39. With column 29 at the left edge, view column 10 is text
    // column 39, the last red one, and view column 11 is past the end.
    QCOMPARE(image.pixelColor(view->cellSize().width() * 10 + 1, 1), QColor(0xAA, 0x00, 0x00));
    QCOMPARE(image.pixelColor(view->cellSize().width() * 11 + 1, 1), QColor(Qt::black));
}

void GlyphosWindowTest::packetMenus_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("commandLineName");
    QTest::addColumn<QString>("menuBar");

    const QString file = QStringLiteral("&File[&Open+ Save As &Picture...+ P&roperties+ E&xit+]");
    const QString help = QStringLiteral("&View[&VGA Colours+ &System Colours+ &iCE Colours+] &Help[&About+]");
    // The file names differ in case on purpose: "welcome.ans" and "BLT-1.ANS" must both be found.
    // The two bulletins turn that item into a submenu.
    QTest::newRow("qwk_with_bulletins")
        << QStringList{"CONTROL.DAT", "welcome.ans", "NEWFILES.DAT", "BLT-1.ANS", "blt-2.ans", "View.Ans"}
        << "View.Ans"
        << file + " &Packet[&Welcome+ &Files+ &Bulletins>2 &News- &Session-] " + help;
    // CONTROL.DAT and an INF file are both there, and the Packet menu is the one expected. Without
    // bulletin files the item is a plain grayed entry, not an empty submenu.
    QTest::newRow("qwk_without_bulletins")
        << QStringList{"control.dat", "NEWS.TXT", "SESSION.ANS", "MYBBS.INF", "View.Ans"} << "View.Ans"
        << file + " &Packet[&Welcome- &Files- &Bulletins- &News+ &Session+] " + help;
    // Five items come from the header and the sixth from newfiles.bw on disk. The named files are
    // not created, yet their items are enabled. The ampersand in "C&D.BW" is doubled so that the
    // menu shows it instead of taking it as a shortcut mark.
    QTest::newRow("bluewave_six_items")
        << QStringList{"MYBBS.INF:five", "newfiles.bw", "View.Ans"} << "View.Ans"
        << file + " Blue&Wave[A.BW+ B.BW+ C&&D.BW+ D.BW+ E.BW+ Newfiles.bw+] " + help;
    // The header names nothing and there is no new files list, so the menu has no items and is
    // grayed.
    QTest::newRow("bluewave_nothing_named")
        << QStringList{"mybbs.inf", "View.Ans"} << "View.Ans" << file + " Blue&Wave- " + help;
    QTest::newRow("no_packet") << QStringList{"View.Ans"} << "View.Ans" << file + " " + help;
    // With no file name, a Packet menu is still expected, with all its items grayed and no
    // Bulletins entry.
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
        // The part after the colon chooses the content and is not part of the name on disk; an
        // entry without a colon is used whole.
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        const std::string content =
            entry.endsWith(QStringLiteral(":five")) ? infHeader({"A.BW", "B.BW", "C&D.BW", "D.BW", "E.BW"})
            : name.endsWith(QStringLiteral(".inf"), Qt::CaseInsensitive) ? infHeader({})
                                                                          : std::string("x");
        writeFile(dir, name.toStdString().c_str(), content);
    }
    // An empty name must stay empty; joined to the directory it would become a path.
    const std::string commandLine =
        commandLineName.isEmpty() ? std::string() : pathIn(dir, commandLineName.toStdString().c_str());
    // The directory must be filled before this line, since the menu bar is compared as soon as the
    // window has been built.
    GlyphosWindow window(commandLine);
    QCOMPARE(describeMenuBar(window.menuBar()), menuBar);
}

void GlyphosWindowTest::packetCommandOpensInSameWindow()
{
    QTemporaryDir dir;
    // The header gives the name in capitals while the file on disk is in small letters, so opening
    // it depends on a search that ignores case. GONE.BW is never created.
    writeFile(dir, "MYBBS.INF", infHeader({"WELCOME.BW", "GONE.BW"}));
    const std::string welcome = writeFile(dir, "welcome.bw", "\x1b[42m  ");
    const std::string view = writeFile(dir, "View.Ans", "\x1b[44m  ");
    GlyphosWindow window(view);
    QCOMPARE(grabView(window).pixelColor(1, 1), QColor(0x00, 0x00, 0xAA));

    // Commands 700 and 701 are the first and second names in the header.
    QAction* first = findCommand(&window, 700);
    QVERIFY(first);
    first->trigger();
    QCOMPARE(window.currentFileName(), welcome);
    QCOMPARE(grabView(window).pixelColor(1, 1), QColor(0x00, 0xAA, 0x00));

    // A named reader file that is not there shows an empty view.
    findCommand(&window, 701)->trigger();
    // The green of the file before must be gone, so a failed open clears the view instead of
    // leaving the old picture.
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
    // Both paths are made canonical because the temporary directory may be reached through a
    // symbolic link. The dialog starts where the open file lies.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    const QStringList filters = dialog->nameFilters();
    QCOMPARE(filters.size(), 5);
    // The label in the first parentheses shows only *.ANS, while the pattern list after it matches
    // more endings, *.ice among them.
    QVERIFY(filters[0].startsWith(QStringLiteral("ANSI FILES (*.ANS) (")));
    QVERIFY(filters[0].contains(QStringLiteral("*.ice")));
    QVERIFY(filters[0].startsWith(dialog->selectedNameFilter()));
    QVERIFY(filters[4].startsWith(QStringLiteral("Text & ASCII files(*.asc, *.txt)")));
}

// Supplies main with a QApplication, which the widgets need. The moc include below is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(GlyphosWindowTest)
#include "glyphos_window_test.moc"
