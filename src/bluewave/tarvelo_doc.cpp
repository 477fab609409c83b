/*
 * Takes a mail packet, already unpacked into a temporary directory, from opening to closing.
 * Opening finds the packet's id, prepares the files kept beside it and picks up replies left from
 * earlier; a new reply packet takes a shorter path of its own. The steps pass results on through
 * members: packetDir_ and packetId_ name the packet's files, replyDir_ holds the replies.
 * Documents may share the directory locks, so a lock lasts until its last holder lets go. cleanUp
 * must run only after closeSequence has succeeded, because it deletes what closing was to save.
 */
#include "bluewave/tarvelo_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "bluewave/doc_files.h"
#include "bluewave/doc_texts.h"
#include "bluewave/packet_files.h"
#include "bluewave/packet_readback.h"
#include "packets/archiver.h"
#include "packets/temp_dirs.h"
#include "packets/unpack.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "settings/keys.h"

namespace tarvelo::bluewave {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// Also the upper limit for the head that boardCopyIsCurrent can compare, since it reads that head
// into one buffer of this size.
constexpr std::size_t kCopyBlock = 4096;
// Beside the board copy while it is written; renamed over it when whole.
constexpr std::string_view kBoardCopyTemplate = "~INXXXXXX";
// The packet's copy the close archiver adds the status file to.
constexpr std::string_view kPacketCopyTemplate = "~TQXXXXXX";

std::string upper(std::string s)
{
    // The cast to unsigned char is needed: toupper is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A packet made by File New is opened by its .INF; such a path never goes
// on the recent-file list. The test looks at the extension only, so a
// folder named "x.inf" on the way does not count.
bool isInfPath(const std::string& path)
{
    const std::string name = platform::fileNameOf(path);
    // The last dot decides, so "a.inf.zip" gives ".ZIP" and is no .INF path. A name without a dot
    // is none either.
    const auto dot = name.rfind('.');
    return dot != std::string::npos && upper(name.substr(dot)) == ".INF";
}

// A folder setting as a directory to look in; empty means the working folder.
fs::path folderSetting(const settings::Store& store, const settings::StringKey& key)
{
    const std::string folder = platform::withFolderSeparator(store.get(key));
    return folder.empty() ? fs::path(".") : fs::path(folder);
}

// A file already there under another letter case is the one returned, so writing to the result
// replaces it and does not leave a second file beside it. The name as given is used only when
// nothing matches.
fs::path fileInFolder(const fs::path& folder, const std::string& name)
{
    return platform::findNoCase(folder, name).value_or(platform::joinPath(folder, name));
}

// The board copy at target already holds head followed by the packet .INF's
// bytes past the header: so it is whenever a packet is opened again or the
// board sends the same areas, and a rename over the old copy would cost the
// file system a write-out of the new one at once.
bool boardCopyIsCurrent(const fs::path& target, std::string_view head, const docfile::Fd& in,
                        std::uint64_t size)
{
    // The head comes from memory and not from in, because the packet's own .INF may have been
    // read-only and then still holds the old header bytes. Any doubt, such as a short read,
    // answers false and merely costs a rewrite.
    const docfile::Fd copy = docfile::openRead(target);
    if (!copy.valid() || docfile::sizeOf(copy) != size || size < head.size())
        return false;
    // Left uninitialised on purpose; each comparison looks only at bytes that a full read has just
    // filled.
    std::array<char, kCopyBlock> ours;
    std::array<char, kCopyBlock> theirs;
    if (head.size() > theirs.size() ||
        docfile::readInto(copy, 0, std::span(theirs.data(), head.size())) != head.size() ||
        std::string_view(theirs.data(), head.size()) != head)
        return false;
    // Starts right after the head. With a head of 100 bytes and a size of 5000, the blocks are
    // 4096 bytes at 100 and the last 804 at 4196.
    for (std::uint64_t at = head.size(); at < size; at += kCopyBlock) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, size - at));
        if (docfile::readInto(in, at, std::span(ours.data(), n)) != n ||
            docfile::readInto(copy, at, std::span(theirs.data(), n)) != n ||
            std::memcmp(ours.data(), theirs.data(), n) != 0)
            return false;
    }
    return true;
}

std::string fileTimeText(const fs::path& file)
{
    // lstat gives the time of a link itself, not of its target. A file that cannot be examined
    // yields an empty text.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0)
        return {};
    std::tm local{};
    const std::time_t when = st.st_mtime;
    localtime_r(&when, &local);
    char buf[64] = {};
    std::strftime(buf, sizeof buf, "%m/%d/%y at %I:%M %p ", &local);
    return buf;
}

bool sameFoldedName(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A new private file (mode 0600) with the bytes of from.
bool copyFileTo(const fs::path& from, const fs::path& to, platform::Yield& yield)
{
    constexpr std::size_t kBlock = 1 << 16;
    // A source that cannot be opened still creates the target, which is then removed below. An
    // empty source is a success and gives an empty copy.
    docfile::Fd in = docfile::openRead(from);
    docfile::Fd out = docfile::createExclusive(to, 0600);
    // Nothing is removed here: when the exclusive creation fails, whatever is at to was not made
    // by this call.
    if (!out.valid())
        return false;
    bool ok = in.valid();
    const std::uint64_t size = ok ? docfile::sizeOf(in) : 0;
    for (std::uint64_t at = 0; ok && at < size; at += kBlock) {
        yield.yield();
        const std::string block = docfile::readAt(in, at, kBlock);
        // An empty block before the size measured at the start means the source could not be read
        // to its end, and counts as failure.
        ok = !block.empty() && docfile::writeAll(out, block);
    }
    // The close stands first so that it happens even after an error, and so that a write error
    // reported only on closing also fails the copy.
    ok = out.close() && ok;
    std::error_code ec;
    if (!ok)
        fs::remove(to, ec);
    return ok;
}

// Bounds the search in moveOldReplyPacketAside, which gives up and reports the packet as stuck
// after this many names.
constexpr int kMaxAsideNames = 999;

// Renames without ever replacing what is at to; errno tells why not.
bool renameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two codes mean that the flag or the call is not supported. Others, EEXIST above
    // all, go back to the caller, who chooses the next step by errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    // The file now has two names. If the old one cannot be taken away, the new one is dropped
    // again, so a failure leaves the file where it was.
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        // The second unlink may have changed errno, and the caller needs the reason of the first.
        errno = saved;
        return false;
    }
    return true;
}

// symlink_status does not follow links, so a link to a directory answers false, as does a path
// that cannot be examined. The deleting methods rely on this to stay out of link targets.
bool isRealDirectory(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(dir, ec));
}

} // namespace

CTarveloDoc::CTarveloDoc(settings::Store& store, platform::Prompter& prompter,
                         platform::Yield& yield, platform::DocumentTemplate* owner)
    : platform::Document(owner), store_(store), prompter_(prompter), yield_(yield)
{
    displayFont_ = settings::readFont(store_, settings::section::ReadFont);
    // Only the starting value for this document; the setting is not written back from here.
    pos_.sortMode = static_cast<std::int16_t>(store_.get(settings::key::DefaultSort));
}

CTarveloDoc::~CTarveloDoc() = default;

fs::path CTarveloDoc::packetFile(std::string_view extension) const
{
    // The qualified name is required: inside the class a plain packetFile would find this method
    // and not the free function.
    return bluewave::packetFile(packetDir_, packetId_, extension);
}

fs::path CTarveloDoc::replyFile(std::string_view extension) const
{
    return bluewave::packetFile(replyDir_, packetId_, extension);
}

// Returns whether the path belongs on the recent-file list, which it never does for an .INF path.
// The base class still receives the caller's own flag.
bool CTarveloDoc::setPathName(std::string path, bool addToRecentList)
{
    // Worked out before the path is moved from on the next line.
    const bool recent = addToRecentList && !isInfPath(path);
    platform::Document::setPathName(std::move(path), addToRecentList);
    setTitle(upper(title()));
    return recent;
}

// --- open ---------------------------------------------------------------

bool CTarveloDoc::onOpenDocument(const std::string& path, packets::CurrentPacket& current)
{
    openCommand_ = current.openCommand;
    closeCommand_ = current.closeCommand;
    archiveType_ = current.archiveType;
    packetDir_ = current.tempDirectory;
    // The lock leaves current and lives on here as a shared one, so that a second window can hold
    // it too. From now on the directory is this document's to clean up.
    packetLock_ = std::shared_ptr<platform::DirectoryLock>(std::move(current.lock));
    if (!packetLock_ && !packetDir_.empty())
        packetLock_ = platform::DirectoryLock::acquire(packetDir_);
    // Remembers which file was opened. On closing, a different stamp at the same path tells that
    // the packet was replaced or changed meanwhile, and it is then neither rewritten nor deleted.
    openedPacket_ = docfile::stampOf(path);
    return openSteps(path);
}

// Works on the directory the first window already has unpacked, so it takes over the commands, the
// lock and the stamp and then goes through the same steps. The reply directory is shared later, in
// makeReplyDirectory.
bool CTarveloDoc::openSecondWindow(const CTarveloDoc& first)
{
    openCommand_ = first.openCommand_;
    closeCommand_ = first.closeCommand_;
    archiveType_ = first.archiveType_;
    packetDir_ = first.packetDir_;
    packetLock_ = first.packetLock_;
    // Replaces the font the constructor read from the settings, so both windows look alike.
    displayFont_ = first.displayFont_;
    openedPacket_ = first.openedPacket_;
    return openSteps(first.pathName());
}

bool CTarveloDoc::openSteps(const std::string& path)
{
    // An empty id is let through for now and is judged only after a QWK packet has had its chance
    // to be converted.
    packetId_ = findPacketId(packetDir_).value_or("");
    if (!makeListIndexName(text::CannotCreateTempFile))
        return false;
    kind_ = decidePacketKind(path);
    // An .FTI that is already there means there is nothing to convert, so a directory converted
    // before is not converted again.
    if (kind_ == PacketKind::Qwk && !platform::fileExists(packetFile(".FTI")) && !convertQwk())
        return false;

    // Looked for before the reply directory is made, so a packet that cannot
    // be read leaves nothing behind.
    if (packetId_.empty()) {
        // A damaged archive, or one that is no mail packet: a path made from
        // the empty id would name a file that cannot exist.
        prompter_.tell(text::cantFindPacketFiles(path));
        return false;
    }
    const fs::path fti = packetFile(".FTI");
    const auto ftiSize = docfile::regularFileSize(fti);
    if (!ftiSize) {
        prompter_.tell(std::string(text::CantFind) + fti.string());
        return false;
    }
    if (!makeReplyDirectory())
        return false;
    // Whole records only: a file of three and a half records counts as three messages. The size of
    // a new status file follows from this number, so it must be set before
    // createStatusFileIfMissing.
    numberOfMessages_ = *ftiSize / FtiRecord::kSize;

    copyHeaders();
    createStatusFileIfMissing();
    // Only Failed stops the opening. An old packet that was deleted or moved aside leaves the user
    // with no replies but a readable packet.
    if (offerOldReplyPacket(false) == OldReplies::Failed)
        return false;

    buildPersonalIndex();
    if (hooks_.packetEntry)
        hooks_.packetEntry->enterPacket(*this);
    else
        enterPacketInFileOrder();
    setModified(true);
    // The path is given only after every step before it has succeeded. Closing compares it with
    // the siblings' paths to learn whether another window still shows the packet.
    setPathName(path);
    return true;
}

bool CTarveloDoc::makeListIndexName(std::string_view failureText)
{
    const auto name = platform::uniqueTempName(packetDir_, kListIndexTemplate);
    // An empty packetDir_ is refused even when a name was found, as the index would otherwise land
    // in the working folder.
    if (packetDir_.empty() || !name) {
        prompter_.tell(std::string(failureText), Icon::Stop);
        return false;
    }
    listIndexFile_ = packetDir_ / *name;
    return true;
}

// For a packet opened by its .INF, the flag in the header decides, and header_ is filled on the
// way. For any other path, a QWK messages file in the unpacked directory makes it a QWK packet.
PacketKind CTarveloDoc::decidePacketKind(const std::string& path)
{
    if (isInfPath(path)) {
        const std::string head = docfile::readAt(fs::path(path), 0, InfHeader::kSize);
        header_ = InfHeader::fromBytes(docfile::bytesOf(head));
        return header_.qwkFlag() == 0 ? PacketKind::BlueWave : PacketKind::Qwk;
    }
    return platform::fileExists(packetDir_ / kQwkMessagesName) ? PacketKind::Qwk
                                                                : PacketKind::BlueWave;
}

bool CTarveloDoc::convertQwk()
{
    if (!hooks_.qwk) {
        prompter_.tell(std::string(text::QwkConversionMissing), Icon::Stop);
        return false;
    }
    return hooks_.qwk->convert(*this);
}

// Finds an open document that works in the same reply directory and holds its lock. Closed
// documents no longer count, so of several windows the last one finds nobody and does the saving
// and deleting.
const CTarveloDoc* CTarveloDoc::documentSharingReplyDir() const
{
    if (replyDir_.empty())
        return nullptr;
    for (platform::Document* d : siblings()) {
        const auto* other = dynamic_cast<const CTarveloDoc*>(d);
        if (other && !other->closed_ && other->replyDir_ == replyDir_ && other->replyLock_)
            return other;
    }
    return nullptr;
}

bool CTarveloDoc::makeReplyDirectory()
{
    const fs::path root = packets::temporaryRoot(store_);
    // An empty root must stay an empty path; joining the id to it would make a directory relative
    // to the working folder.
    replyDir_ = root.empty() ? fs::path() : root / (packetId_ + std::string(kReplyDirExtension));
    // Looked for before the lock is acquired: the directory is already held by this program, so
    // the second document takes a share of that lock and does not try for one of its own.
    if (const CTarveloDoc* other = documentSharingReplyDir()) {
        replyLock_ = other->replyLock_;
        return true;
    }
    if (replyDir_.empty() || !platform::makePrivateDirectory(replyDir_)) {
        prompter_.tell(std::string(text::CannotCreateTempDirectory), Icon::Stop);
        return false;
    }
    // Another running instance works in this directory: its clean-up would
    // take our replies with it.
    replyLock_ = platform::DirectoryLock::acquire(replyDir_);
    if (!replyLock_) {
        // The path in the text: a caption cuts it short.
        prompter_.tell(text::replyDirectoryInUse(replyDir_.string()), Icon::Stop);
        return false;
    }
    return true;
}

void CTarveloDoc::copyHeaders()
{
    const fs::path inf = packetFile(".INF");
    // A read-only .INF is no obstacle: the header is still loaded and the board copy still
    // written, only the packet's own file stays as it is.
    docfile::Fd fd = docfile::openReadWrite(inf);
    const bool writable = fd.valid();
    if (!writable)
        fd = docfile::openRead(inf);
    if (!fd.valid())
        return;
    const std::string head = docfile::readAt(fd, 0, InfHeader::kSize);
    header_ = InfHeader::fromBytes(docfile::bytesOf(head));
    // A header cut short is read as far as it goes but copied nowhere.
    if (head.size() < InfHeader::kSize)
        return;
    header_.setArchiveType(static_cast<std::uint8_t>(packets::code(archiveType_)));
    // Written into the file as well, because decidePacketKind goes by this flag when the packet is
    // opened again by its .INF.
    header_.setQwkFlag(kind_ == PacketKind::BlueWave ? 0 : 1);
    if (writable) {
        docfile::writeAt(fd, 0, docfile::textOf(header_.bytes));
    }
    // Closed before the board copy is made, as writeBoardCopy opens the same file anew.
    fd.close();
    writeBoardCopy(inf);
}

// Stores header_ followed by the rest of the packet's .INF in the mail folder. It reports nothing
// when it fails, and opening goes on without a fresh copy.
void CTarveloDoc::writeBoardCopy(const fs::path& packetInf)
{
    const fs::path folder = folderSetting(store_, settings::key::DefaultMailPath);
    const fs::path target = fileInFolder(folder, packetId_ + ".Inf");
    docfile::Fd in = docfile::openRead(packetInf);
    const std::uint64_t size = docfile::sizeOf(in);
    if (in.valid() && boardCopyIsCurrent(target, docfile::textOf(header_.bytes), in, size))
        return;
    const auto tmpName = platform::uniqueTempName(folder, kBoardCopyTemplate);
    if (!tmpName)
        return;
    // In the target's own folder, so the rename stays within one file system and swaps the file in
    // a single step.
    const fs::path tmp = folder / *tmpName;
    docfile::Fd out = docfile::createExclusive(tmp);
    bool ok = out.valid() && in.valid() &&
              docfile::writeAll(out, docfile::textOf(header_.bytes));
    // The header was taken from memory, so copying from the file begins behind it.
    for (std::uint64_t at = InfHeader::kSize; ok && at < size; at += kCopyBlock) {
        yield_.yield();
        const std::string block = docfile::readAt(in, at, kCopyBlock);
        if (block.empty())
            break;
        ok = docfile::writeAll(out, block);
    }
    ok = out.close() && ok;
    std::error_code ec;
    if (ok)
        fs::rename(tmp, target, ec);
    // Also reached when only the rename failed; the temporary file is then still there and would
    // stay behind.
    if (!ok || ec)
        fs::remove(tmp, ec);
}

void CTarveloDoc::createStatusFileIfMissing()
{
    const fs::path xti = packetFile(".XTI");
    // An existing status file holds the read marks made so far and must not be replaced by zeros.
    if (docfile::openRead(xti).valid())
        return;
    docfile::Fd fd = docfile::createReplacing(xti);
    static const std::string kZeros(kCopyBlock, '\0');
    // Zero for a packet without messages. fallocate rejects a length of zero, hence the test for
    // left > 0 below; such a packet simply gets an empty file.
    std::uint64_t left = numberOfMessages_ * XtiRecord::kSize;
    bool ok = fd.valid();
    // Every message unread: zeros, which space allocated to the empty file
    // reads as, in one call. Where it cannot be allocated so, zeros are written.
    if (ok && left > 0 && left <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
        ::fallocate(fd.get(), 0, 0, static_cast<off_t>(left)) == 0)
        left = 0;
    while (ok && left > 0) {
        // With 10000 bytes left the rounds write 4096, 4096 and 1808 bytes. After a successful
        // fallocate left is 0 and the loop is skipped.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kZeros.size()));
        ok = docfile::writeAll(fd, std::string_view(kZeros.data(), n));
        left -= n;
    }
    fd.close();
}

bool CTarveloDoc::replyDirectoryHoldsReplies() const
{
    return !platform::findEntries(replyDir_, packetId_ + ".UP?", platform::EntryKind::File).empty();
}

CTarveloDoc::OldReplies CTarveloDoc::offerOldReplyPacket(bool alwaysAsk)
{
    // Replies already in the directory win: unpacking an older packet over them could overwrite
    // them.
    if (replyDirectoryHoldsReplies())
        return OldReplies::None;
    const fs::path folder = folderSetting(store_, settings::key::ReplyPath);
    if (const auto old = platform::findNoCase(folder, packetId_ + ".New")) {
        // Setting 0 opens the old packet, 1 deletes it, and any other value asks. A new reply
        // packet passes alwaysAsk and so is asked whatever the setting says.
        const int handling = alwaysAsk ? 2 : store_.get(settings::key::ReplyHandling);
        bool open = handling == 0;
        if (handling != 0 && handling != 1) {
            const platform::Message question{
                text::oldReplyPacketQuestion(fileTimeText(*old)), {}, Buttons::YesNo,
                Icon::Question, 0};
            open = prompter_.ask(question) == Answer::Yes;
        }
        // Answering No means deletion, not leaving the packet for later.
        if (!open) {
            std::error_code ec;
            fs::remove(*old, ec);
            return OldReplies::Deleted;
        }
        return unpackOldReplyPacket(*old);
    }
    // Reached only when no .New was found, since every path through the block above returns. The
    // .Rep form is looked for only on behalf of a new reply packet.
    if (alwaysAsk && hooks_.qwk) {
        if (const auto rep = platform::findNoCase(folder, packetId_ + ".Rep")) {
            hooks_.qwk->importReplyPacket(*this, *rep);
            // Still there (not deleted on the user's word) yet nothing taken over.
            if (platform::fileExists(*rep) && !replyDirectoryHoldsReplies())
                return moveOldReplyPacketAside(*rep);
        }
    }
    return OldReplies::None;
}

CTarveloDoc::OldReplies CTarveloDoc::unpackOldReplyPacket(const fs::path& packet)
{
    // Notes what is there before the run, so that tidying up after a failure removes only names
    // the run has added.
    const std::vector<std::string> before =
        platform::findEntries(replyDir_, "*.*", platform::EntryKind::File);
    const auto run = packets::extractInto(openCommand_, packet, replyDir_, store_, prompter_, yield_);
    // The archiver never got to work, so the packet is left in place under its own name.
    if (run == packets::ArchiverRun::NotFound || run == packets::ArchiverRun::Busy)
        return OldReplies::Failed;
    // A failed or stopped run may have left a damaged .UPL: only a whole one counts.
    if (run == packets::ArchiverRun::Failed || run == packets::ArchiverRun::Cancelled ||
        !replyDirectoryHoldsReplies()) {
        // Texts without their .UPL would only travel as strays in the next packet.
        for (const std::string& name :
             platform::findEntries(replyDir_, "*.*", platform::EntryKind::File)) {
            std::error_code ec;
            if (std::find(before.begin(), before.end(), name) == before.end())
                fs::remove(replyDir_ / name, ec);
        }
        // Stopped by the user, so the packet is not treated as damaged. It keeps its name and can
        // be offered again at the next opening.
        if (run == packets::ArchiverRun::Cancelled)
            return OldReplies::Failed;
        // Moved out of the way because the next save writes to this very name and would replace
        // replies that could not be unpacked.
        return moveOldReplyPacketAside(packet);
    }
    updateAllViews(0);
    yield_.yield();
    return OldReplies::Opened;
}

// ID.New.old, ID.New.old2, ...: names the next save never takes, and an
// earlier one is never overwritten.
CTarveloDoc::OldReplies CTarveloDoc::moveOldReplyPacketAside(const fs::path& packet)
{
    const fs::path folder = packet.parent_path();
    const std::string base = packet.filename().string() + ".old";
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string name = n == 1 ? base : base + std::to_string(n);
        // Catches names that differ only in letter case, which renameNoReplace would not notice on
        // a case-sensitive file system.
        if (platform::findNoCase(folder, name))
            continue;
        const fs::path aside = folder / name;
        if (renameNoReplace(packet, aside)) {
            prompter_.tell(text::oldReplyPacketMovedAside(packet.string(), aside.string()),
                           Icon::Exclamation);
            return OldReplies::MovedAside;
        }
        // EEXIST means that somebody took the name since the look-up, so the next number is tried.
        // Any other error would most likely meet every name, so the search ends.
        if (errno != EEXIST)
            break;
    }
    prompter_.tell(text::oldReplyPacketStuck(packet.string()), Icon::Stop);
    // Makes the opening fail, so that no later save can overwrite the packet that could not be
    // moved.
    return OldReplies::Failed;
}

// --- new reply packet ----------------------------------------------------

bool CTarveloDoc::onNewDocument(packets::CurrentPacket& current, std::string packetId)
{
    openCommand_ = current.openCommand;
    closeCommand_ = current.closeCommand;
    archiveType_ = current.archiveType;
    packetDir_ = current.tempDirectory;
    packetLock_ = std::shared_ptr<platform::DirectoryLock>(std::move(current.lock));
    if (!packetLock_ && !packetDir_.empty())
        packetLock_ = platform::DirectoryLock::acquire(packetDir_);
    // Given by the caller here, while openSteps finds it in the directory. It must be set before
    // makeReplyDirectory, which builds the directory name from it.
    packetId_ = std::move(packetId);

    if (!makeListIndexName(text::CannotCreateTempDirectory) || !makeReplyDirectory())
        return false;

    const fs::path inf = packetFile(".INF");
    // The first area record lies directly behind the header, so one read fetches both.
    const std::string head = docfile::readAt(inf, 0, InfHeader::kSize + InfArea::kSize);
    const auto bytes = docfile::bytesOf(head);
    header_ = InfHeader::fromBytes(bytes);
    // A file that ends with the header yields an empty span, because subspan past the end would be
    // undefined.
    pos_.areaInfo = InfArea::fromBytes(bytes.size() > InfHeader::kSize
                                           ? bytes.subspan(InfHeader::kSize)
                                           : std::span<const std::uint8_t>());
    setPathName(inf.string(), false);
    pos_.area = MixRecord{};
    pos_.area.setAreaNumber(pos_.areaInfo.areaNumber());
    kind_ = header_.qwkFlag() == 0 ? PacketKind::BlueWave : PacketKind::Qwk;
    personalCount_ = 0;
    pos_.currentIndex = 0;
    setModified(true);

    // True makes it ask about an old reply packet regardless of the setting, and lets a .Rep be
    // imported as well.
    return offerOldReplyPacket(true) != OldReplies::Failed;
}

// --- close ----------------------------------------------------------------

bool CTarveloDoc::anotherDocumentHasPath() const
{
    // An empty path matches nobody, so documents that have none are not taken for windows on the
    // same packet.
    for (platform::Document* d : siblings()) {
        const auto* other = dynamic_cast<const CTarveloDoc*>(d);
        if (other && !other->closed_ && !pathName().empty() && other->pathName() == pathName())
            return true;
    }
    return false;
}

// True lets the document close; false keeps it open with its directories untouched by cleanUp.
bool CTarveloDoc::saveModified()
{
    // A repeated call must not ask, save or clean up a second time.
    if (closed_)
        return true;
    // With two windows on one packet, the first to close sees the second still open and is only
    // marked closed. The second then finds no open sibling and goes through the whole sequence.
    if (anotherDocumentHasPath()) {
        closed_ = true;
        return true;
    }
    if (!closeSequence())
        return false;
    cleanUp();
    return true;
}

// Settles first what to do with pointers, packet and replies, and only then changes files, so
// Cancel in those questions leaves the packet as it was. False means the document stays open.
bool CTarveloDoc::closeSequence()
{
    const std::string title = platform::fileNameOf(pathName());
    const auto ask = [&](std::string_view text, int defaultButton) {
        return prompter_.ask(platform::Message{std::string(text), title, Buttons::YesNoCancel,
                                               Icon::Question, defaultButton});
    };

    // Setting 0: no, 1: yes, 2: ask; nullopt when the user cancels.
    const auto decide = [&](int setting, std::string_view text, int defaultButton) -> std::optional<bool> {
        // Every value other than 0 and 2 counts as yes.
        if (setting != 2)
            return setting != 0;
        const Answer a = ask(text, defaultButton);
        if (a == Answer::Cancel)
            return std::nullopt;
        return a == Answer::Yes;
    };

    bool saveLast = false;
    // A missing or empty status file holds no pointers, so there is nothing to ask about.
    if (docfile::regularFileSize(packetFile(".XTI")).value_or(0) > 0) {
        const auto decided = decide(store_.get(settings::key::SaveLast), text::SaveLastReadPointers, 0);
        if (!decided)
            return false;
        saveLast = *decided;
    }

    bool deletePacket = false;
    const auto messages = platform::findNoCase(packetDir_, kQwkMessagesName);
    // Message text may be in the .DAT or in the QWK messages file; the larger size shows whether
    // either has any. Without text there is no mail to delete, and the question is skipped.
    const std::uint64_t textSize = std::max(docfile::regularFileSize(packetFile(".DAT")).value_or(0),
                                            messages ? platform::fileSize(*messages) : 0);
    if (textSize > 0) {
        const auto decided = decide(store_.get(settings::key::DeleteOnClose), text::DeletePacket, 1);
        if (!decided)
            return false;
        deletePacket = *decided;
    }

    bool saveRepliesNow = false;
    // While another open document uses the reply directory, the replies are left to it, and
    // cleanUp spares the directory for the same reason.
    if (!documentSharingReplyDir()) {
        // Done before the look for .UPL and .REQ, so that the look sees the directory as the
        // closed windows leave it.
        if (hooks_.writeWindows && !hooks_.writeWindows->closeWriteWindows(replyDir_))
            return false;
        if (platform::fileExists(replyFile(".UPL")) || platform::fileExists(replyFile(".REQ"))) {
            saveRepliesNow = true;
            if (store_.get(settings::key::AskSaveReply) == 1) {
                const Answer a = ask(text::SaveReplies, 0);
                if (a == Answer::Cancel)
                    return false;
                // After No the replies are not kept anywhere: cleanUp deletes them together with
                // their directory.
                saveRepliesNow = a == Answer::Yes;
            }
        }
    }

    // The pointers travel inside the packet; a packet about to be deleted
    // loses nothing when they do not get there.
    if (saveLast && !saveLastReadPointers() && !deletePacket) {
        const platform::Message question{std::string(text::LastReadNotSaved), title,
                                         Buttons::YesNo, Icon::Exclamation, 1};
        // Anything but Yes keeps the document open. After Yes the pointers are lost, as cleanUp
        // deletes the status file.
        if (prompter_.ask(question) != Answer::Yes)
            return false;
    }

    // Stopping here keeps the replies, since cleanUp does not run and a later close can try again.
    if (saveRepliesNow && !saveReplies()) {
        prompter_.tell(std::string(text::ErrorSavingReplies), Icon::None, packetId_);
        return false;
    }

    // The window closes all the same; the user learns the packet is still there.
    // Another file under the packet's name is not the mail that was read.
    if (deletePacket && docfile::stampOf(pathName()) != openedPacket_) {
        // A packet that is already gone needs no message.
        if (fs::exists(fs::path(pathName())))
            prompter_.tell(text::changedPacketNotDeleted(pathName()), Icon::Exclamation, title);
    } else if (deletePacket) {
        std::error_code ec;
        // remove reports a missing file by its result and not through ec, so only a real failure
        // to delete is told.
        fs::remove(fs::path(pathName()), ec);
        if (ec)
            prompter_.tell(text::cannotDeletePacket(pathName()), Icon::Stop, title);
    }
    return true;
}

// Rewrites the packet only while it is still the file that was opened. If it has changed, the
// status is stored beside it, because it may not belong to the mail now in there.
bool CTarveloDoc::saveLastReadPointers()
{
    const fs::path packet(pathName());
    if (docfile::stampOf(packet) != openedPacket_)
        return keepStatusBesidePacket(packet);
    return rewritePacketThroughCopy(packet);
}

// The close archiver works on a copy; the packet is replaced only by a copy
// that reads back whole, so a packer that fails halfway costs nothing.
bool CTarveloDoc::rewritePacketThroughCopy(const fs::path& packet)
{
    // A bare file name has no parent path. The copy has to be in the packet's own folder so that
    // the final rename stays on one file system.
    const fs::path folder = packet.has_parent_path() ? packet.parent_path() : fs::path(".");
    const auto base = platform::uniqueTempName(folder, kPacketCopyTemplate);
    if (!base)
        return false;
    // Some archivers add their own extension to a name without one.
    const fs::path copy = folder / (*base + packet.extension().string());
    struct stat st {};
    // Links are turned away, since the rename at the end would replace the link itself with a
    // regular file.
    if (::lstat(packet.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !copyFileTo(packet, copy, yield_))
        return false;
    // Rebuilt index files travel with the status file, staged in one folder
    // so one archiver run adds them all.
    std::optional<fs::path> stage;
    // The status file alone is the usual case; it is replaced below by a pattern for the staging
    // folder when index files go along.
    std::string files = packetFile(".XTI").string();
    if (indexesRebuilt_) {
        stage = stageFilesToPutBack();
        if (!stage) {
            std::error_code ec;
            fs::remove(copy, ec);
            return false;
        }
        files = packets::allFilesPattern(*stage);
    }
    bool ok = packets::packFiles(closeCommand_, copy, files, prompter_, yield_) == packets::ArchiverRun::Ran &&
              copyHoldsPacketAndStatus(packet, copy);
    if (stage) {
        std::error_code ec;
        fs::remove_all(*stage, ec);
    }
    std::error_code ec;
    if (ok) {
        // copyFileTo made the copy with mode 0600, so the packet's own bits are put back: of
        // 0100644 the mask keeps 0644. Failing at this does not stop the replacement, as the
        // rename sets ec anew.
        fs::permissions(copy, static_cast<fs::perms>(st.st_mode & 07777), ec);
        fs::rename(copy, packet, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(copy, ec);
        return false;
    }
    // The path now holds our own rewritten copy. Without the new stamp, deleting it afterwards, or
    // a second try at closing, would take it for a stranger's file.
    openedPacket_ = docfile::stampOf(packet);
    return true;
}

// The copy gives back the new status file byte for byte and every other
// file the packet gave, unchanged.
bool CTarveloDoc::copyHoldsPacketAndStatus(const fs::path& packet, const fs::path& copy)
{
    const fs::path root = packets::temporaryRoot(store_);
    if (root.empty())
        return false;
    std::unique_ptr<readback::ScratchFolder> before;
    std::unique_ptr<readback::ScratchFolder> after;
    using readback::Unpacked;
    // Both archives are unpacked afresh. Comparing with packetDir_ would not do, as its files may
    // have changed or been added since the packet was opened.
    if (readback::unpackToScratch(openCommand_, packet, root, packets::kPacketDirTemplate,
                                  prompter_, yield_, before) != Unpacked::Yes ||
        readback::unpackToScratch(openCommand_, copy, root, packets::kPacketDirTemplate,
                                  prompter_, yield_, after,
                                  text::rewrittenCopyOf(platform::fileNameOf(pathName()))) !=
            Unpacked::Yes)
        return false;
    // Files put back are expected with their new content from filesToPutBack, all others with the
    // content from the old packet. If only the status file was put back, .XTI is checked against
    // packetDir_ and .DAT against the old archive.
    std::vector<readback::ExpectedFile> expected;
    for (const fs::path& file : filesToPutBack())
        expected.push_back({file.filename().string(), file});
    for (const std::string& name : readback::regularFiles(before->path())) {
        // Letter case is ignored, so a name that the packet spells differently is still recognised
        // as replaced and its old content is not demanded.
        const bool replaced = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
            return sameFoldedName(name, e.name);
        });
        if (!replaced)
            expected.push_back({name, before->path() / name});
    }
    return readback::holdsFiles(after->path(), expected, false);
}

// Used both for staging and for checking the copy, so what is packed and what is expected cannot
// drift apart.
std::vector<fs::path> CTarveloDoc::filesToPutBack() const
{
    std::vector<fs::path> files{packetFile(".XTI")};
    if (indexesRebuilt_)
        for (const std::string& name : platform::findEntries(packetDir_, "*.NDX", platform::EntryKind::File))
            files.push_back(packetDir_ / name);
    return files;
}

std::optional<fs::path> CTarveloDoc::stageFilesToPutBack() const
{
    const fs::path root = packets::temporaryRoot(store_);
    // No temporary root gives no stage, and the caller then abandons the rewriting.
    const auto stage = root.empty() ? std::nullopt : platform::makeTempDirectory(root, packets::kPacketDirTemplate);
    if (!stage)
        return std::nullopt;
    for (const fs::path& file : filesToPutBack()) {
        std::error_code ec;
        if (!fs::copy_file(file, *stage / file.filename(), ec)) {
            // One file that cannot be copied voids the whole stage; a partial set of index files
            // must not reach the packet.
            fs::remove_all(*stage, ec);
            return std::nullopt;
        }
    }
    return stage;
}

bool CTarveloDoc::keepStatusBesidePacket(const fs::path& packet)
{
    const fs::path folder = packet.has_parent_path() ? packet.parent_path() : fs::path(".");
    // An earlier status file there is reused whatever its letter case, and is replaced as a whole.
    const fs::path beside = fileInFolder(folder, packetId_ + ".Xti");
    const docfile::Fd in = docfile::openRead(packetFile(".XTI"));
    if (!in.valid())
        return false;
    const std::string status = docfile::readAt(in, 0, static_cast<std::size_t>(docfile::sizeOf(in)));
    if (!platform::replaceFileAtomically(beside, status))
        return false;
    // A close can be broken off after this point and tried again, so the flag keeps the message
    // from appearing each time.
    if (!toldStatusKeptBeside_)
        prompter_.tell(text::lastReadKeptBeside(beside.string()), Icon::Exclamation,
                       platform::fileNameOf(pathName()));
    toldStatusKeptBeside_ = true;
    return true;
}

bool CTarveloDoc::saveReplies()
{
    const std::string folder = platform::withFolderSeparator(store_.get(settings::key::ReplyPath));
    // Here an empty setting is an error, unlike in folderSetting, where it stands for the working
    // folder.
    if (folder.empty()) {
        prompter_.tell(std::string(text::NoReplyDirDefined));
        return false;
    }
    if (!hooks_.replySaver)
        return false;
    // The .New form is the name offerOldReplyPacket looks for at the next opening.
    const std::string ext = kind_ == PacketKind::BlueWave ? ".New" : ".REP";
    ReplySaveRequest request;
    request.kind = kind_;
    request.replyDirectory = replyDir_;
    request.packetId = packetId_;
    request.closeCommand = closeCommand_;
    request.openCommand = openCommand_;
    // Resolved without regard to letter case, so an existing reply packet is replaced and not
    // doubled under another spelling.
    request.replyPacket = fileInFolder(fs::path(folder), packetId_ + ext);
    request.header = header_;
    // The saver's word alone is not enough to delete the replies after.
    return hooks_.replySaver->saveReplies(request) &&
           docfile::regularFileSize(request.replyPacket).value_or(0) > 0;
}

bool CTarveloDoc::onSaveDocument()
{
    // Saving on command requires a .UPL, while closing also saves when there is only a .REQ.
    if (!platform::fileExists(replyFile(".UPL"))) {
        prompter_.tell(std::string(text::NoRepliesToSave), Icon::Stop);
        return false;
    }
    if (!saveReplies()) {
        prompter_.tell(std::string(text::ErrorSavingReplies), Icon::None, packetId_);
        return false;
    }
    return true;
}

// Empties the directory but leaves the directory itself to cleanUp. A missing directory, or a link
// in its place, is passed over in silence.
void CTarveloDoc::deleteFilesIn(const fs::path& dir)
{
    if (dir.empty() || !isRealDirectory(dir))
        return;
    // The names are collected before anything is deleted, because it is unspecified whether a
    // running directory iteration notices removals.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        // A link is removed as a link; its target is never touched.
        const bool removed = isRealDirectory(entry) ? platform::removeTree(entry)
                                                    : fs::remove(entry, ec) && !ec;
        // Each failure is told, and the loop carries on with the remaining entries.
        if (!removed)
            prompter_.tell(std::string(text::CannotDelete), Icon::Stop, entry.string());
    }
}

void CTarveloDoc::cleanUp()
{
    const bool sharedReplies = documentSharingReplyDir() != nullptr;
    // Emptied while the locks are still held, so that no other instance starts using the
    // directories in the middle of the deletion.
    deleteFilesIn(packetDir_);
    if (!sharedReplies)
        deleteFilesIn(replyDir_);
    // From here on the siblings' searches skip this document.
    closed_ = true;
    // Gives up only this document's share; another window on the same reply directory keeps it
    // locked.
    replyLock_.reset();
    packetLock_.reset();
    const auto removeDir = [&](const fs::path& dir) {
        std::error_code ec;
        if (dir.empty() || !isRealDirectory(dir))
            return;
        // remove takes only an empty directory, so anything deleteFilesIn could not delete shows
        // up here as a failure as well.
        if (!fs::remove(dir, ec) || ec)
            prompter_.tell(std::string(text::CannotRemove), Icon::Stop, dir.string());
    };
    if (!sharedReplies)
        removeDir(replyDir_);
    removeDir(packetDir_);
}

} // namespace tarvelo::bluewave
