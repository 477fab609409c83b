#pragma once
// Every section and key of the settings file, with its default.

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tarvelo::settings {

namespace section {
inline constexpr std::string_view Settings = "Settings";
inline constexpr std::string_view Paths = "Paths";
inline constexpr std::string_view Packers = "Packers";
inline constexpr std::string_view PickLists = "Pick Lists";
inline constexpr std::string_view Sounds = "Sounds";
inline constexpr std::string_view Search = "Search";
inline constexpr std::string_view ReadFont = "ReadFont";
inline constexpr std::string_view PrintFont = "PrintFont";
inline constexpr std::string_view ReplyFont = "ReplyFont";
inline constexpr std::string_view Screen = "Screen";
inline constexpr std::string_view ReadWindow = "Read Window";
inline constexpr std::string_view WriteWindow = "Write Window";
inline constexpr std::string_view ToolBox = "ToolBox";
inline constexpr std::string_view ToolBar = "ToolBar";
inline constexpr std::string_view UserAccelTable = "User Accel Table";
inline constexpr std::string_view RecentFileList = "Recent File List";
} // namespace section

namespace key {

// [Settings] - three-way choices: 0 no (always open), 1 yes (always delete), 2 ask.
inline constexpr IntKey DefaultSort{"Settings", "DefaultSort", 0}; // 0 number, 1 to, 2 from, 3 subject
inline constexpr IntKey JumpAreas{"Settings", "JumpAreas", 1};
inline constexpr IntKey ShowAllAreas{"Settings", "ShowAllAreas", 0};
inline constexpr IntKey WrapAreas{"Settings", "Wrap Areas", 0};
inline constexpr IntKey SaveLast{"Settings", "SaveLast", 2};
inline constexpr IntKey DeleteOnClose{"Settings", "DeleteOnClose", 0};
inline constexpr IntKey AskSaveReply{"Settings", "AskSaveReply", 0};
inline constexpr IntKey ReplyHandling{"Settings", "Reply Handling", 2};
// One key, two readers with their own defaults: the packet Open and Delete
// dialogs preselect Qwk, the Setup page Blue Wave (0 Blue Wave, 1 Qwk,
// 2 Mail Packets, 3 All Files).
inline constexpr IntKey DefaultPacketFileDialog{"Settings", "DefaultPacket", 1};
inline constexpr IntKey DefaultPacketSetup{"Settings", "DefaultPacket", 0};
inline constexpr IntKey IgnoreAllCaps{"Settings", "IgnoreAllCaps", 0};
inline constexpr StringKey QuoteHeader{"Settings", "QuoteHeader", ""};
inline constexpr StringKey QuotePrefix{"Settings", "QuotePrefix", "%f%l>"};
inline constexpr StringKey Signature{"Settings", "Signature", ""};
inline constexpr IntKey AutoSign{"Settings", "AutoSign", 0};
inline constexpr IntKey BreakBetweenMessages{"Settings", "BreakBetweenMessages", 1};
// Kept beside the recent-file list; written only when not 0.
inline constexpr IntKey PreviewPages{"Settings", "PreviewPages", 0};

// [Paths]
inline constexpr StringKey DefaultMailPath{"Paths", "DefaultMailPath", ""};
inline constexpr StringKey ReplyPath{"Paths", "ReplyPath", ""};
inline constexpr StringKey ExportMsgPath{"Paths", "ExportMsgPath", ""};
inline constexpr StringKey SpellDict{"Paths", "SpellDict", ""};
// Its absence marks the first run.
inline constexpr StringKey TarveloDirectory{"Paths", "Tarvelo Directory", ""};
// Empty or absent means the default temporary root: use Store::tempRoot().
inline constexpr StringKey TempDir{"Paths", "Temp Dir", ""};
inline constexpr StringKey AnsiViewer{"Paths", "Ansi Viewer", ""};

// [Packers] - archiver command templates; %f = archive, %d = directory or files.
inline constexpr StringKey OpenZip{"Packers", "OpenZip", "Tquz.Exe %f %d -o"};
inline constexpr StringKey CloseZip{"Packers", "CloseZip", "Tquz.Exe %f %d -c"};
// Not the DOS lha line: lhasa takes no target directory in that form.
inline constexpr StringKey OpenLzh{"Packers", "OpenLzh", "Tquz.Exe %f %d -o"};
inline constexpr StringKey CloseLzh{"Packers", "CloseLzh", "lha.Exe a /m %f %d/"};
inline constexpr StringKey OpenArj{"Packers", "OpenArj", "arj.Exe e %f %d"};
inline constexpr StringKey CloseArj{"Packers", "CloseArj", "arj.Exe u %f %d"};

// The most a packet may unpack to, in megabytes; zero or less means the
// default. Never more than the free space of the temporary root.
inline constexpr IntKey UnpackLimitMB{"Packers", "UnpackLimitMB", 4096};

// [Pick Lists]
inline constexpr StringKey MsgToPickList{"Pick Lists", "MsgToPickList", ""};
inline constexpr StringKey SubjPickList{"Pick Lists", "SubjPickList", ""};
// Older files spell it "TaglineFile"; keys match without regard to case.
// The Tag Line dialog reads it with kTagLinesFallback instead of "".
inline constexpr StringKey TagLineFile{"Pick Lists", "TagLineFile", ""};
inline constexpr std::string_view kTagLinesFallback = "TagLines.txt";
inline constexpr StringKey Editor{"Pick Lists", "Editor", "xdg-open"};
inline constexpr StringKey FromFilter{"Pick Lists", "FromFilter", ""};
inline constexpr StringKey ToFilter{"Pick Lists", "ToFilter", ""};
inline constexpr StringKey SubjectFilter{"Pick Lists", "SubjectFilter", ""};

// [Sounds]
inline constexpr IntKey EnableSound{"Sounds", "Enable Sound", 0};
inline constexpr StringKey PersonalMail{"Sounds", "Personal Mail", ""};

// [Search] - bit 0 from, bit 1 to, bit 2 subject, bit 3 text, bit 4 every area; history in Last1..Last10.
inline constexpr IntKey SearchAttributes{"Search", "Attributes", 0};
inline constexpr int kSearchHistorySize = 10;

// [Screen] - main frame rectangle and bar visibility (1 shown, 0 hidden).
inline constexpr IntKey ScreenLeft{"Screen", "Left", 0};
inline constexpr IntKey ScreenTop{"Screen", "Top", 22};
inline constexpr IntKey ScreenRight{"Screen", "Right", 640};
inline constexpr IntKey ScreenBottom{"Screen", "Bottom", 400};
inline constexpr IntKey ScreenToolBar{"Screen", "ToolBar", 1};
inline constexpr IntKey ScreenStatusBar{"Screen", "StatusBar", 1};
inline constexpr IntKey ScreenToolBox{"Screen", "ToolBox", 1};
// View / Show Control Lines of the Read Window (1 shown, 0 hidden).
inline constexpr IntKey ScreenControlLines{"Screen", "ControlLines", 0};

// [Read Window], [Write Window] - the rectangle's default is the window's
// current one, so the caller passes it in.
struct WindowPlacementKeys {
    std::string_view section;
    constexpr IntKey left(int current) const { return {section, "Left", current}; }
    constexpr IntKey top(int current) const { return {section, "Top", current}; }
    constexpr IntKey right(int current) const { return {section, "Right", current}; }
    constexpr IntKey bottom(int current) const { return {section, "Bottom", current}; }
    constexpr IntKey zoomed() const { return {section, "Zoomed", 0}; }
};
inline constexpr WindowPlacementKeys ReadWindow{"Read Window"};
inline constexpr WindowPlacementKeys WriteWindow{"Write Window"};

// Button sizes of both bars: 200 small, 201 medium, 202 large.
inline constexpr int kSmallButtons = 200;

// Loaders read NumButtons with this default; a negative count means no list
// is stored yet and the bar's default list is written.
inline constexpr int kNoButtonList = -1;

// [ToolBox]
inline constexpr IntKey ToolBoxID{"ToolBox", "ToolBoxID", kSmallButtons};
inline constexpr IntKey ToolBoxColumns{"ToolBox", "Columns", 2};
inline constexpr IntKey ToolBoxNumButtons{"ToolBox", "NumButtons", kNoButtonList};
// A fresh tool box stands near the right edge, a third of the way down.
constexpr IntKey ToolBoxLeft(int screenWidth) { return {"ToolBox", "Left", screenWidth - 100}; }
constexpr IntKey ToolBoxTop(int screenHeight) { return {"ToolBox", "Top", screenHeight / 3}; }

// [ToolBar] - the frame sizes the bar from NumButtons with 30; the list
// loader reads it with kNoButtonList.
inline constexpr IntKey ToolBarID{"ToolBar", "ToolBarID", kSmallButtons};
inline constexpr IntKey ToolBarNumButtons{"ToolBar", "NumButtons", 30};

// [User Accel Table] - Key0.. hold "code,flags,command".
inline constexpr IntKey NumKeys{"User Accel Table", "NumKeys", 0};

// [Recent File List] - File1..File4.
inline constexpr int kRecentFileCount = 4;

// [ReadFont], [PrintFont], [ReplyFont]: see fonts.h.

} // namespace key

// Names of the numbered keys. Tool bar, tool box and accelerator positions
// count from 0, the way their loaders read them; the find history and the
// recent-file list count from 1.
std::string buttonsKey(int position); // "Buttons%d"
std::string accelKey(int position);   // "Key%d"
std::string searchLastKey(int n);     // "Last%d", 1..10
std::string recentFileKey(int n);     // "File%d", 1..4

} // namespace tarvelo::settings
