#pragma once

#include <optional>
#include <string_view>

struct archive_entry;

namespace tquz {

// Why an archive entry may not be extracted, or nothing when it is safe:
// only regular files and folders under a relative path without "..".
std::optional<std::string_view> unsafeEntryReason(archive_entry* entry);

// Archive names compare like DOS names: ASCII letters without regard to case.
bool sameDosName(std::string_view a, std::string_view b);

}  // namespace tquz
