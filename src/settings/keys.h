#pragma once
// Every section and key of the settings file, with its default.

#include "settings/settings.h"

namespace tarvelo::settings::key {

// [Paths]
inline constexpr StringKey DefaultMailPath{"Paths", "DefaultMailPath", ""};
inline constexpr StringKey ReplyPath{"Paths", "ReplyPath", ""};
// Empty or absent means the default temporary root: use Store::tempRoot().
inline constexpr StringKey TempDir{"Paths", "Temp Dir", ""};

// [Packers] - archiver command templates; %f = archive, %d = directory or files.
inline constexpr StringKey OpenZip{"Packers", "OpenZip", "Tquz.Exe %f %d -o"};
inline constexpr StringKey CloseZip{"Packers", "CloseZip", "Tquz.Exe %f %d -c"};
inline constexpr StringKey OpenLzh{"Packers", "OpenLzh", "Tquz.Exe %f %d -o"};
inline constexpr StringKey CloseLzh{"Packers", "CloseLzh", "lha.Exe a /m %f %d/"};
inline constexpr StringKey OpenArj{"Packers", "OpenArj", "arj.Exe e %f %d"};
inline constexpr StringKey CloseArj{"Packers", "CloseArj", "arj.Exe u %f %d"};

// (the rest of the table follows)

} // namespace tarvelo::settings::key
