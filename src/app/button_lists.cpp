/*
 * Loads and saves the button lists of the two bars, ties command ids to picture positions, and
 * does the size and hit arithmetic of the tool box. A list is a row of command ids in which 0
 * stands for a separator. The grid methods all work from the same three fields, take a column
 * count below 1 as 1, and step by the button size less one because neighbours share an edge. A
 * change to that step or to the margins has to be made in all of them alike.
 */
#include "app/button_lists.h"

#include <algorithm>

#include "settings/keys.h"

namespace tarvelo::app {

namespace {

constexpr std::array kToolBarDefault{
    57600, 57601, 0,     57602, 50000, 0,     57635, 57634, 57637, 57607,
    0,     50005, 50013, 50030, 50029, 50012, 50003, 0,     50014, 50009,
    0,     50026, 50011, 0,     50031, 50025, 50034, 0,     50035, 57666};

// The tool bar's commands in the same order, without the separators.
constexpr std::array kToolBoxDefault{
    57600, 57601, 57602, 50000, 57635, 57634, 57637, 57607, 50005, 50013, 50030, 50029,
    50012, 50003, 50014, 50009, 50026, 50011, 50031, 50025, 50034, 50035, 57666};

// The index is the picture position, so entries cannot be moved or removed without changing which
// picture a command gets. Positions 30, 62 and 63 are unused and hold 0.
constexpr std::array<int, 64> kPictures{
    57600, 57601, 57602, 50000, 57635, 57634, 57637, 57607, 50005, 50013, 50030, 50029,
    50012, 50003, 50014, 50009, 50026, 50011, 50031, 50025, 50034, 50035, 57666, 50039,
    50044, 57648, 57636, 50008, 50040, 57651, 0,     57650, 50004, 50038, 50006, 50043,
    50024, 50021, 50023, 50022, 57665, 50007, 57643, 50033, 50045, 59392, 57649, 57641,
    57632, 57664, 57606, 57603, 57642, 50016, 50017, 50036, 50019, 50020, 50048, 50047,
    57667, 50018, 0,     0};

std::string_view sectionOf(Bar bar)
{
    return bar == Bar::ToolBar ? settings::section::ToolBar : settings::section::ToolBox;
}

} // namespace

std::span<const int> defaultButtons(Bar bar)
{
    if (bar == Bar::ToolBar)
        return kToolBarDefault;
    return kToolBoxDefault;
}

std::vector<int> loadButtonList(settings::Store& store, Bar bar)
{
    const std::string_view section = sectionOf(bar);
    int count = store.readInt(section, "NumButtons", settings::key::kNoButtonList);
    // A negative count means that no list was stored. A stored 0 is a real empty list and is
    // returned as such, not replaced by the default.
    if (count < 0) {
        const auto list = defaultButtons(bar);
        store.writeInt(section, "NumButtons", static_cast<int>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i)
            store.writeInt(section, settings::buttonsKey(static_cast<int>(i)), list[i]);
        return {list.begin(), list.end()};
    }
    // Limits a stored count that is too large before any keys are read.
    count = std::min(count, kMaxButtons);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(store.readInt(section, settings::buttonsKey(i), 0));
    return ids;
}

void saveButtonList(settings::Store& store, Bar bar, std::span<const int> ids)
{
    const std::string_view section = sectionOf(bar);
    // Ids past the limit are dropped, and the stored count is the shortened one, so it matches the
    // keys written below.
    const std::size_t count = std::min(ids.size(), std::size_t(kMaxButtons));
    store.writeInt(section, "NumButtons", static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        store.writeInt(section, settings::buttonsKey(static_cast<int>(i)), ids[i]);
}

void setButtonSizeId(settings::Store& store, Bar bar, int sizeId)
{
    store.set(bar == Bar::ToolBar ? settings::key::ToolBarID : settings::key::ToolBoxID, sizeId);
}

int buttonSizeId(const settings::Store& store, Bar bar)
{
    const int id = store.get(bar == Bar::ToolBar ? settings::key::ToolBarID
                                                 : settings::key::ToolBoxID);
    return id == 201 || id == 202 ? id : 200;
}

int picturePosition(int commandId)
{
    // The table uses 0 for its unused positions, so without this test a separator would be found
    // at position 30.
    if (commandId == 0)
        return kNoPicture;
    const auto it = std::find(kPictures.begin(), kPictures.end(), commandId);
    return it == kPictures.end() ? kNoPicture : static_cast<int>(it - kPictures.begin());
}

int pictureCommand(int position)
{
    return position >= 0 && position < 64 ? kPictures[position] : 0;
}

PixelSize pictureSize(int sizeId)
{
    switch (sizeId) {
    case 201: return {24, 22};
    case 202: return {34, 32};
    default: return {16, 15};
    }
}

PixelSize buttonSize(int sizeId, bool atStart)
{
    // The small size would come to 22 x 21 by the sum below. Any id other than 201 and 202 counts
    // as small here, as in pictureSize().
    if (atStart && sizeId != 201 && sizeId != 202)
        return {24, 22};
    const PixelSize p = pictureSize(sizeId);
    return {p.width + 6, p.height + 6};
}

int ToolBoxGrid::rows() const
{
    const int c = std::max(columns, 1);
    // Rounds up, so a part-filled last row counts: 23 buttons in 5 columns give 27 / 5 = 5 rows.
    return (buttons + c - 1) / c;
}

PixelSize ToolBoxGrid::windowSize() const
{
    const int c = std::max(columns, 1);
    // The final + 1 is the outer edge that the last button shares with no one. With 5 columns of
    // 22-pixel buttons the width is 21 * 5 + 6 + 6 + 1 = 118.
    return {(button.width - 1) * c + kLeft + kRight + 1,
            kTop + kBottom + (button.height - 1) * rows() + 1};
}

PixelSize ToolBoxGrid::origin(int index) const
{
    const int c = std::max(columns, 1);
    // Button 7 of 5 columns is in column 2, row 1; at 22 x 21 its corner is 6 + 2 * 21 = 48, 17 +
    // 1 * 20 = 37.
    return {kLeft + (index % c) * (button.width - 1), kTop + (index / c) * (button.height - 1)};
}

int ToolBoxGrid::hitTest(int x, int y) const
{
    // A button size below 2 would make the step zero or negative, and the divisions below need a
    // positive one.
    if (x < kLeft || y < kTop || button.width < 2 || button.height < 2)
        return -1;
    const int c = std::max(columns, 1);
    // A shared edge belongs to the button on its right: with 22-pixel buttons, x = 27 gives 21 /
    // 21 = column 1. Rows work the same way.
    const int col = (x - kLeft) / (button.width - 1);
    const int row = (y - kTop) / (button.height - 1);
    if (col >= c || row >= rows())
        return -1;
    const int index = row * c + col;
    // The last row may have empty cells: with 23 buttons in 5 columns, row 4, column 3 is index
    // 23, which is no button.
    return index < buttons ? index : -1;
}

int ToolBoxGrid::columnsForWidth(int width) const
{
    const int step = std::max(button.width - 1, 1);
    // Undoes the width sum of windowSize(), rounding down: (118 - 13) / 21 = 5. There are never
    // more columns than buttons, and the inner max() keeps the upper bound from falling below the
    // lower one.
    return std::clamp((width - kLeft - kRight - 1) / step, 1, std::max(buttons, 1));
}

int ToolBoxGrid::columnsForHeight(int height) const
{
    const int step = std::max(button.height - 1, 1);
    // Finds how many whole rows fit, then the fewest columns that hold all buttons in them. For
    // 21-pixel buttons a height of 124 gives (124 - 24) / 20 = 5 rows, and 23 buttons then need 5
    // columns.
    const int rowsWanted = std::max((height - kTop - kBottom - 1) / step, 1);
    const int n = std::max(buttons, 1);
    return std::max((n + rowsWanted - 1) / rowsWanted, 1);
}

} // namespace tarvelo::app
