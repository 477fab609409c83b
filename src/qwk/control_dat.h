#pragma once
// CONTROL.DAT of a QWK packet, read line by line in the old text mode.
// Whole lines are read and cut to their fields' widths, so a line longer
// than a field never shifts the lines after it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarvelo::qwk {

// Lines 1 to 7.
struct ControlHead {
    std::string systemName;   // line 1, at most 62, trailing controls removed
    std::string sysopName;    // line 4, at most 40
    std::string registration; // line 5 before the comma, at most 8
    std::string bbsId;        // line 5 after the comma, at most 8
    std::string userName;     // line 7, trailing blanks removed, at most 42
};

struct Conference {
    std::string number; // normalised: its decimal value written in decimal
    std::string name;   // trailing blanks and controls removed, at most 49
};

inline constexpr std::size_t kSystemNameWidth = 62;
inline constexpr std::size_t kSysopNameWidth = 40;
inline constexpr std::size_t kRegistrationWidth = 8;
inline constexpr std::size_t kBbsIdWidth = 8;
inline constexpr std::size_t kUserNameWidth = 42;
inline constexpr std::size_t kConferenceNameWidth = 49;
inline constexpr std::size_t kReaderFileWidth = 12;

class ControlDatReader {
public:
    explicit ControlDatReader(const std::filesystem::path& file);

    bool isOpen() const { return file_ != nullptr; }

    // A line that is missing leaves its field empty.
    ControlHead readHead();
    // Lines 8 to 11: the conference count (line 11 + 1), 0 when absent.
    std::int64_t readConferenceCount();
    // The next number and name pair; nullopt at the end of the file.
    std::optional<Conference> nextConference();
    // Welcome, news, goodbye; a name that is not a plain file name is empty.
    std::array<std::string, 3> readReaderFiles();

    // The next line without its line end; nullopt at the end of the file.
    // Bytes beyond the longest field any line feeds are dropped.
    std::optional<std::string> nextLine();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool ended_ = false;
};

} // namespace tarvelo::qwk
