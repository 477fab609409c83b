#pragma once
// Replies left behind by a run that did not close its packet: a reply
// directory ("*.rpy" under the temporary root) that still holds a .upl.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::app {

struct UnsavedReplies {
    std::string entry; // directory name, e.g. "HOME.rpy"
    std::string board; // system name from the mail folder's .Inf copy, UTF-8
};

// In directory order; directories another running instance holds are left out.
std::vector<UnsavedReplies> findUnsavedReplies(const settings::Store& store);

// "Unsaved Replies from A and B are in your temp directory.\r\n..."
std::string recoveryQuestion(const std::vector<UnsavedReplies>& found);

enum class RecoveryOutcome {
    Packed,      // the reply packet was written and checked on disk
    NoBoardCopy, // told "Can't recover without ..."
    PackFailed,  // upload files, archiver or the packet check failed
};

struct RecoveryResult {
    std::string entry;
    RecoveryOutcome outcome;
    std::filesystem::path replyPacket;
};

// Packs each board's replies into its reply packet in `ReplyPath`.
std::vector<RecoveryResult> recoverReplies(const std::vector<UnsavedReplies>& found,
                                           const settings::Store& store,
                                           platform::Prompter& prompter,
                                           platform::Yield& yield);

// The whole start-up step: ask, recover on Yes, then sweep the leftovers.
// Reply directories whose replies were not packed survive the sweep, so a
// later start can offer them again; No discards them, as the user chose.
void recoverAndSweep(const settings::Store& store, platform::Prompter& prompter,
                     platform::Yield& yield);

// The sweep, leaving the given directories alone.
std::size_t sweepKeeping(const settings::Store& store,
                         const std::vector<std::filesystem::path>& keep);

} // namespace tarvelo::app
