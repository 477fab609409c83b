#include "settings/settings.h"

#include <charconv>
#include <climits>
#include <utility>

#include "platform/cp437.h"
#include "platform/temp_names.h"
#include "settings/keys.h"

namespace tarvelo::settings {

int parseLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // A hand-edited file may hold anything; stay in range instead of overflowing.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string cutText(std::string_view text, std::size_t max)
{
    if (text.size() <= max)
        return std::string(text);
    std::size_t n = max;
    // Settings texts are UTF-8 as typed; a half character would turn the
    // whole value into something else when it is shown or converted.
    if (platform::isValidUtf8(text)) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(text.substr(0, n));
}

Store::Store(platform::ProfileFile file) : file_(std::move(file)) {}

int Store::readInt(std::string_view section, std::string_view key, int def) const
{
    const auto value = file_.read(section, key);
    return value ? parseLeadingInt(*value) : def;
}

std::string Store::readString(std::string_view section, std::string_view key,
                              std::string_view def) const
{
    const auto value = file_.read(section, key);
    return cutText(value ? std::string_view(*value) : def, kMaxStringLength);
}

void Store::writeInt(std::string_view section, std::string_view key, int value)
{
    write(section, key, std::to_string(value));
}

void Store::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break would end the value early and turn the rest into lines of
    // their own (even a new section); keep only what one line can hold.
    write(section, key, value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3))));
}

void Store::write(std::string_view section, std::string_view key, std::string_view value)
{
    if (file_.write(section, key, value) || !report_ || reported_)
        return;
    reported_ = true;
    report_(std::string(kWriteFailureText) + file_.path().string());
}

bool Store::hasKey(std::string_view section, std::string_view key) const
{
    return file_.read(section, key).has_value();
}

std::string Store::tempRoot() const
{
    std::string dir = get(key::TempDir);
    if (!dir.empty())
        return dir;
    return platform::defaultTempRoot().string();
}

void Store::onWriteFailure(std::function<void(const std::string&)> report)
{
    report_ = std::move(report);
}

Store defaultStore()
{
    return Store(platform::ProfileFile(platform::defaultSettingsFile()));
}

} // namespace tarvelo::settings
