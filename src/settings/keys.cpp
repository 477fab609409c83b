/*
 * Builds numbered key names by appending the number in decimal without padding: buttonsKey(0)
 * gives "Buttons0", recentFileKey(4) gives "File4".
 */
#include "settings/keys.h"

namespace tarvelo::settings {

std::string buttonsKey(int position) { return "Buttons" + std::to_string(position); }
std::string accelKey(int position) { return "Key" + std::to_string(position); }
std::string searchLastKey(int n) { return "Last" + std::to_string(n); }
std::string recentFileKey(int n) { return "File" + std::to_string(n); }

} // namespace tarvelo::settings
