#pragma once

namespace tarvelo::upload {

// The kind of the open packet: its replies leave as a Blue Wave .New or,
// for a converted QWK packet, as a .REP.
enum class PacketKind { Qwk = 0, BlueWave = 1 };

} // namespace tarvelo::upload
