/*
 * Judges an entry by its header alone: name first, then links, then file type, and the first rule
 * broken gives the reason.
 */
#include "entry_rules.h"

#include "messages.h"

#include <archive_entry.h>

#include <algorithm>

namespace tquz {
namespace {

bool hasDotDotComponent(std::string_view path)
{
    while (!path.empty()) {
        const auto slash = path.find('/');
        // Whole components are compared, so "a/../b" is caught while "a..b" passes. Without a
        // further slash, substr takes the rest, which covers a final "..".
        if (path.substr(0, slash) == "..")
            return true;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return false;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<std::string_view> unsafeEntryReason(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    if (!name || !*name)
        return msg::kUnnamedEntry;
    const std::string_view path(name);
    if (path.front() == '/')
        return msg::kAbsolutePath;
    if (hasDotDotComponent(path))
        return msg::kLeadsOutside;
    // A hard link can carry the type of a regular file, which the switch below would accept.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return msg::kIsALink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return std::nullopt;
    case AE_IFLNK:
        return msg::kIsALink;
    default:
        return msg::kNotFileOrFolder;
    }
}

bool sameDosName(std::string_view a, std::string_view b)
{
    // Names of different length are never equal.
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace tquz
