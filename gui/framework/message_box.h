#pragma once
// The prompter every window of the gui asks through; the application sets a
// QtPrompter, tests set a scripted one.

#include <QString>

#include "platform/prompter.h"

namespace tarvelo::gui {

platform::Prompter& prompter();
void setPrompter(platform::Prompter* prompter);

void tell(const QString& text, platform::Icon icon = platform::Icon::None);
platform::Answer askYesNo(const QString& text, int defaultButton = 0,
                          platform::Icon icon = platform::Icon::Question);

} // namespace tarvelo::gui
