#pragma once
// The button lists of the tool bar and the tool box, the picture table that
// ties a command to its picture, and the tool box's grid arithmetic.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tarvelo::app {

enum class Bar { ToolBar, ToolBox };

inline constexpr int kMaxButtons = 64;
inline constexpr int kSeparator = 0;
inline constexpr int kNoPicture = 64;
inline constexpr int kPictureCount = 62;

std::span<const int> defaultButtons(Bar bar);

// Reads `NumButtons` and `Buttons0`...; a list that was never stored gets the
// bar's default list written first. At most 64 ids; an unreadable id is 0.
std::vector<int> loadButtonList(settings::Store& store, Bar bar);

// Writes `NumButtons` and one `Buttons` key per id (at most 64) to the bar's
// section; keys past the new length are left, as they are never read.
void saveButtonList(settings::Store& store, Bar bar, std::span<const int> ids);
void setButtonSizeId(settings::Store& store, Bar bar, int sizeId);

// 200, 201 or 202 from `ToolBarID` / `ToolBoxID`; anything else reads as 200.
int buttonSizeId(const settings::Store& store, Bar bar);

// Position of the command's picture, kNoPicture when it has none.
int picturePosition(int commandId);
// The command drawn at a position (0 for the unused positions).
int pictureCommand(int position);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

PixelSize pictureSize(int sizeId);
// Picture + 6 each way; a small bar made at start keeps the wider 24 x 22.
PixelSize buttonSize(int sizeId, bool atStart);

// The tool box: margins, a 15-pixel caption strip inside the top margin and
// neighbouring buttons sharing their edge lines.
struct ToolBoxGrid {
    static constexpr int kLeft = 6, kTop = 17, kRight = 6, kBottom = 6;
    int buttons = 0;
    int columns = 1;
    PixelSize button;

    int rows() const;
    PixelSize windowSize() const;
    // Top-left corner of button i within the window.
    PixelSize origin(int index) const;
    // Button index under a point of the window, or -1.
    int hitTest(int x, int y) const;
    // Columns for a window dragged to this width (left or right edge) or
    // height (top or bottom edge); never below 1.
    int columnsForWidth(int width) const;
    int columnsForHeight(int height) const;
};

} // namespace tarvelo::app
