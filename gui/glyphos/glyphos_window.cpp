/*
 * Puts an AnsiView in a main window and steers it from menus and dialogs. Menu actions carry an
 * integer command that ends up in runCommand, which handles the window's own commands and looks
 * other numbers up in packetMenu_ to find a file. Paths from the command line, the Open dialog and
 * the packet menu all go through openFile, which records the path the dialogs later use. The view
 * holds the palette and iCE state, and the View menu's check marks are copied from it after a
 * change. The menus must exist before the packet found in the start directory decides which of
 * them stay.
 */
#include "glyphos/glyphos_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "glyphos/ansi_view.h"
#include "glyphos/glyphos_settings.h"
#include "glyphos/picture_command.h"
#include "platform/cp437.h"
#include "viewer/ansi_file.h"
#include "viewer/sauce.h"

#ifndef GLYPHOS_VERSION
// Used only when the build defines no version of its own; the About dialog shows it.
#define GLYPHOS_VERSION "1.0"
#endif

namespace glyphos::gui {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 25;

const QString kCaption = QStringLiteral("Ansi File Viewer");
const QString kProgramTitle = QStringLiteral("ANSI File Viewer");
const QString kAboutCaption = QStringLiteral("About Glyphos");
const QString kOpenTitle = QStringLiteral("ANSI File");
const QString kSavePictureTitle = QStringLiteral("Save As Picture");
const QString kPictureFilter = QStringLiteral("PNG Pictures (*.png)");
const QString kPictureNotSaved = QStringLiteral("The picture was not saved: %1");
const QString kPropertiesCaption = QStringLiteral("Properties");
const QString kNoFile = QStringLiteral("(no file)");

// Shown descriptions and patterns; both letter cases, since Linux names keep theirs.
struct OpenFilter {
    const char* description;
    const char* patterns;
};
// Each pair becomes "description (patterns)" in makeOpenDialog. Qt reads the last parenthesised
// group as the patterns, so a description may contain parentheses of its own. The first entry is
// the one preselected.
constexpr OpenFilter kOpenFilters[] = {
    {"ANSI FILES (*.ANS)", "*.ans *.ice *.ANS *.ICE"},
    {"All Files (*.*)", "*"},
    {"Ice Files (*.ICE)", "*.ice *.ICE"},
    {"GBS ANSI FILES(*.gbs)", "*.gbs *.GBS"},
    {"Text & ASCII files(*.asc, *.txt)", "*.txt *.asc *.TXT *.ASC"},
};

// Paths are kept as bytes in the local 8-bit encoding, and pathFromQString is the way back. Both
// must use the same encoding, or a name picked in a dialog would not match the file on disk.
QString pathToQString(const std::string& path)
{
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

std::string pathFromQString(const QString& path)
{
    const QByteArray bytes = path.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A packet's file name as a menu text: CP437, and '&' is no mnemonic.
QString menuLabel(const std::string& cp437Name)
{
    // The doubling comes after the conversion and before Qt sees the text: "R&D.TXT" becomes
    // "R&&D.TXT" and is shown as "R&D.TXT", with no underlined D.
    return QString::fromStdString(tarvelo::platform::cp437ToUtf8(cp437Name))
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/glyphos/glyphos.svg"));
}

} // namespace

GlyphosWindow::GlyphosWindow(std::string commandLine, QWidget* parent)
    : QMainWindow(parent), currentFile_(std::move(commandLine))
{
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    view_ = new AnsiView(this);
    setCentralWidget(view_);
    // Needs view_, because buildViewMenu ends in updateViewMenu, which reads the view's look.
    buildMenus();
    // The saved palette reaches the view only here, after the menu marks were first set, so they
    // are refreshed on the next line.
    view_->setPalette(paletteOf(GlyphosSettings().palette()));
    updateViewMenu();
    // Comes after buildMenus, since the default height includes the menu bar.
    placeWindow();

    if (!currentFile_.empty()) {
        // The packet is looked for once, in the directory of the file given at start; files opened
        // later do not change the packet menu. With an empty command line this is skipped, and the
        // Packet menu stays with its entries disabled.
        startDirectory_ = viewer::startDirectoryOf(currentFile_).string();
        packetMenu_ = viewer::discoverPacketMenu(startDirectory_);
        // A QWK packet reuses the default Packet menu and enables what it has. Blue Wave swaps
        // that menu for its own, and without a packet the menu goes away.
        switch (packetMenu_.kind) {
        case viewer::PacketKind::Qwk:
            buildQwkMenu();
            break;
        case viewer::PacketKind::BlueWave:
            removeDefaultPacketMenu();
            buildBlueWaveMenu();
            break;
        case viewer::PacketKind::None:
            removeDefaultPacketMenu();
            break;
        }
        openFile(currentFile_);
    }
}

GlyphosWindow::~GlyphosWindow() = default;

// Where the user left it last time; the first time, all 80 x 25 cells at the
// screen's corner, as far as the screen has room.
void GlyphosWindow::placeWindow()
{
    // restoreGeometry returns false for bytes it cannot use, so damaged settings fall through to
    // the default size just as missing ones do.
    const QByteArray geometry = GlyphosSettings().windowGeometry();
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        return;
    QSize size = view_->sizeForCells(kDefaultColumns, kDefaultRows) +
                 QSize(0, menuBar()->sizeHint().height());
    // boundedTo takes the smaller width and the smaller height separately: a wanted 1300 x 800 on
    // a free area of 1024 x 900 becomes 1024 x 800.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    move(0, 0);
}

void GlyphosWindow::closeEvent(QCloseEvent* event)
{
    // File > Exit comes here too, since it calls close().
    GlyphosSettings().setWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}

QAction* GlyphosWindow::addCommand(QMenu* menu, const QString& text, int command)
{
    QAction* action = menu->addAction(text);
    // The lambda keeps its own copy of the command, and the connection ends with the window
    // because the window is its context object.
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    // buildQwkMenu reads this number back to decide which entries to enable.
    action->setData(command);
    return action;
}

void GlyphosWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = addCommand(file, QStringLiteral("&Open"), kCommandOpen);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(file, QStringLiteral("Save As &Picture..."), kCommandSavePicture);
    addCommand(file, QStringLiteral("P&roperties"), kCommandProperties);
    file->addSeparator();
    addCommand(file, QStringLiteral("E&xit"), kCommandExit);

    // The entries start disabled; only buildQwkMenu enables them, once the packet is known to hold
    // the file.
    packetMenuWidget_ = menuBar()->addMenu(QStringLiteral("&Packet"));
    addCommand(packetMenuWidget_, QStringLiteral("&Welcome"), viewer::kCommandWelcome)->setEnabled(false);
    addCommand(packetMenuWidget_, QStringLiteral("&Files"), viewer::kCommandFiles)->setEnabled(false);
    // Kept as a member because Bulletins is inserted in front of it, between Files and News.
    newsAction_ = addCommand(packetMenuWidget_, QStringLiteral("&News"), viewer::kCommandNews);
    newsAction_->setEnabled(false);
    addCommand(packetMenuWidget_, QStringLiteral("&Session"), viewer::kCommandSession)->setEnabled(false);

    buildViewMenu();

    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(helpMenu_, QStringLiteral("&About"), kCommandAbout);
}

void GlyphosWindow::buildViewMenu()
{
    viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
    // An action group is exclusive by default, so checking one palette unchecks the other. The iCE
    // entry stays outside the group and toggles by itself.
    auto* palettes = new QActionGroup(viewMenu_);
    vgaColoursAction_ = addCommand(viewMenu_, QStringLiteral("&VGA Colours"), kCommandVgaColours);
    systemColoursAction_ = addCommand(viewMenu_, QStringLiteral("&System Colours"), kCommandSystemColours);
    for (QAction* action : {vgaColoursAction_, systemColoursAction_}) {
        action->setCheckable(true);
        palettes->addAction(action);
    }
    viewMenu_->addSeparator();
    iceColoursAction_ = addCommand(viewMenu_, QStringLiteral("&iCE Colours"), kCommandIceColours);
    iceColoursAction_->setCheckable(true);
    updateViewMenu();
}

// Copies the view's state into the check marks, so it must follow each change to the look.
// setChecked does not emit triggered, so no command runs again from here.
void GlyphosWindow::updateViewMenu()
{
    // A palette other than kSystemPalette counts as VGA, which keeps exactly one of the two marks
    // set.
    const bool system = view_->look().palette == viewer::kSystemPalette;
    vgaColoursAction_->setChecked(!system);
    systemColoursAction_->setChecked(system);
    iceColoursAction_->setChecked(view_->look().iceColours);
}

void GlyphosWindow::choosePalette(int command)
{
    // Whatever is not the System command selects VGA. The choice is stored as well as applied, so
    // the next window starts with it.
    const PaletteChoice choice = command == kCommandSystemColours ? PaletteChoice::System : PaletteChoice::Vga;
    GlyphosSettings().setPalette(choice);
    view_->setPalette(paletteOf(choice));
    updateViewMenu();
}

void GlyphosWindow::buildQwkMenu()
{
    const auto enabled = [this](int command) {
        switch (command) {
        case viewer::kCommandWelcome:
            return packetMenu_.hasWelcome;
        case viewer::kCommandFiles:
            return packetMenu_.hasFiles;
        case viewer::kCommandNews:
            return packetMenu_.hasNews;
        case viewer::kCommandSession:
            return packetMenu_.hasSession;
        default:
            return false;
        }
    };
    // Runs before Bulletins is inserted, because that entry carries no command number to judge by.
    for (QAction* action : packetMenuWidget_->actions())
        action->setEnabled(enabled(action->data().toInt()));

    // Without bulletins the entry is still shown, as a plain disabled action in the place the
    // submenu would have taken.
    if (packetMenu_.bulletins.empty()) {
        auto* bulletins = new QAction(QStringLiteral("&Bulletins"), packetMenuWidget_);
        bulletins->setEnabled(false);
        packetMenuWidget_->insertAction(newsAction_, bulletins);
        return;
    }
    auto* bulletins = new QMenu(QStringLiteral("&Bulletins"), packetMenuWidget_);
    for (const viewer::PacketMenuItem& item : packetMenu_.bulletins)
        addCommand(bulletins, menuLabel(item.label), item.command);
    packetMenuWidget_->insertMenu(newsAction_, bulletins);
}

// The menu goes in front of View, where the removed Packet menu stood, giving File, BlueWave,
// View, Help. With no reader files a disabled title stands there instead.
void GlyphosWindow::buildBlueWaveMenu()
{
    const QString title = QStringLiteral("Blue&Wave");
    if (packetMenu_.readerFiles.empty()) {
        auto* item = new QAction(title, menuBar());
        item->setEnabled(false);
        menuBar()->insertAction(viewMenu_->menuAction(), item);
        return;
    }
    auto* menu = new QMenu(title, menuBar());
    for (const viewer::PacketMenuItem& item : packetMenu_.readerFiles)
        addCommand(menu, menuLabel(item.label), item.command);
    menuBar()->insertMenu(viewMenu_->menuAction(), menu);
}

// The News action is a child of the menu and is deleted with it, so both pointers are cleared
// together. buildQwkMenu uses both and must not run after this.
void GlyphosWindow::removeDefaultPacketMenu()
{
    menuBar()->removeAction(packetMenuWidget_->menuAction());
    packetMenuWidget_->deleteLater();
    packetMenuWidget_ = nullptr;
    newsAction_ = nullptr;
}

void GlyphosWindow::runCommand(int command)
{
    switch (command) {
    case kCommandAbout:
        showAbout();
        return;
    case kCommandExit:
        close();
        return;
    case kCommandOpen:
    case kCommandOpenKey:
        openWithDialog();
        return;
    case kCommandSavePicture:
        savePictureWithDialog();
        return;
    case kCommandProperties:
        // The temporary unique_ptr lives until the end of the statement, so the dialog outlasts
        // exec() and is deleted right after it.
        makePropertiesDialog()->exec();
        return;
    case kCommandVgaColours:
    case kCommandSystemColours:
        choosePalette(command);
        return;
    case kCommandIceColours:
        // The new state is derived from the view, not from the check mark that Qt has already
        // flipped; updateViewMenu then makes the two agree.
        view_->setIceColours(!view_->look().iceColours);
        updateViewMenu();
        return;
    default:
        break;
    }
    // Packet commands: an item whose file has gone shows an empty view.
    if (const auto file = packetMenu_.fileFor(command)) {
        // The packet file becomes the current file, so Open, Save As Picture and Properties then
        // refer to it.
        openFile(file->string());
    } else {
        view_->clearText();
        updateViewMenu();
    }
}

std::unique_ptr<QFileDialog> GlyphosWindow::makeOpenDialog()
{
    auto dialog = std::make_unique<QFileDialog>(this, kOpenTitle, pathToQString(startDirectory_));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDefaultSuffix(QStringLiteral("ans"));
    // Hides the appended pattern list, so the user sees the description alone while the patterns
    // still filter.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const OpenFilter& filter : kOpenFilters)
        filters << QStringLiteral("%1 (%2)").arg(QLatin1String(filter.description),
                                                 QLatin1String(filter.patterns));
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    if (!currentFile_.empty())
        dialog->selectFile(pathToQString(currentFile_));
    return dialog;
}

void GlyphosWindow::openWithDialog()
{
    const auto dialog = makeOpenDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    openFile(pathFromQString(dialog->selectedFiles().front()));
}

void GlyphosWindow::openFile(const std::string& path)
{
    // Recorded before loading, so a path that cannot be read still becomes the current file and is
    // the one Properties names.
    currentFile_ = path;
    view_->setText(viewer::loadAnsiFile(path));
    updateViewMenu();
}

std::unique_ptr<QFileDialog> GlyphosWindow::makeSavePictureDialog()
{
    const QFileInfo shown(pathToQString(currentFile_));
    // The picture is offered beside the file shown; before any file is opened, the start directory
    // is used.
    const QString directory = currentFile_.empty() ? pathToQString(startDirectory_) : shown.absolutePath();
    auto dialog = std::make_unique<QFileDialog>(this, kSavePictureTitle, directory);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setNameFilter(kPictureFilter);
    // completeBaseName drops only the last suffix: "art.v2.ans" suggests "art.v2.png".
    if (!currentFile_.empty())
        dialog->selectFile(shown.completeBaseName() + QStringLiteral(".png"));
    return dialog;
}

QString GlyphosWindow::savePicture(const QString& path)
{
    return writePicture(view_->picture(), path);
}

void GlyphosWindow::savePictureWithDialog()
{
    const auto dialog = makeSavePictureDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    // An empty string means the picture was written; any other text is the reason shown to the
    // user.
    const QString error = savePicture(dialog->selectedFiles().front());
    if (!error.isEmpty())
        QMessageBox::warning(this, kSavePictureTitle, kPictureNotSaved.arg(error));
}

std::unique_ptr<QDialog> GlyphosWindow::makePropertiesDialog()
{
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setWindowTitle(kPropertiesCaption);
    // Made without a parent; addLayout below hands it to the dialog's layout, which then owns it.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File"),
                 new QLabel(currentFile_.empty() ? kNoFile : pathToQString(currentFile_), dialog.get()));
    for (const viewer::SauceProperty& row : viewer::describeSauce(view_->sauce(), view_->fileSize())) {
        auto* value = new QLabel(QString::fromStdString(tarvelo::platform::cp437ToUtf8(row.value)), dialog.get());
        // A label otherwise guesses whether its text is rich text, and a value such as
        // "<b>Title</b>" from the file would lose its tags.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Lets a caller of makePropertiesDialog find a value with findChild by its row label.
        value->setObjectName(QString::fromStdString(row.label));
        form->addRow(QString::fromStdString(row.label), value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
    connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addLayout(form);
    layout->addWidget(buttons);
    return dialog;
}

void GlyphosWindow::showAbout()
{
    // On the stack, unlike the other dialogs; the labels and buttons are its children and are
    // destroyed with it when the function returns.
    QDialog about(this);
    about.setWindowTitle(kAboutCaption);
    auto* icon = new QLabel(&about);
    icon->setPixmap(programIcon().pixmap(48, 48));
    auto* title = new QLabel(kProgramTitle, &about);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(GLYPHOS_VERSION)), &about);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(text);
    auto* layout = new QVBoxLayout(&about);
    layout->addLayout(row);
    layout->addWidget(buttons);
    about.exec();
}

} // namespace glyphos::gui
