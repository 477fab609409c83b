/*
 * Passes messages and questions to the prompter currently set, or to a QtPrompter created on first
 * need.
 */
#include "framework/message_box.h"

#include "platform/qt_prompter.h"

namespace tarvelo::gui {

namespace {
// Not owned: whoever sets it must keep it alive until it is replaced. Null brings back the
// fallback.
platform::Prompter* current = nullptr;
}

platform::Prompter& prompter()
{
    static QtPrompter fallback;
    return current ? *current : fallback;
}

void setPrompter(platform::Prompter* p)
{
    current = p;
}

void tell(const QString& text, platform::Icon icon)
{
    prompter().tell(text.toStdString(), icon);
}

platform::Answer askYesNo(const QString& text, int defaultButton, platform::Icon icon)
{
    return prompter().ask({text.toStdString(), {}, platform::Buttons::YesNo, icon, defaultButton});
}

} // namespace tarvelo::gui
