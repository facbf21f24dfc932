// The fuzz targets without libFuzzer (make check builds them with g++): random inputs, some
// fresh and some changed from earlier ones, handed to LLVMFuzzerTestOneInput for a number of
// seconds or runs. Files named on the command line are run once each instead (an input that
// failed, kept by this driver or by libFuzzer).
//
//   fuzz_commands -max_total_time=3 -seed=7 -max_len=4096 [input files]
//
// When a run fails (a sanitizer report, a failed check, a crash) its input is written to
// fuzz-crash-NAME-SEED-RUN beside the program's current directory of start, and the seed is
// printed, so the same run can be made again.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A sanitizer's report ends in abort, where the input is kept, and shows its stack.
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
std::string current;         // the input being run
char crashName[4096] = "";   // where it goes should the run fail

void keepInput() {
    if (!crashName[0]) return;
    if (FILE* f = std::fopen(crashName, "wb")) {
        std::fwrite(current.data(), 1, current.size(), f);
        std::fclose(f);
        std::fprintf(stderr, "input kept in %s\n", crashName);
    }
    crashName[0] = 0;
}

void onFatalSignal(int s) {
    keepInput();
    signal(s, SIG_DFL);
    raise(s);
}

long option(int argc, char** argv, const char* name, long fallback) {
    size_t n = std::strlen(name);
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return std::atol(argv[i] + n + 1);
    return fallback;
}

std::string readFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A changed copy of an earlier input: bytes replaced, inserted, removed, or a piece of another.
std::string mutate(std::mt19937_64& rng, const std::vector<std::string>& pool, size_t maxLen) {
    std::string s = pool[rng() % pool.size()];
    for (int k = 1 + int(rng() % 4); k > 0; k--) {
        switch (rng() % 4) {
        case 0:
            if (!s.empty()) s[rng() % s.size()] = char(rng());
            break;
        case 1: s.insert(s.begin() + long(rng() % (s.size() + 1)), char(rng())); break;
        case 2:
            if (!s.empty()) s.erase(rng() % s.size(), 1 + rng() % 8);
            break;
        default: {
            const std::string& other = pool[rng() % pool.size()];
            size_t from = other.empty() ? 0 : rng() % other.size();
            s.insert(rng() % (s.size() + 1), other.substr(from, rng() % 64));
        }
        }
    }
    if (s.size() > maxLen) s.resize(maxLen);
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    char here[2048];
    if (!getcwd(here, sizeof here)) std::strcpy(here, ".");
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '-') files.push_back(argv[i]);
    // Read before any is run: a target may change the current directory.
    std::vector<std::string> given;
    for (const char* f : files) given.push_back(readFile(f));
    for (size_t i = 0; i < given.size(); i++) {
        current = given[i];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(current.data()), current.size());
        std::printf("ran %s\n", files[i]);
    }
    if (!files.empty()) return 0;

    long seconds = option(argc, argv, "-max_total_time", 3);
    long runs = option(argc, argv, "-runs", -1);
    size_t maxLen = size_t(option(argc, argv, "-max_len", 4096));
    uint64_t seed = uint64_t(option(argc, argv, "-seed", 0));
    if (!seed) seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ uint64_t(getpid());
    std::printf("seed %llu\n", (unsigned long long)seed);
    std::fflush(stdout);
    // A failed check aborts; a sanitizer's report (its own handler keeps the faults) or, without
    // one, a fault also keeps the input.
    signal(SIGABRT, onFatalSignal);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(keepInput);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(s, onFatalSignal);
#endif

    const char* self = std::strrchr(argv[0], '/');
    self = self ? self + 1 : argv[0];
    std::mt19937_64 rng(seed);
    std::vector<std::string> pool;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; runs < 0 ? std::chrono::steady_clock::now() < deadline : done < runs; done++) {
        if (pool.empty() || rng() % 2 == 0) {
            current.resize(rng() % (maxLen + 1));
            for (char& c : current) c = char(rng());
        } else {
            current = mutate(rng, pool, maxLen);
        }
        std::snprintf(crashName, sizeof crashName, "%s/fuzz-crash-%s-%llu-%ld", here, self,
                      (unsigned long long)seed, done);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(current.data()), current.size());
        if (pool.size() < 32) pool.push_back(current);
        else pool[rng() % pool.size()] = current;
    }
    crashName[0] = 0;
    std::printf("%ld runs\n", done);
    return 0;
}
