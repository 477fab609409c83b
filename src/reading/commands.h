#pragma once
// The reading commands by id, and what their menu items show for a packet
// window: enabled, checked, text.

#include <optional>
#include <string>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

namespace command {
inline constexpr int kNextArea = 50003;
inline constexpr int kReadPersonal = 50004;
inline constexpr int kPreviousArea = 50005;
inline constexpr int kFind = 50007;
inline constexpr int kRequestFiles = 50008;
inline constexpr int kMessageEnter = 50009;
inline constexpr int kMessagesList = 50011;
inline constexpr int kNextMessage = 50012;
inline constexpr int kPreviousMessage = 50013;
inline constexpr int kMessageReply = 50014;
inline constexpr int kOfflineConfig = 50018;
inline constexpr int kSortFrom = 50021;
inline constexpr int kSortNumber = 50022;
inline constexpr int kSortSubject = 50023;
inline constexpr int kSortTo = 50024;
inline constexpr int kAreasList = 50026;
inline constexpr int kPageDown = 50029;
inline constexpr int kPageUp = 50030;
inline constexpr int kMoveToReplies = 50038;
inline constexpr int kRebuildIndices = 50055;
inline constexpr int kSaveReplies = 57603;
inline constexpr int kNewWindow = 57648;
} // namespace command

// The sort mode a Messages / Sort command sets.
std::optional<int> sortModeOfCommand(int commandId);

struct CommandState {
    bool enabled = true;
    bool checked = false;
    std::string text; // empty: the menu's own text
};

// nullopt for a command these rules do not govern (the gui's default then
// applies). Looks at the files at the moment of asking.
std::optional<CommandState> commandState(const bluewave::CTarveloDoc& doc, int commandId);

} // namespace tarvelo::reading
