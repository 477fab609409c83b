#include "platform/qt_prompter.h"

#include <QApplication>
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
    box.setText(QString::fromStdString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const ButtonSet set = buttonsFor(message.buttons);
    QMessageBox::StandardButtons all;
    for (const auto& [button, answer] : set.buttons)
        all |= button;
    box.setStandardButtons(all);
    const std::size_t def = message.defaultButton >= 0 ? std::size_t(message.defaultButton) : 0;
    if (def < set.buttons.size())
        box.setDefaultButton(set.buttons[def].first);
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

void QtYield::yield()
{
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace tarvelo::gui
