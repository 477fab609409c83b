#pragma once
// View / Ansi Msg: the message goes to View.Ans in the packet directory and
// the configured viewer is started on that file. Qt-free.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

inline constexpr std::string_view kAnsiHandoverName = "View.Ans";

struct AnsiHandover {
    enum class Outcome { Started, NoViewer, CannotWrite, StartFailed };
    Outcome outcome = Outcome::NoViewer;
    std::filesystem::path file;
    int errorCode = 0; // the start failure, for platform::startErrorText
};

// What the viewer is given: the message as the packet holds it, with CR LF
// line ends (a QWK 0xE3 included) and nothing else changed. The window's
// text is broken at 80 columns, and ANSI art has longer rows (its escape
// codes take room). A stored reply, or a list without messages, as shown.
std::string viewerText(const bluewave::CTarveloDoc& doc);

// Writes text (CP437 bytes as they are) and CR LF to View.Ans, replacing
// what stands there, never writing through a link; then starts viewer (a
// command line: its words, then the file's full path as one more word)
// without waiting.
AnsiHandover handOverToViewer(const std::filesystem::path& packetDir, std::string_view text,
                              std::string_view viewer);

} // namespace tarvelo::reading
