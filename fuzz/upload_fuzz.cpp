// The reply files read back from a reply directory: the input is read as
// .UPL, as QWK .MSG, as .REQ and as .PDQ. A reply text file named by a
// record must lie in the reply directory.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "upload/qwk_replies.h"
#include "upload/requests.h"
#include "upload/upl_file.h"

namespace {

using namespace tarvelo::upload;
using tarvelo::fuzz::keep;
namespace fs = std::filesystem;

// Calls the getters of one record, then looks up its reply text. The sums mean nothing; they only
// make each getter's result count towards what keep() stores.
void readRecord(const fs::path& dir, const UplRecord& r)
{
    keep(r.from());
    keep(r.to());
    keep(r.subject());
    keep(r.destZone() + r.destNet() + r.destNode() + r.destPoint());
    keep(r.msgAttr() + r.netAttr() + r.date() + r.replyTo() + r.areaFlags());
    keep(r.echoTag());
    keep(r.isNetmail() + r.isPrivate());
    // Finding no text is fine. A found one must have dir itself as its parent, compared as
    // written: dir/FUZZ.001 passes, dir/sub/FUZZ.001 aborts.
    if (const auto text = findReplyText(dir, r)) {
        if (text->parent_path() != dir) {
            std::fprintf(stderr, "upload: reply text %s outside the reply directory\n", text->c_str());
            std::abort();
        }
    }
}

// Reads the same file three ways: the header, single records by number, then all records at once.
// A header that does not read does not stop the other two.
void readUpl(const fs::path& dir, const fs::path& upl)
{
    if (const auto h = readUplHeader(upl)) {
        keep(h->registration());
        keep(h->versionBytes());
        keep(h->readerMajor() + h->readerMinor() + h->headerLength() + h->recordLength());
        keep(h->readerName());
        keep(h->loginName());
        keep(h->aliasName());
        keep(h->tear());
    }
    const std::uint32_t count = storedReplyCount(upl);
    // Numbers at and beyond both ends. A count of 3 tries 0, 1, 3, 4 and 4294967295; a number that
    // gives no record is passed over.
    for (const std::uint32_t n : {0u, 1u, count, count + 1, ~0u})
        if (const auto r = readReply(upl, n))
            readRecord(dir, *r);
    for (const UplRecord& r : readReplies(upl))
        readRecord(dir, r);
}

// A file that yields no message list ends here quietly, since garbage is expected to be refused.
void readMsg(const fs::path& msg)
{
    const auto messages = readQwkReplies(msg);
    if (!messages)
        return;
    for (const QwkMessage& m : *messages) {
        keep(blockCountOf(m.header));
        keep(m.header.field(QwkHeader::kTo, QwkHeader::kNameWidth));
        keep(m.header.status() + m.header.active() + m.header.conference() + m.header.logicalNumber());
        keep(m.text);
    }
}

void readPdqFile(const fs::path& pdq)
{
    const auto config = readPdq(pdq);
    if (!config)
        return;
    for (const auto& k : config->keywords)
        keep(k);
    for (const auto& f : config->filters)
        keep(f);
    for (const auto& m : config->macros)
        keep(m);
    keep(config->password);
    keep(config->passwordUse + config->flags);
    for (const auto& tag : config->areaTags)
        keep(tag);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs once per process. The two text files outlive each input because the runs below rewrite
    // only the four FUZZ files with other names.
    static const fs::path dir = [] {
        const fs::path d = tarvelo::fuzz::freshDir("upload");
        // texts a garbage record may name
        tarvelo::fuzz::writeFile(d / "FUZZ.001", "text");
        tarvelo::fuzz::writeFile(d / "fuzz.msg.txt", "text");
        return d;
    }();
    const std::string_view bytes = tarvelo::fuzz::asText(data, size);
    // Each reader gets the identical bytes under its own file name, so one input exercises all
    // four formats. The files must be written before the reads below.
    for (const char* name : {"FUZZ.UPL", "FUZZ.MSG", "FUZZ.REQ", "FUZZ.PDQ"})
        tarvelo::fuzz::writeFile(dir / name, bytes);

    readUpl(dir, dir / "FUZZ.UPL");
    readMsg(dir / "FUZZ.MSG");
    for (const std::string& name : readFileRequests(dir / "FUZZ.REQ"))
        keep(name);
    readPdqFile(dir / "FUZZ.PDQ");
    // Takes the raw bytes directly, so this decoder is reached even when the .MSG reader finds no
    // messages.
    keep(qwkText(bytes));
    return 0;
}
