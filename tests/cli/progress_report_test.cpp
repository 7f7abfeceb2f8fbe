// What a batch tells while it runs: the progress line on a terminal only, the report lines as
// photos finish, and a batch that goes on when its output folder is taken away.
#include "fixture.h"
#include "spawn.h"

#include "cli/batch_reporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <pty.h>

namespace {

using mwtest::fs::path;
using mwtest::ToolRun;

struct TerminalRun {
    int status = -1;
    std::string terminal;  // all the tool wrote on its stderr, a terminal
    double seconds = 0;
};

// The tool with stderr on a pseudo-terminal and stdout into /dev/null.
TerminalRun runOnTerminal(const std::vector<std::string>& args) {
    TerminalRun run;
    std::vector<std::string> all = {MW_CLI_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) run.terminal.append(buf, size_t(n));
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(master);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

class Progress : public mwtest::CliFixture {
protected:
    std::vector<std::string> manyPhotos(int n) {
        std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box", "-o", (dir / "out").string()};
        mwtest::fs::create_directories(dir / "photos");
        for (int i = 0; i < n; ++i) {
            const path p = dir / "photos" / ("p" + std::to_string(i) + ".jpg");
            mwtest::writeOrFail(p, mw::Image(300, 200, false, mwtest::kPhotoRed));
            args.push_back(p.string());
        }
        return args;
    }
};

TEST_F(Progress, OneLineOnATerminalRedrawnAtMostTenTimesASecondAndErased) {
    const std::vector<std::string> args = manyPhotos(300);
    const TerminalRun shown = runOnTerminal(args);
    ASSERT_EQ(shown.status, 0) << shown.terminal;
    EXPECT_NE(shown.terminal.find(" of 300 photos, "), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find(" photos/s, "), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find(" left"), std::string::npos) << shown.terminal;
    // Every draw starts by erasing the line, and the end erases it once more: nothing is left.
    const std::string erase = "\r\x1b[K";
    ASSERT_GE(shown.terminal.size(), erase.size());
    EXPECT_EQ(shown.terminal.substr(shown.terminal.size() - erase.size()), erase);
    EXPECT_EQ(shown.terminal.find('\n'), std::string::npos) << "one line, never scrolled";
    const size_t draws = count(shown.terminal, erase) - 1;
    EXPECT_GE(draws, 1u);
    EXPECT_LE(double(draws), 10 * shown.seconds + 2) << draws << " draws in " << shown.seconds << " s";
    EXPECT_LT(draws, 300u / 2) << "drawn far less often than once a photo";

    // --quiet on a terminal, or no terminal at all: not a byte of it.
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    const TerminalRun hushed = runOnTerminal(quiet);
    EXPECT_EQ(hushed.status, 0);
    EXPECT_EQ(hushed.terminal, "");
    const ToolRun piped = mwtest::runProgram(MW_CLI_EXE, args);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, "");
}

TEST(ProgressText, RateAndTimeLeft) {
    EXPECT_EQ(mw::cli::progressText(0, 10, 0.0), "0 of 10 photos");
    EXPECT_EQ(mw::cli::progressText(10, 100, 4.0), "10 of 100 photos, 2.5 photos/s, 0:36 left");
    EXPECT_EQ(mw::cli::progressText(1, 1000, 2.0), "1 of 1000 photos, 0.5 photos/s, 33:18 left");
}

// The folder the outputs go into is taken away while the batch runs: the photos after that
// fail with the system's reason, one by one, and the batch still reaches its summary.
TEST_F(Progress, OutputFolderRemovedMidBatch) {
    std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box", "-j", "1", "--report", "json",
                                     "-o", (dir / "out").string()};
    const int n = 40;
    mwtest::fs::create_directories(dir / "photos");
    for (int i = 0; i < n; ++i) {
        const path p = dir / "photos" / ("p" + std::to_string(i) + ".png");
        mwtest::writeOrFail(p, mw::Image(600, 400, false, mwtest::kPhotoRed));
        args.push_back(p.string());
    }
    mwtest::Child tool(MW_CLI_EXE, args, (dir / "err.txt").string());
    std::string line;
    ASSERT_TRUE(tool.readLine(line));
    EXPECT_NE(line.find("\"status\":\"written\""), std::string::npos) << line;
    mwtest::fs::remove_all(dir / "out");
    std::vector<std::string> lines = {line};
    while (tool.readLine(line)) lines.push_back(line);
    EXPECT_EQ(tool.wait(), 1);
    ASSERT_EQ(int(lines.size()), n + 1);
    int written = 0, failed = 0;
    for (int i = 0; i < n; ++i) {
        if (lines[i].find("\"status\":\"written\"") != std::string::npos) {
            ++written;
            continue;
        }
        ++failed;
        EXPECT_NE(lines[i].find("\"error\":\"Cannot create file \\\"" + (dir / "out").string()), std::string::npos)
            << lines[i];
        EXPECT_NE(lines[i].find("No such file or directory"), std::string::npos) << lines[i];
    }
    EXPECT_GT(failed, n / 2);
    EXPECT_EQ(lines.back().rfind("{\"summary\":{\"written\":" + std::to_string(written) +
                                     ",\"skipped\":0,\"failed\":" + std::to_string(failed) + ",\"seconds\":",
                                 0),
              0u)
        << lines.back();
    EXPECT_FALSE(mwtest::fs::exists(dir / "out")) << "not made again behind the user's back";
    const std::vector<uint8_t> err = mw::readFileBytes((dir / "err.txt").string());
    EXPECT_EQ(count(std::string(err.begin(), err.end()), "No such file or directory"), size_t(failed));
}

} // namespace
