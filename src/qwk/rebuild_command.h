#pragma once
// Areas / Rebuild Indices (command 50055) of a QWK packet: after a warning,
// the index files are rebuilt from MESSAGES.DAT and the packet is converted
// again.

#include <string_view>

#include "qwk/conversion.h"

namespace tarvelo::qwk {

struct RebuildCommandResult {
    bool ran = false; // false when the user answered No
    ConversionResult conversion;
    // Personal.Idx and the list index files are gone and the message set
    // may have changed: the caller enters the packet again, as on open.
    bool mustReenter() const { return ran && conversion.converted; }
};

// login and alias: the names of the packet's .INF header.
RebuildCommandResult rebuildIndices(const ConversionSetup& setup, std::string_view login,
                                    std::string_view alias);

// Removes Personal.Idx and the list index files (IDXXXXXX) of the packet
// directory; both describe the message set as it was before.
void removeReadingIndexes(const std::filesystem::path& packetDir);

} // namespace tarvelo::qwk
