// CONTROL.DAT read line by line over garbage, as the conversion reads it,
// and the QWK header field decoders over the same bytes as a 128-byte block.

#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "qwk/control_dat.h"
#include "qwk/qwk_format.h"
#include "qwk/reply_import.h"

namespace {

using namespace tarvelo::qwk;
using tarvelo::fuzz::keep;

// One reader is carried through the whole file: head, conference count, conferences, reader file
// names, then whatever lines remain. The calls keep that order because each takes up where the
// last one stopped.
void readControl(const std::filesystem::path& file)
{
    ControlDatReader control(file);
    const ControlHead head = control.readHead();
    for (const std::string* s : {&head.systemName, &head.sysopName, &head.registration, &head.bbsId,
                                 &head.userName})
        keep(*s);
    const std::int64_t count = control.readConferenceCount();
    // The count comes from garbage, so it only caps the loop: the first conference that does not
    // read ends it, and a zero or negative count skips it.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto conference = control.nextConference();
        if (!conference)
            break;
        keep(conference->number);
        keep(conference->name);
    }
    for (const std::string& name : control.readReaderFiles())
        keep(name);
    while (const auto line = control.nextLine())
        keep(*line);
}

void decodeHeader(std::string_view bytes)
{
    const auto header =
        MessageHeader::fromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    keep(static_cast<std::uint64_t>(decimalValue(bytes)));
    // Starts as zeros, so short input is padded: the two bytes 41 42 give 41 42 00 00.
    std::array<std::uint8_t, 4> mbf{};
    for (std::size_t i = 0; i < mbf.size() && i < bytes.size(); ++i)
        mbf[i] = static_cast<std::uint8_t>(bytes[i]);
    // The comparison yields 0 or 1. Casting the decoded number itself would be undefined when it
    // does not fit the integer.
    keep(static_cast<std::uint64_t>(mbfValue(mbf) != 0.0));
    keep(headerOffsetOf(mbf).value_or(0));
    keep(trimmedField(header, MessageHeader::kTo, kNameLength));
    // 200 is wider than a whole 128-byte block, so this asks for a field that runs past the
    // header's end.
    keep(trimmedField(header, MessageHeader::kFrom, 200));
    keep(dateText(header));
    keep(ftiFlagsOf(header.status()) + isPrivateStatus(header.status()));
    keep(static_cast<std::uint64_t>(statedBlockCount(header)));
    const std::string to = header.field(MessageHeader::kTo, MessageHeader::kNameWidth);
    keep(isPersonalExact(to, "SYSOP", "") + isPersonalPrefix(to, "A", "B"));
    keep(withoutTrailingBlanks(bytes));
    keep(withoutTrailingControls(bytes));
    keep(replyRecordFrom(header, "FUZZ.1").echoTag());
    keep(replyConference(header));
    keep(replyDate(header));
    keep(replyText(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once per process. Each run rewrites the same CONTROL.DAT, and writeFile() truncates it,
    // so a longer earlier input leaves no tail behind.
    static const auto dir = tarvelo::fuzz::freshDir("control");
    const std::string_view bytes = tarvelo::fuzz::asText(data, size);
    const auto file = dir / "CONTROL.DAT";
    tarvelo::fuzz::writeFile(file, bytes);
    readControl(file);
    decodeHeader(bytes);
    return 0;
}
