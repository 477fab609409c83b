/*
 * Finds reply directories left under the temporary root, offers to pack them, and then sweeps the
 * root. recoverAndSweep drives it: findUnsavedReplies collects the candidates, recoveryQuestion
 * words the prompt, and recoverReplies packs them one by one through the upload engine. Entries
 * that were not packed are passed to sweepKeeping, which holds locks on them during the sweep. The
 * order matters, since the sweep may only run once the list of directories to keep is complete.
 */
#include "app/recovery.h"

#include <optional>
#include <system_error>

#include "app/messages.h"
#include "app/packet_files.h"
#include "bluewave/packet_files.h"
#include "packets/archiver.h"
#include "packets/temp_dirs.h"
#include "platform/cp437.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "settings/keys.h"
#include "upload/save_replies.h"

namespace tarvelo::app {

namespace fs = std::filesystem;

namespace {

std::string trimControlTail(std::string text)
{
    // Cuts blanks as well as control characters, since a blank is 32. The cast keeps CP437 letters
    // from 128 up from turning negative where char is signed, which would cut them off too.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.pop_back();
    return text;
}

std::string beforeLast(const std::string& name, char c)
{
    const auto pos = name.rfind(c);
    return pos == std::string::npos ? name : name.substr(0, pos);
}

std::string beforeFirst(const std::string& name, char c)
{
    const auto pos = name.find(c);
    return pos == std::string::npos ? name : name.substr(0, pos);
}

std::string boardName(const fs::path& mail, const std::string& entry)
{
    // "HOME.rpy" gives "HOME", which leads to HOME.Inf. When that copy cannot be read, the bare
    // "HOME" is shown as the board's name.
    const std::string base = beforeLast(entry, '.');
    if (auto header = bluewave::readInfHeader(mail / (base + ".Inf")))
        return platform::cp437ToUtf8(trimControlTail(header->systemName()));
    return base;
}

RecoveryResult recoverOne(const UnsavedReplies& item, const fs::path& tempRoot,
                          const settings::Store& store, platform::Prompter& prompter,
                          platform::Yield& yield)
{
    // The result starts out as PackFailed, so a save status other than Saved needs no handling of
    // its own further down.
    RecoveryResult result{item.entry, RecoveryOutcome::PackFailed, {}};
    const std::string id = beforeFirst(item.entry, '.');
    const fs::path inf = mailFolder(store) / (id + ".Inf");
    // A missing .Inf and an unreadable one both end as nullopt, and so as NoBoardCopy.
    const auto header = platform::fileExists(inf) ? bluewave::readInfHeader(inf) : std::nullopt;
    if (!header) {
        prompter.tell(std::string(text::CantRecoverWithout) + inf.string());
        result.outcome = RecoveryOutcome::NoBoardCopy;
        return result;
    }
    const auto commands = packets::selectCommands(
        static_cast<packets::ArchiveType>(header->archiveType()), store);
    upload::SaveRequest request;
    request.replyDir = tempRoot / item.entry;
    request.packetId = id;
    // Only a flag of 0 means Blue Wave; every other value is taken as Qwk.
    request.kind = header->qwkFlag() == 0 ? upload::PacketKind::BlueWave : upload::PacketKind::Qwk;
    request.header = *header;
    request.closeTemplate = commands.close;
    request.openTemplate = commands.open;
    request.replyFolder = store.get(settings::key::ReplyPath);
    const auto saved = upload::saveReplies(request, prompter, yield);
    // The path is passed on whatever the status is, so callers must look at the outcome before
    // relying on the packet.
    result.replyPacket = saved.packet;
    if (saved.status == upload::SaveStatus::Saved)
        result.outcome = RecoveryOutcome::Packed;
    return result;
}

} // namespace

std::vector<UnsavedReplies> findUnsavedReplies(const settings::Store& store)
{
    const fs::path root = packets::temporaryRoot(store);
    const fs::path mail = mailFolder(store);
    std::vector<UnsavedReplies> found;
    for (const auto& entry : platform::findEntries(root, "*.rpy", platform::EntryKind::Directory)) {
        const fs::path dir = root / entry;
        // In a shared Temp Dir another user's replies are not ours to send.
        if (!platform::isOwnDirectory(dir) || platform::isDirectoryLockedByOther(dir))
            continue;
        // A directory skipped here is never offered, and it does not reach the keep list either,
        // so nothing in this code shields it from the sweep.
        if (platform::findEntries(dir, "*.upl", platform::EntryKind::File).empty())
            continue;
        found.push_back({entry, boardName(mail, entry)});
    }
    return found;
}

std::string recoveryQuestion(const std::vector<UnsavedReplies>& found)
{
    std::string question(text::UnsavedRepliesFrom);
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The joining word goes before each name but the first: three boards read "A and B and C".
        if (i > 0)
            question += text::UnsavedRepliesAnd;
        question += found[i].board;
    }
    return question + std::string(text::UnsavedRepliesQuestion);
}

std::vector<RecoveryResult> recoverReplies(const std::vector<UnsavedReplies>& found,
                                           const settings::Store& store,
                                           platform::Prompter& prompter,
                                           platform::Yield& yield)
{
    const fs::path root = packets::temporaryRoot(store);
    std::vector<RecoveryResult> results;
    // Results stand in the order of the input, one for each item. A board that fails does not stop
    // the ones after it.
    for (const auto& item : found)
        results.push_back(recoverOne(item, root, store, prompter, yield));
    return results;
}

std::size_t sweepKeeping(const settings::Store& store, const std::vector<fs::path>& keep)
{
    // The sweep passes over directories that a live lock holds, ours included.
    std::vector<std::unique_ptr<platform::DirectoryLock>> held;
    for (const auto& dir : keep)
        if (auto lock = platform::DirectoryLock::acquire(dir))
            held.push_back(std::move(lock));
    // The locks in `held` must last until the sweep is over. They do, because the return value is
    // computed before the local vector is destroyed.
    return packets::sweepLeftovers(store);
}

void recoverAndSweep(const settings::Store& store, platform::Prompter& prompter,
                     platform::Yield& yield)
{
    const auto found = findUnsavedReplies(store);
    std::vector<fs::path> keep;
    if (!found.empty()) {
        const platform::Message question{recoveryQuestion(found), {}, platform::Buttons::YesNo,
                                         platform::Icon::Question, 0};
        // Any answer but Yes leaves `keep` empty, so the sweep below gets no directories to spare.
        if (prompter.ask(question) == platform::Answer::Yes) {
            const fs::path root = packets::temporaryRoot(store);
            for (const auto& result : recoverReplies(found, store, prompter, yield)) {
                if (result.outcome == RecoveryOutcome::Packed)
                    continue;
                // For NoBoardCopy the user has already been told in recoverOne, so only PackFailed
                // gets a message here. Both outcomes are kept.
                if (result.outcome == RecoveryOutcome::PackFailed)
                    prompter.tell(std::string(text::RecoveryPackFailed) + result.entry,
                                  platform::Icon::Exclamation);
                keep.push_back(root / result.entry);
            }
        }
    }
    // Runs on every path, including when nothing was found and no question was asked.
    sweepKeeping(store, keep);
}

} // namespace tarvelo::app
