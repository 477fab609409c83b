/*
 * Shows the engine's questions as Qt message boxes and keeps the interface alive while the engine
 * works. QtPrompter maps icons and button sets to Qt and the pressed button back to an answer.
 * QtYield brackets a running program: programStarted sets the busy cursor, the Escape filter and
 * the view, and programEnded undoes all three. Cancelling only sets a flag, which the engine has
 * to poll through cancelRequested.
 */
#include "platform/qt_prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace tarvelo::gui {

namespace {

QMessageBox::Icon toQt(platform::Icon icon)
{
    switch (icon) {
    case platform::Icon::Information: return QMessageBox::Information;
    case platform::Icon::Exclamation: return QMessageBox::Warning;
    case platform::Icon::Question: return QMessageBox::Question;
    case platform::Icon::Stop: return QMessageBox::Critical;
    case platform::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The order matters: Message::defaultButton counts in it, so 1 in a YesNoCancel set means No.
struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, platform::Answer>> buttons;
};

ButtonSet buttonsFor(platform::Buttons b)
{
    using platform::Answer;
    switch (b) {
    case platform::Buttons::Ok: return {{{QMessageBox::Ok, Answer::Ok}}};
    case platform::Buttons::OkCancel:
        return {{{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}}};
    case platform::Buttons::YesNo:
        return {{{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}};
    case platform::Buttons::YesNoCancel:
        return {{{QMessageBox::Yes, Answer::Yes},
                 {QMessageBox::No, Answer::No},
                 {QMessageBox::Cancel, Answer::Cancel}}};
    }
    return {{{QMessageBox::Ok, Answer::Ok}}};
}

} // namespace

platform::Answer QtPrompter::ask(const platform::Message& message)
{
    QMessageBox box(owner_.data());
    box.setIcon(toQt(message.icon));
    box.setWindowTitle(message.caption.empty() ? QApplication::applicationDisplayName()
                                               : QString::fromStdString(message.caption));
    // Engine texts may use CR LF, while Qt breaks lines at LF alone.
    box.setText(QString::fromStdString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const ButtonSet set = buttonsFor(message.buttons);
    QMessageBox::StandardButtons all;
    for (const auto& [button, answer] : set.buttons)
        all |= button;
    box.setStandardButtons(all);
    // A negative index means the first button. One past the end sets no default and leaves the
    // choice to Qt.
    const std::size_t def = message.defaultButton >= 0 ? std::size_t(message.defaultButton) : 0;
    if (def < set.buttons.size())
        box.setDefaultButton(set.buttons[def].first);
    // With standard buttons, exec() returns the pressed button's own value, which is why it can be
    // compared with the set.
    const int pressed = box.exec();
    for (const auto& [button, answer] : set.buttons)
        if (pressed == button)
            return answer;
    // Escape: Cancel when offered, else the "negative" choice.
    if (message.buttons == platform::Buttons::YesNo)
        return platform::Answer::No;
    if (message.buttons == platform::Buttons::Ok)
        return platform::Answer::Ok;
    return platform::Answer::Cancel;
}

// Escape stops the running program wherever the focus is.
class QtYield::EscapeFilter final : public QObject {
public:
    explicit EscapeFilter(QtYield& yield) : yield_(yield) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees key presses before the widget they are
        // meant for; outside a run they pass through.
        if (yield_.running_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            yield_.requestCancel();
            // Swallows the key, so Escape does not also close a dialog that has the focus.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtYield& yield_;
};

QtYield::QtYield() : escape_(std::make_unique<EscapeFilter>(*this)) {}

QtYield::~QtYield()
{
    // Restores the cursor and removes the filter while escape_ still exists.
    if (running_)
        programEnded();
}

void QtYield::yield()
{
    // Handles pending events for about 5 ms at most. User input is among them, so slots can run in
    // the middle of the engine's work.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool QtYield::cancelRequested()
{
    return cancel_;
}

void QtYield::programStarted(std::string_view name)
{
    running_ = true;
    // Clears a request left from before, which would otherwise stop the new program at once.
    cancel_ = false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (qApp)
        qApp->installEventFilter(escape_.get());
    if (RunningProgramView* shown = view())
        shown->showRunningProgram(QString::fromStdString(std::string(name)),
                                  [this] { requestCancel(); });
}

void QtYield::programEnded()
{
    // Override cursors form a stack, so a second call must not pop one that belongs to someone
    // else.
    if (!running_)
        return;
    running_ = false;
    cancel_ = false;
    QApplication::restoreOverrideCursor();
    if (qApp)
        qApp->removeEventFilter(escape_.get());
    if (RunningProgramView* shown = view())
        shown->hideRunningProgram();
}

} // namespace tarvelo::gui
