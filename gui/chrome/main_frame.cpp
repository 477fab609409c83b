#include "chrome/main_frame.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "settings/settings.h"

namespace tarvelo::gui {

namespace {
const char* const kIdlePrompt = "For Help, press F1";
}

CMainFrame::CMainFrame(settings::Store& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), mdi_(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("Tarvelo"));
    mdi_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdi_);
    buildMenus();
    buildStatusBar();
    resize(800, 600);
}

void CMainFrame::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* exit = file->addAction(tr("E&xit"), this, &QWidget::close);
    exit->setStatusTip(tr("Quit the application; prompts to save documents"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("&About Tarvelo..."), this, &CMainFrame::showAbout);
    about->setStatusTip(tr("Display program information, version number and copyright"));
}

void CMainFrame::buildStatusBar()
{
    statusBar()->showMessage(QString::fromLatin1(kIdlePrompt));
    for (const char* pane : {"OVR", "CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(pane), this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setEnabled(false);
        statusBar()->addPermanentWidget(label);
    }
    // Qt clears a status tip on leave; fall back to the idle prompt.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->showMessage(QString::fromLatin1(kIdlePrompt));
    });
}

void CMainFrame::showAbout()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("About TARVELO"));
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32)
                        : windowIcon().pixmap(32));
    auto* text = new QLabel(QStringLiteral("Tarvelo Version %1\nBuild Date %2")
                                .arg(QStringLiteral(TARVELO_VERSION), QStringLiteral(__DATE__)),
                            &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace tarvelo::gui
