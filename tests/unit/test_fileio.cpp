// The safe writer: the new file replaces the old one only once it is whole on disk.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/memory.h"
#include "platform/fileio.h"
#include "scenario.h"

namespace {
// The writer belongs to the caller, so a test can still look at its error, inPlace and target
// fields after the call.
bool writeWhole(const std::string& path, const std::string& bytes, bool makeBackup,
                SafeWriter& sw) {
    return safeWriteFile(sw, path.c_str(), bytes.data(), bytes.size(), makeBackup);
}
}  // namespace

using SafeWrite = Scenario;

TEST_F(SafeWrite, NewFileGetsTheUmaskModeAndNothingIsLeftBeside) {
    // A mask of 027 takes group write and all rights of others from the usual 0666, which leaves
    // 0640.
    mode_t old = umask(027);
    SafeWriter sw;
    bool ok = writeWhole(path("new.c"), "hello\n", true, sw);
    // Restored before the first assertion, because a failed ASSERT returns from the test at once
    // and would leave the mask set for the tests that follow.
    umask(old);
    ASSERT_TRUE(ok) << safeWriteReason(sw);
    EXPECT_EQ(readFile("new.c"), "hello\n");
    EXPECT_EQ(modeOf(path("new.c")), mode_t(0640));
    EXPECT_EQ(listNames(dir), std::vector<std::string>{"new.c"});   // no .bak of nothing, no temp

    SafeWriter relative;   // a bare name is written in the current directory
    ASSERT_TRUE(writeWhole("rel.c", "r", true, relative)) << safeWriteReason(relative);
    EXPECT_EQ(readFile("rel.c"), "r");
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"new.c", "rel.c"}));
}

TEST_F(SafeWrite, ReplacesTheFileKeepingItsBitsAndMakesTheBackup) {
    writeFile("main.c", "old text\n");
    chmod(path("main.c").c_str(), 0751);
    writeFile("main.c.bak", "older backup\n");
    SafeWriter sw;
    ASSERT_TRUE(writeWhole(path("main.c"), "new text\n", true, sw)) << safeWriteReason(sw);
    // Not in place means that a new file took over the name. Its mode then has to be carried over
    // from the old file: 0751 has execute bits that a newly created text file would lack.
    EXPECT_FALSE(sw.inPlace);
    EXPECT_EQ(readFile("main.c"), "new text\n");
    EXPECT_EQ(modeOf(path("main.c")), mode_t(0751));
    EXPECT_EQ(readFile("main.c.bak"), "old text\n");   // the older backup is replaced
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"main.c", "main.c.bak"}));

    SafeWriter again;
    ASSERT_TRUE(writeWhole(path("main.c"), "newest\n", false, again));
    EXPECT_EQ(readFile("main.c"), "newest\n");
    EXPECT_EQ(readFile("main.c.bak"), "old text\n");   // no backup asked: the old one stays
}

TEST_F(SafeWrite, WrittenInPiecesAndAborted) {
    writeFile("a.txt", "keep me");
    SafeWriter sw;
    ASSERT_TRUE(safeWriteBegin(sw, path("a.txt").c_str(), true));
    std::string big(200000, 'x');
    ASSERT_TRUE(safeWriteBytes(sw, big.data(), big.size()));
    // Abort must drop the 200000 bytes already handed over. The backup was asked for at the start,
    // yet none may remain, since the old file was never replaced.
    safeWriteAbort(sw);
    EXPECT_EQ(readFile("a.txt"), "keep me");
    EXPECT_EQ(listNames(dir), std::vector<std::string>{"a.txt"});

    SafeWriter pieces;
    ASSERT_TRUE(safeWriteBegin(pieces, path("a.txt").c_str(), false));
    for (int i = 0; i < 3; i++) ASSERT_TRUE(safeWriteBytes(pieces, big.data(), big.size()));
    // The pieces add up to 600000 bytes, and the target takes them on only when the commit
    // succeeds.
    ASSERT_TRUE(safeWriteCommit(pieces));
    EXPECT_EQ(readFile("a.txt"), big + big + big);
}

// Runs one refused write per case and checks the error code, its text and the old file. The cases
// share the name sub/, so each pass must remove what it made before the next one starts.
TEST_F(SafeWrite, FailuresLeaveTheOldFileByteForByte) {
    // Each case prepares sub/ (holding x.c) and names the file to write.
    struct Case {
        const char* what;
        std::string (*prepare)(const std::string& sub);
        rlim_t sizeLimit;   // 0: none
        int expectedError;
        bool needsNonRoot;
    } cases[] = {
        {"file size limit below the new size", [](const std::string& sub) { return sub + "/x.c"; },
         1000, EFBIG, false},
        {"directory removed",
         [](const std::string& sub) {
             // The file goes first because rmdir fails on a directory that is not empty.
             unlink((sub + "/x.c").c_str());
             rmdir(sub.c_str());
             return sub + "/x.c";
         },
         0, ENOENT, false},
        {"read-only file in a read-only directory",
         [](const std::string& sub) {
             chmod((sub + "/x.c").c_str(), 0444);
             chmod(sub.c_str(), 0555);
             return sub + "/x.c";
         },
         0, EACCES, true},
        {"read-only file in a writable directory",
         [](const std::string& sub) {
             // The directory would allow the file to be replaced by a rename, since that needs no
             // right on the file itself. The expected EACCES shows that the writer respects the
             // file's own mode.
             chmod((sub + "/x.c").c_str(), 0444);
             return sub + "/x.c";
         },
         0, EACCES, true},
        {"new file in a read-only directory",
         [](const std::string& sub) {
             chmod(sub.c_str(), 0555);
             return sub + "/new.c";
         },
         0, EACCES, true},
    };
    const std::string old = "the old file\r\nwith two lines\r\n";
    const std::string replacement(5000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped before anything is created, so there is nothing to clean up.
        if (c.needsNonRoot && runningAsRoot()) continue;   // root writes anyway
        std::string sub = path("sub");
        mkdir(sub.c_str(), 0755);
        writeFile("sub/x.c", old);
        std::string target = c.prepare(sub);
        SafeWriter sw;
        bool ok;
        if (c.sizeLimit) {
            // The limit of 1000 bytes lies below the 5000 to be written. The inner block ends its
            // scope right after the write, so later file work is not meant to run under it.
            ScopedFileSizeLimit limit(c.sizeLimit);
            ok = writeWhole(target, replacement, true, sw);
        } else {
            ok = writeWhole(target, replacement, true, sw);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(sw.error, c.expectedError) << safeWriteReason(sw);
        EXPECT_STREQ(safeWriteReason(sw), strerror(c.expectedError));
        if (exists("sub")) {
            // Write permission on the directory has to come back before the unlink below, which
            // fails in a directory of mode 0555.
            chmod(sub.c_str(), 0755);
            EXPECT_EQ(readFile("sub/x.c"), old);
            EXPECT_EQ(listNames(sub), std::vector<std::string>{"x.c"});   // no temp, no .bak
            unlink((sub + "/x.c").c_str());
            rmdir(sub.c_str());
        }
        EXPECT_EQ(listNames(dir), std::vector<std::string>{});
    }
}

TEST_F(SafeWrite, SymbolicLinkStaysALinkAndItsTargetChanges) {
    mkdir(path("real").c_str(), 0755);
    writeFile("real/target.c", "old");
    ASSERT_EQ(symlink("real/target.c", path("link.c").c_str()), 0);
    ASSERT_EQ(symlink("link.c", path("link2.c").c_str()), 0);   // a chain of two
    SafeWriter sw;
    // The write goes through both links to the file at the end of the chain. Replacing the name
    // link2.c itself would turn the link into a regular file and leave target.c with its old text.
    ASSERT_TRUE(writeWhole(path("link2.c"), "new", true, sw)) << safeWriteReason(sw);
    EXPECT_TRUE(isSymlink(path("link.c")));
    EXPECT_TRUE(isSymlink(path("link2.c")));
    EXPECT_EQ(readFile("real/target.c"), "new");
    EXPECT_EQ(readFile("real/target.c.bak"), "old");   // the backup sits beside the real file
    EXPECT_STREQ(sw.target, path("real/target.c").c_str());

    // A link to a file not there yet creates the file it names.
    ASSERT_EQ(symlink("real/later.c", path("dangling.c").c_str()), 0);
    SafeWriter later;
    ASSERT_TRUE(writeWhole(path("dangling.c"), "made", false, later));
    EXPECT_TRUE(isSymlink(path("dangling.c")));
    EXPECT_EQ(readFile("real/later.c"), "made");
}

TEST_F(SafeWrite, HardLinkedFileIsRewrittenInPlace) {
    // The old text is longer than the new on purpose: a rewrite in place that did not shorten the
    // file would leave the old tail behind "new".
    writeFile("a.c", "old contents that are longer than the new ones");
    ASSERT_EQ(link(path("a.c").c_str(), path("b.c").c_str()), 0);
    ino_t inode = inodeOf(path("a.c"));
    SafeWriter sw;
    ASSERT_TRUE(writeWhole(path("a.c"), "new", true, sw)) << safeWriteReason(sw);
    // A rename would give a.c a new inode and leave b.c with the old text. Writing into the
    // existing inode keeps the two names on one file, so the backup must be a separate copy.
    EXPECT_TRUE(sw.inPlace);
    EXPECT_EQ(readFile("a.c"), "new");
    EXPECT_EQ(readFile("b.c"), "new");   // both names see the new content
    EXPECT_EQ(inodeOf(path("a.c")), inode);
    EXPECT_EQ(readFile("a.c.bak"), "old contents that are longer than the new ones");
    EXPECT_NE(inodeOf(path("a.c.bak")), inode);   // a copy, not a third name

    SafeWriter longer;
    std::string big(300000, 'z');
    // Written through the other name, and this time the file grows, from 3 bytes to 300000.
    ASSERT_TRUE(writeWhole(path("b.c"), big, false, longer));
    EXPECT_EQ(readFile("a.c"), big);
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.c", "a.c.bak", "b.c"}));
}

TEST_F(SafeWrite, InPlaceFailuresLeaveBothNamesAsTheyWere) {
    const std::string old = "shared by two names\n";
    writeFile("a.c", old);
    ASSERT_EQ(link(path("a.c").c_str(), path("b.c").c_str()), 0);
    {
        SafeWriter sw;
        // A write in place has no old file to fall back on once it has begun to overwrite. The
        // limit of 100 bytes against 1000 must therefore be noticed while the old text is still
        // whole, with no backup left behind.
        ScopedFileSizeLimit limit(100);
        EXPECT_FALSE(writeWhole(path("a.c"), std::string(1000, 'x'), true, sw));
        EXPECT_EQ(sw.error, EFBIG);
    }
    {
        SafeWriter sw;
        ASSERT_TRUE(safeWriteBegin(sw, path("a.c").c_str(), false));
        memFailAfter(0);   // no memory to hold the new bytes
        EXPECT_FALSE(safeWriteBytes(sw, "abc", 3));
        memFailNever();
        // A failed piece makes the later commit fail as well and keeps ENOMEM as the reason, so a
        // caller that checks just the commit still learns of it.
        EXPECT_FALSE(safeWriteCommit(sw));
        EXPECT_EQ(sw.error, ENOMEM);
    }
    EXPECT_EQ(readFile("a.c"), old);
    EXPECT_EQ(readFile("b.c"), old);
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.c", "b.c"}));
}

TEST_F(SafeWrite, WritableFileInAReadOnlyDirectoryIsRewrittenInPlace) {
    if (runningAsRoot()) GTEST_SKIP() << "root may write any directory";
    mkdir(path("locked").c_str(), 0755);
    writeFile("locked/f.c", "old");
    chmod(path("locked").c_str(), 0555);
    SafeWriter sw;
    // No new name can be created in the directory, which rules out both a temporary file and a
    // backup. The file itself is writable, so the write succeeds in place without the requested
    // backup.
    EXPECT_TRUE(writeWhole(path("locked/f.c"), "new", true, sw)) << safeWriteReason(sw);
    EXPECT_TRUE(sw.inPlace);
    chmod(path("locked").c_str(), 0755);
    EXPECT_EQ(readFile("locked/f.c"), "new");
    EXPECT_EQ(listNames(path("locked")), std::vector<std::string>{"f.c"});   // no room for a .bak
}

TEST_F(SafeWrite, RefusesWhatIsNotARegularFile) {
    mkdir(path("d").c_str(), 0755);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    struct {
        const char* name;
        int error;
    } cases[] = {{"d", EISDIR}, {"fifo", ENOTSUP}, {"", ENOENT}};
    for (auto& c : cases) {
        SafeWriter sw;
        // The empty name is passed on as it is, since joining it to the test directory would name
        // that directory instead.
        std::string p = c.name[0] ? path(c.name) : "";
        EXPECT_FALSE(writeWhole(p, "x", false, sw)) << c.name;
        EXPECT_EQ(sw.error, c.error) << c.name;
    }
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"d", "fifo"}));
}

TEST_F(SafeWrite, ReadingAFifoNeverHangs) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // A plain blocking open of a FIFO for reading waits until someone opens it for writing, which
    // nobody does here. The open has to return at once with a descriptor, and fileIsRegular then
    // tells the caller what it got.
    int fd = fileOpenRead(path("fifo").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(fileIsRegular(fd));
    char buf[16];
    EXPECT_LE(fileReadBytes(fd, buf, sizeof buf), 0);   // no writer: nothing, at once
    fileClose(fd);
}

TEST_F(SafeWrite, FileOwnedBySomeoneElseKeepsItsOwner) {
    if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file away";
    writeFile("theirs.c", "old");
    ASSERT_EQ(chown(path("theirs.c").c_str(), 65534, 65534), 0);
    SafeWriter sw;
    ASSERT_TRUE(writeWhole(path("theirs.c"), "new", false, sw)) << safeWriteReason(sw);
    // A file newly created by root would belong to root. Writing into the existing one keeps the
    // user and group 65534 without having to set them again.
    EXPECT_TRUE(sw.inPlace);
    struct stat st;
    ASSERT_EQ(stat(path("theirs.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(65534));
    EXPECT_EQ(st.st_gid, gid_t(65534));
    EXPECT_EQ(readFile("theirs.c"), "new");
}

// --- what a file has beyond its bytes -----------------------------------------------------------

namespace {
// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version, then entries of a
// tag, permission bits and an id, in order of tag and id.
enum AclTag : uint16_t { AclUserObj = 1, AclUser = 2, AclGroupObj = 4, AclGroup = 8, AclMask = 16, AclOther = 32 };
struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
};
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr char kAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

std::string aclBytes(std::initializer_list<AclEntry> entries) {
    std::string out(4, '\0');
    out[0] = 2;   // version
    for (const AclEntry& e : entries) out.append(reinterpret_cast<const char*>(&e), sizeof e);
    return out;
}

std::optional<std::string> attribute(const std::string& path, const char* name) {
    char value[4096];
    ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    if (n < 0) return std::nullopt;
    return std::string(value, size_t(n));
}

bool setAttribute(const std::string& path, const char* name, const std::string& value) {
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Whether a process of this user and group (no others) may open the file for reading. Root only.
bool readableBy(const std::string& path, uid_t uid, gid_t gid) {
    pid_t child = fork();
    if (child == 0) {
        bool ok = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
        _exit(ok && open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uid_t kReader = 54321;    // the user the ACL lets read
constexpr uid_t kMember = 54322;    // another member of the file's group
constexpr gid_t kGroup = 54320;
}  // namespace

// chmod 600; chgrp G; setfacl -m u:READER:r gives mode 0640 (the group bits are the ACL's mask):
// a file made with those bits alone would let every member of G read it.
TEST_F(SafeWrite, TheAclAndExtendedAttributesAreKept) {
    writeFile("probe", "");
    if (!setAttribute(path("probe"), "user.probe", "1"))
        GTEST_SKIP() << "the file system of " << dir << " refuses extended attributes: " << strerror(errno);
    const std::string acl = aclBytes({{AclUserObj, 6, kNoId}, {AclUser, 4, kReader},
                                      {AclGroupObj, 0, kNoId}, {AclMask, 4, kNoId}, {AclOther, 0, kNoId}});
    if (!setAttribute(path("probe"), kAcl, acl))
        GTEST_SKIP() << "the file system of " << dir << " refuses ACLs: " << strerror(errno);
    chmod(dir.c_str(), 0755);   // the other users below must reach the file

    struct Case {
        const char* what;
        bool hardLinked;    // rewritten in place; the .bak is then a copy
        bool refuseCopy;    // the new file cannot be given an attribute: in place instead
        bool expectInPlace;
    } cases[] = {
        {"a new file renamed over the old", false, false, false},
        {"rewritten in place, the .bak a copy", true, false, true},
        {"attributes refused: in place", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = writeFile("s.txt", "secret\n");
        unlink(path("s.txt.bak").c_str());
        unlink(path("other").c_str());
        if (c.hardLinked) {
            ASSERT_EQ(link(file.c_str(), path("other").c_str()), 0);
        }
        chmod(file.c_str(), 0600);
        if (runningAsRoot()) {
            ASSERT_EQ(chown(file.c_str(), 0, kGroup), 0);
        }
        ASSERT_TRUE(setAttribute(file, kAcl, acl));
        ASSERT_TRUE(setAttribute(file, "user.origin", "kept by every save"));
        ASSERT_EQ(modeOf(file), mode_t(0640));
        ino_t inode = inodeOf(file);
        if (c.refuseCopy) fileInjectFault(FileStep::Attributes, EPERM);

        SafeWriter sw;
        ASSERT_TRUE(writeWhole(file, "edited secret\n", true, sw)) << safeWriteReason(sw);
        fileClearFaults();
        EXPECT_EQ(sw.inPlace, c.expectInPlace);
        EXPECT_EQ(inodeOf(file) == inode, c.expectInPlace);
        EXPECT_EQ(readFile("s.txt"), "edited secret\n");
        std::vector<std::string> kept = {file};
        if (c.refuseCopy) {
            // Nor can a copy for the .bak have them: there is none, and the save says why.
            EXPECT_FALSE(exists("s.txt.bak"));
            EXPECT_EQ(sw.backupError, EPERM);
        } else {
            EXPECT_EQ(readFile("s.txt.bak"), "secret\n");
            kept.push_back(path("s.txt.bak"));
        }
        for (const std::string& f : kept) {
            SCOPED_TRACE(f);
            EXPECT_EQ(attribute(f, kAcl), acl);
            EXPECT_EQ(attribute(f, "user.origin"), std::string("kept by every save"));
            EXPECT_EQ(modeOf(f), mode_t(0640));
            if (runningAsRoot()) {
                struct stat st;
                ASSERT_EQ(stat(f.c_str(), &st), 0);
                EXPECT_EQ(st.st_gid, kGroup);
                EXPECT_TRUE(readableBy(f, kReader, 65534));
                EXPECT_FALSE(readableBy(f, kMember, kGroup));   // group::--- still holds
            }
        }
    }
}

// A directory's default ACL is given to every file made in it: a new file renamed over one that
// has no ACL must not bring in the directory's.
TEST_F(SafeWrite, ADefaultAclOfTheDirectoryIsNotTakenOn) {
    mkdir(path("shared").c_str(), 0755);
    std::string file = writeFile("shared/f.c", "old\n");   // made before the default ACL
    chmod(file.c_str(), 0644);
    const std::string inherited = aclBytes({{AclUserObj, 7, kNoId}, {AclUser, 7, kReader},
                                            {AclGroupObj, 5, kNoId}, {AclMask, 7, kNoId}, {AclOther, 5, kNoId}});
    if (!setAttribute(path("shared"), kDefaultAcl, inherited))
        GTEST_SKIP() << "the file system of " << dir << " refuses ACLs: " << strerror(errno);
    SafeWriter sw;
    ASSERT_TRUE(writeWhole(file, "new\n", false, sw)) << safeWriteReason(sw);
    EXPECT_FALSE(sw.inPlace);
    EXPECT_EQ(attribute(file, kAcl), std::nullopt);
    EXPECT_EQ(modeOf(file), mode_t(0644));
    EXPECT_EQ(readFile("shared/f.c"), "new\n");
}

// A file bind-mounted on its own (as containers mount /etc/hosts) cannot be renamed over: the
// save rewrites it in place, a .bak made first as a copy, and a failure there still keeps it.
TEST_F(SafeWrite, ARenameTheSystemRefusesRewritesInPlace) {
    const std::string old = "127.0.0.1 localhost\n";
    struct Case {
        int error;
        bool backup;
    } cases[] = {{EBUSY, true}, {EXDEV, true}, {EPERM, false}, {EBUSY, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strerror(c.error)) + (c.backup ? ", with .bak" : ""));
        std::string file = writeFile("hosts", old);
        unlink(path("hosts.bak").c_str());
        ino_t inode = inodeOf(file);
        fileInjectFault(FileStep::Rename, c.error, file.c_str());
        SafeWriter sw;
        ASSERT_TRUE(writeWhole(file, "10.0.0.1 db\n", c.backup, sw)) << safeWriteReason(sw);
        fileClearFaults();
        EXPECT_TRUE(sw.inPlace);
        EXPECT_EQ(inodeOf(file), inode);
        EXPECT_EQ(readFile("hosts"), "10.0.0.1 db\n");
        if (c.backup) {
            EXPECT_EQ(readFile("hosts.bak"), old);
            EXPECT_NE(inodeOf(path("hosts.bak")), inode);   // a copy, not a second name
            EXPECT_EQ(listNames(dir), (std::vector<std::string>{"hosts", "hosts.bak"}));
        } else {
            EXPECT_EQ(listNames(dir), std::vector<std::string>{"hosts"});
        }
    }

    // Rewriting in place fails too: the file stays as it was, nothing is left beside it.
    std::string file = writeFile("hosts", old);
    unlink(path("hosts.bak").c_str());
    fileInjectFault(FileStep::Rename, EXDEV, file.c_str());
    SafeWriter sw;
    {
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(writeWhole(file, std::string(5000, 'x'), false, sw));
    }
    EXPECT_EQ(sw.error, EFBIG);
    EXPECT_EQ(readFile("hosts"), old);
    EXPECT_EQ(listNames(dir), std::vector<std::string>{"hosts"});

    // Another failure of the rename is the save's failure.
    fileClearFaults();
    fileInjectFault(FileStep::Rename, ENOSPC, file.c_str());
    SafeWriter full;
    EXPECT_FALSE(writeWhole(file, "new\n", false, full));
    EXPECT_EQ(full.error, ENOSPC);
    EXPECT_EQ(readFile("hosts"), old);
    EXPECT_EQ(listNames(dir), std::vector<std::string>{"hosts"});
}

// The temporary name has a random part and is created exclusively: names taken in advance (every
// name the old counted scheme would try) only make it try others.
TEST_F(SafeWrite, TemporaryNamesCannotBeTakenInAdvance) {
    std::string file = writeFile("x.c", "old\n");
    std::vector<std::string> taken;
    for (int k = 0; k < 100; k++) {
        taken.push_back(".x.c.vorla-" + std::to_string(getpid()) + "-" + std::to_string(k) + "~");
        writeFile(taken.back(), "someone else's\n");
    }
    SafeWriter first, second;
    ASSERT_TRUE(safeWriteBegin(first, file.c_str(), false)) << safeWriteReason(first);
    ASSERT_TRUE(safeWriteBegin(second, file.c_str(), false)) << safeWriteReason(second);
    for (const char* temp : {first.temp, second.temp}) {
        // DIR/.x.c.vorla-PID- and eight letters or digits, then "~".
        std::string prefix = dir + "/.x.c.vorla-" + std::to_string(getpid()) + "-";
        std::string name = temp;
        ASSERT_EQ(name.size(), prefix.size() + 9) << name;
        EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        EXPECT_TRUE(std::all_of(name.end() - 9, name.end() - 1, [](char ch) { return std::isalnum(ch); }))
            << name;
        EXPECT_EQ(name.back(), '~') << name;
    }
    EXPECT_STRNE(first.temp, second.temp);
    safeWriteAbort(first);
    safeWriteAbort(second);

    // Each name it draws found taken, many times over: it draws again.
    fileInjectFault(FileStep::Create, EEXIST, "", 60);
    SafeWriter sw;
    ASSERT_TRUE(writeWhole(file, "new\n", false, sw)) << safeWriteReason(sw);
    EXPECT_EQ(readFile("x.c"), "new\n");
    for (const std::string& name : taken) EXPECT_EQ(readFile(name), "someone else's\n");

    // Only when every draw is taken does the save fail, saying so, the file kept.
    fileClearFaults();
    fileInjectFault(FileStep::Create, EEXIST);
    SafeWriter refused;
    EXPECT_FALSE(writeWhole(file, "newer\n", false, refused));
    EXPECT_STREQ(safeWriteReason(refused), "File exists");
    EXPECT_EQ(readFile("x.c"), "new\n");
}

// A save killed midway leaves its temporary file: the next save of that file removes the ones of
// this user's whose process is gone, and nothing else.
TEST_F(SafeWrite, ASaveRemovesTheLeftOversOfEarlierOnes) {
    const std::string dead = "99999999";   // above any process number the kernel gives
    const std::string alive = std::to_string(getppid());
    std::string file = writeFile("x.c", "old\n");
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".x.c.vorla-" + dead + "-Ab3dEf9H~", true},
        {".x.c.bak.vorla-" + dead + "-Zq81kLmN~", true},     // of the .bak
        {".x.c.vorla-" + dead + "-7~", true},                // named as earlier versions did
        {".x.c.vorla-" + alive + "-Ab3dEf9H~", false},       // its save may still be running
        {".y.c.vorla-" + dead + "-Ab3dEf9H~", false},        // another file's
        {".x.c.vorla-" + dead + "-Ab3dEf9H~.keep", false},   // not a name the writer gives
        {".x.c.vorla-" + dead + "-Ab3dEf9Hx~", false},
        {"x.c.vorla-" + dead + "-Ab3dEf9H~", false},         // not hidden
        {".x.c.vorla--Ab3dEf9H~", false},
    };
    for (const Case& c : cases) writeFile(c.name, "partial");
    mkdir(path(".x.c.vorla-" + dead + "-Dir00000~").c_str(), 0700);   // a directory stays
    std::string foreign = ".x.c.vorla-" + dead + "-Other000~";
    if (runningAsRoot()) {
        writeFile(foreign, "someone else's");
        ASSERT_EQ(chown(path(foreign).c_str(), 65534, 65534), 0);
    }

    SafeWriter sw;
    ASSERT_TRUE(writeWhole(file, "new\n", false, sw)) << safeWriteReason(sw);
    EXPECT_EQ(readFile("x.c"), "new\n");
    for (const Case& c : cases) EXPECT_EQ(exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(exists(".x.c.vorla-" + dead + "-Dir00000~"));
    if (runningAsRoot()) {
        EXPECT_TRUE(exists(foreign));   // not this user's
    }
}
