#pragma once
// How the reply engine reads the text of a window: the lines as wrapped on
// screen (the saved file and the quote hold them so), and the whole text of
// the reply editor. The gui's views implement these; all text is CP437.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::replies {

class DisplayLines {
public:
    virtual ~DisplayLines() = default;
    // Every line as the window shows it, without line ends.
    virtual std::vector<std::string> displayLines() const = 0;
};

// The reply editor (the lower pane of the Write Window).
class ReplyTextPane : public DisplayLines {
public:
    // The text as typed, CR LF between lines.
    virtual std::string text() const = 0;
    virtual void setText(std::string text) = 0;
    // Why the text cannot be saved as it stands (UTF-8, for the user); empty
    // when it can. An editor that holds characters with no CP437 form says
    // so here instead of letting them be lost.
    virtual std::string cannotSave() const { return {}; }
};

// Lines split at CR LF (or LF alone), never wrapped. Like an edit control,
// a text ending in a line end has an empty last line, and no text is one
// empty line.
std::vector<std::string> splitLines(std::string_view text);

// Lines held as values: a message view read once, or a test.
class LineList final : public DisplayLines {
public:
    LineList() = default;
    explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    static LineList fromText(std::string_view text) { return LineList(splitLines(text)); }
    std::vector<std::string> displayLines() const override { return lines_; }

private:
    std::vector<std::string> lines_;
};

// The editor a reply document uses until the Write Window gives it its own:
// tests and windowless work (export) go through it.
class PlainTextPane final : public ReplyTextPane {
public:
    std::string text() const override { return text_; }
    void setText(std::string text) override { text_ = std::move(text); }
    std::vector<std::string> displayLines() const override { return splitLines(text_); }

private:
    std::string text_;
};

} // namespace tarvelo::replies
