#pragma once
// The settings store: every section and key the program keeps in TARVELO.INI,
// with its default. Read at the moment of use, never cached.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace tarvelo::settings {

struct IntKey {
    std::string_view section;
    std::string_view key;
    int def;
};

struct StringKey {
    std::string_view section;
    std::string_view key;
    std::string_view def;
};

// Values longer than this are cut when read (the old 260-byte buffer).
inline constexpr std::size_t kMaxStringLength = 259;

// What the user is told when the settings file cannot be written.
inline constexpr std::string_view kWriteFailureText = "Can't write the settings file ";

// The leading decimal number of a value text ("12abc" -> 12, "-3" -> -3),
// 0 when it does not begin with one; saturated to the int range.
int parseLeadingInt(std::string_view text);

// Cuts text to at most max bytes; a UTF-8 character is never split.
std::string cutText(std::string_view text, std::size_t max);

class Store {
public:
    explicit Store(platform::ProfileFile file);

    // Raw access: an absent key gives the default, a present empty one gives
    // "" (strings) or 0 (integers). Integers read as the leading decimal number.
    int readInt(std::string_view section, std::string_view key, int def) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    void writeInt(std::string_view section, std::string_view key, int value);
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    int get(const IntKey& k) const { return readInt(k.section, k.key, k.def); }
    std::string get(const StringKey& k) const { return readString(k.section, k.key, k.def); }
    void set(const IntKey& k, int value) { writeInt(k.section, k.key, value); }
    void set(const StringKey& k, std::string_view value) { writeString(k.section, k.key, value); }

    bool hasKey(std::string_view section, std::string_view key) const;

    // `Temp Dir` as the program uses it: the setting when not empty, else the
    // platform's default temporary root (TEMP, else a private per-user folder).
    std::string tempRoot() const;

    // Called once, on the first write that fails, with a message for the user.
    void onWriteFailure(std::function<void(const std::string&)> report);

    const platform::ProfileFile& file() const { return file_; }

private:
    void write(std::string_view section, std::string_view key, std::string_view value);

    platform::ProfileFile file_;
    std::function<void(const std::string&)> report_;
    bool reported_ = false;
};

// The store on the user's settings file.
Store defaultStore();

} // namespace tarvelo::settings
