#pragma once
// The QWK conversion as the packet document calls it.

#include <filesystem>

#include "bluewave/doc_hooks.h"
#include "platform/prompter.h"
#include "qwk/progress.h"
#include "qwk/rebuild_command.h"
#include "settings/settings.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::qwk {

class QwkConverter final : public bluewave::QwkConversion {
public:
    QwkConverter(const settings::Store& store, platform::Prompter& prompter, platform::Yield& yield,
                 Progress& progress);

    // Converts doc's packet directory with the progress window shown; sets
    // the packet id (the BBS id) and the personal count.
    bool convert(bluewave::CTarveloDoc& doc) override;
    // File New found the board's .Rep: asks whether to open it (No deletes
    // it), then unpacks it into doc's reply directory and imports its .Msg.
    bool importReplyPacket(bluewave::CTarveloDoc& doc, const std::filesystem::path& repPacket) override;

    // Rebuild Indices on doc's packet. When the result says so, the caller
    // enters the packet again.
    RebuildCommandResult rebuildIndices(bluewave::CTarveloDoc& doc);

private:
    ConversionSetup setupFor(const bluewave::CTarveloDoc& doc) const;

    const settings::Store& store_;
    platform::Prompter& prompter_;
    platform::Yield& yield_;
    Progress& progress_;
};

} // namespace tarvelo::qwk
