// Saving a large file: process time without and with the sync, wall time, and the memory the
// save needs beyond the text; then the same save by vim, timed the same way. Last, a small file
// saved in a directory of 100,000 names: the first save of a file reads the directory once for
// the temporary files a killed save may have left.
//
//   make bench && build/bench_save [directory] [runs]
//
// The text is 1.7 million lines of 61 bytes (about 100 MB). It is built in memory, then saved
// with saveFile; fsync is wrapped here so the time spent in it can be told apart. The file is
// written into the directory (default: a new one under /tmp) and removed at the end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/state.h"
#include "files/saving.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "text/linestore.h"
#include "bench_util.h"

namespace {
constexpr uint32_t kLines = 1700000;
constexpr uint32_t kLineBytes = 61;

double syncProcess = 0, syncWall = 0;

bool resetPeak() {
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

Window* buildText(const std::string& fileName) {
    Window* w = newWindow();
    std::snprintf(w->file->name, kNameMax, "%s", fileName.c_str());
    w->file->id = nextFileId++;
    char text[kLineBytes + 1];
    LineNode* prev = nullptr;
    for (uint32_t i = 0; i <= kLines; i++) {   // the last one is the empty end line
        uint32_t n = i < kLines ? kLineBytes : 0;
        LineNode* line = allocLine(n + 10);
        if (!line) {
            std::fprintf(stderr, "out of memory building the text\n");
            std::exit(1);
        }
        if (n) {
            std::snprintf(text, sizeof text, "%09u    int value = compute(alpha, beta, gamma); // x", i);
            std::memcpy(line->text(), text, n);
        }
        line->length = n;
        linkAfter(prev, line);
        if (!prev) w->file->firstLine = line;
        prev = line;
        w->file->lineCount++;
    }
    w->file->lastLine = prev;
    w->curLine = w->file->firstLine;
    w->file->changeState = 1;
    currentWindow = returnWindow = w;
    return w;
}

}  // namespace

// Every fsync of the editor passes through here, so its time can be taken out.
extern "C" int fsync(int fd) {
    double p = cpuSeconds(), w = wallSeconds();
    int r = int(syscall(SYS_fsync, fd));
    syncProcess += cpuSeconds() - p;
    syncWall += wallSeconds() - w;
    return r;
}

int main(int argc, char** argv) {
    std::string directory;
    if (argc > 1) {
        directory = argv[1];
    } else {
        char tmpl[] = "/tmp/vorla-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        directory = tmpl;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    std::string file = directory + "/big.c";
    std::string vimOut = directory + "/vim-out.c";

    headlessStart(80, 25);
    setDefaultSettings();
    computeGeometry(80, 25);
    settings.createBak = 0;
    settings.stripTrailing = 0;
    settings.compressOnSave = 0;
    Window* w = buildText(file);

    std::printf("saving %u lines of %u bytes (%.1f MB) to %s\n", kLines, kLineBytes,
                double(kLines) * (kLineBytes + 1) / 1e6, file.c_str());
    std::printf("%-28s %10s %10s %10s %10s %10s %12s\n", "", "process", "(user)", "+ sync", "wall",
                "sync wall", "peak extra");
    for (int run = 0; run < runs; run++) {
        w->file->changeState = 1;
        syncProcess = syncWall = 0;
        bool peakReset = resetPeak();
        long rssBefore = statusKiB("VmRSS:");
        double p0 = cpuSeconds(), w0 = wallSeconds(), u0 = userSeconds();
        SaveResult r = saveFile(w);
        double p1 = cpuSeconds(), w1 = wallSeconds(), u1 = userSeconds();
        long peak = statusKiB("VmHWM:");
        if (r.status != SaveStatus::Saved) {
            std::printf("save failed: %s\n", r.message);
            return 1;
        }
        char extra[32];
        if (peakReset && peak >= 0 && rssBefore >= 0)
            std::snprintf(extra, sizeof extra, "%ld kB", peak - rssBefore);
        else
            std::snprintf(extra, sizeof extra, "n/a");
        std::string label = "vorla saveFile, run " + std::to_string(run + 1);
        std::printf("%-28s %9.3fs %9.3fs %9.3fs %9.3fs %9.3fs %12s\n", label.c_str(),
                    (p1 - p0) - syncProcess, u1 - u0, p1 - p0, w1 - w0, syncWall, extra);
    }

    // A small file among many names: the first save reads the directory, the later ones not.
    {
        std::string crowd = directory + "/crowd";
        mkdir(crowd.c_str(), 0755);
        constexpr int kNames = 100000;
        for (int i = 0; i < kNames; i++) {
            int fd = open((crowd + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
        }
        std::string small = crowd + "/small.c";
        for (int run = 0; run < 3; run++) {
            double w0 = wallSeconds();
            SafeWriter sw;
            bool ok = safeWriteFile(sw, small.c_str(), "int x;\n", 7, false);
            double w1 = wallSeconds();
            std::string label = "small file in 100000 names, save " + std::to_string(run + 1);
            std::printf("%-36s %9.3fs wall%s\n", label.c_str(), w1 - w0, ok ? "" : " (failed)");
        }
        unlink(small.c_str());
        for (int i = 0; i < kNames; i++) unlink((crowd + "/f" + std::to_string(i)).c_str());
        rmdir(crowd.c_str());
    }

    // vim on the same file: the load alone, then the load and the write.
    const char* loadOnly[] = {"vim", "-u", "NONE", "-es", "-c", "q!", file.c_str(), nullptr};
    std::string writeCommand = "w! " + vimOut;
    const char* loadWrite[] = {"vim", "-u", "NONE", "-es", "-c", writeCommand.c_str(), "-c", "q",
                               file.c_str(), nullptr};
    for (int run = 0; run < runs; run++) {
        ChildRun a = runChild(loadOnly);
        ChildRun b = runChild(loadWrite);
        if (a.process < 0 || b.process < 0) {
            std::printf("vim could not be run\n");
            break;
        }
        std::printf("%-28s %10s %9.3fs %9.3fs\n", ("vim load + write, run " + std::to_string(run + 1)).c_str(), "",
                    b.process, b.wall);
        std::printf("%-28s %10s %9.3fs %9.3fs\n", "  of which the write", "", b.process - a.process,
                    b.wall - a.wall);
    }
    unlink(vimOut.c_str());
    unlink(file.c_str());
    if (argc <= 1) rmdir(directory.c_str());
    resetEditorState();
    return 0;
}
