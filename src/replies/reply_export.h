#pragma once
// A reply appended to a text file as the Replies list and the Write Window
// export it: four header lines, an empty line, the text, 79 hyphens.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "upload/upload_records.h"

namespace tarvelo::replies {

class CBWRepDoc;

inline constexpr std::string_view kDefaultReplyExportName = "Replys.TXT";

struct ExportedReply {
    std::string areaNumber;
    std::string areaTitle;
    upload::UplRecord record;
    std::vector<std::string> lines; // the text, one line each
};

// "Area # ..." with the date, From, To (with PVT), Subj.
std::vector<std::string> replyHeaderLines(const ExportedReply& reply, const std::tm& date);

// The document's reply with the editor's text as it is now, and its date in
// local time (the current time for a reply never saved).
ExportedReply exportedReplyOf(const CBWRepDoc& doc);
std::tm replyDate(const CBWRepDoc& doc);

// The block for one reply, CR LF line ends, CP437. date is the record's date
// in local time (the caller puts the current time in for a never-saved one).
std::string replyExportText(const ExportedReply& reply, const std::tm& date);

// The document's reply with the editor's text as it is now, appended to
// file (created when missing; UTF-8 when the file is, else CP437). False
// when it could not be written.
bool exportReply(const CBWRepDoc& doc, const std::filesystem::path& file);

} // namespace tarvelo::replies
