#pragma once
// The layout of a saved reply text file: the editor's lines, the signature
// and the tear block; and reading a stored reply back into the text the
// editor starts with, its tagline recovered.

#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_hooks.h"

namespace tarvelo::replies {

using bluewave::PacketKind;

// A display line longer than this is cut in the file.
inline constexpr std::size_t kSavedLineWidth = 99;
// The QWK marker line is cut to this.
inline constexpr std::size_t kQwkMarkerWidth = 78;

// " * Tarvelo 1.20 *"
std::string productLine();

// CR LF, the product line, CR LF and "... tagline" (Blue Wave); CR LF, "---",
// CR LF and " * TQ  * tagline" cut to 78 (QWK). No line end after the last.
std::string tearBlock(PacketKind kind, std::string_view tagline);

// Every line cut to 99 with CR LF, then CR LF and the signature when there
// is one, then the tear block.
std::string replyFileText(const std::vector<std::string>& lines, std::string_view signature,
                          PacketKind kind, std::string_view tagline);

struct StoredText {
    std::string text;
    std::string tagline;
};

// Takes the tear block off a stored reply's text and recovers its tagline.
// A text without a tear block comes back as it was.
StoredText stripTearBlock(std::string_view text, PacketKind kind);

// The text the editor starts with for a stored reply: tear block off, the
// signature off when the text ends with it, trailing empty lines dropped,
// so saving it again writes the same file.
StoredText storedReplyText(std::string_view fileText, PacketKind kind, std::string_view signature);

// Drops CR LF pairs at the end.
std::string dropTrailingLineEnds(std::string_view text);

} // namespace tarvelo::replies
