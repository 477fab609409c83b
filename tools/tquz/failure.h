/*
 * Builds the messages that end a run as exceptions, and ties libarchive handles to owners that
 * free them on every way out.
 */
#pragma once

#include <archive.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tquz {

// Ends the run with exit status 1; what() is the whole message without the prefix.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(std::string_view subject, std::string_view what, std::string_view detail = {})
{
    std::string text(subject);
    text += ": ";
    text += what;
    // Without a detail the text stops at "subject: what", with no dangling colon.
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    throw Failure(text);
}

[[noreturn]] inline void failErrno(std::string_view subject, std::string_view what, int err)
{
    fail(subject, what, std::strerror(err));
}

inline std::string archiveError(archive* a)
{
    // libarchive gives null when no error text is set, and a std::string must not be built from
    // null.
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    // The result is dropped, so an error from a close done here goes unseen.
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadHandle = std::unique_ptr<archive, ReadCloser>;
using WriteHandle = std::unique_ptr<archive, WriteCloser>;

}  // namespace tquz
