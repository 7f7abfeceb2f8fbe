// --shard splits one list among runs that do not talk to each other; -0 reads any file name.
#include "fixture.h"

#include "cli/cli_options.h"
#include "cli/json_report.h"
#include "cli/shard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using mwtest::fs::path;
using mwtest::ToolRun;

// For each list length and shard count, every shard's places are gathered and counted in owner; a
// place claimed by no shard or by two leaves a count other than 1, so gaps and overlaps both fail.
TEST(ShardPlaces, EveryPlaceInExactlyOneShardAndInItsResidue) {
    // A total of 0 checks the empty list: owner is empty, so any place returned would already fail
    // the bound check below.
    for (const size_t total : {size_t(0), size_t(1), size_t(7)})
        for (int n = 1; n <= 3; ++n) {
            std::vector<int> owner(total, 0);
            for (int k = 1; k <= n; ++k)
                for (const size_t place : mw::cli::shardPlaces(total, mw::cli::Shard{k, n})) {
                    ASSERT_LT(place, total);
                    // Shard k of n takes the places whose remainder by n is k-1; with 7 places
                    // over 3 shards, shard 1 gets 0, 3, 6, shard 2 gets 1, 4 and shard 3 gets 2,
                    // 5.
                    EXPECT_EQ(int(place % size_t(n)), k - 1) << "place " << place << " in shard " << k << "/" << n;
                    ++owner[place];
                }
            for (size_t p = 0; p < total; ++p) EXPECT_EQ(owner[p], 1) << p << " of " << total << " over " << n;
        }
}

TEST(ShardOption, KOfNFromTheCommandLineOrTheEnvironment) {
    using Vars = std::map<std::string, std::string>;
    struct Case {
        const char* option;
        int count;  // --shard-count
        Vars vars;
        // A k of 0 marks a case that must be refused; n is then not looked at.
        int k, n;  // 0: refused
    };
    // Traced from the cases: Slurm gives index ID - MIN + 1 (ID 3, MIN 1 gives 3/4; ID 0, MIN 0
    // gives 1/2); without MIN it counts from 0, so ID 3 of 4 is 4/4 and ID 4 is out of range. A
    // Kubernetes index 7 with --shard-count 8 gives 8/8, and an index with no count is refused.
    const Case cases[] = {
        {"1/4", 0, {}, 1, 4},
        {"4/4", 0, {}, 4, 4},
        {"0/4", 0, {}, 0, 0},
        {"5/4", 0, {}, 0, 0},
        {"x/y", 0, {}, 0, 0},
        {"1/0", 0, {}, 0, 0},
        {"2", 0, {}, 0, 0},
        {"env", 0, {}, 0, 0},
        // A Slurm array counted from 1 or from 0.
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4},
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}}, 1, 2},
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 4, 4},
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0},
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "2"}}, 0, 0},
        {"env", 0, {{"SLURM_ARRAY_TASK_ID", "two"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0},
        // A Kubernetes Indexed Job counts from 0 and says nothing of the count.
        {"env", 8, {{"JOB_COMPLETION_INDEX", "7"}}, 8, 8},
        {"env", 8, {{"JOB_COMPLETION_INDEX", "8"}}, 0, 0},
        {"env", 0, {{"JOB_COMPLETION_INDEX", "0"}}, 0, 0},
    };
    for (const Case& c : cases) {
        std::string vars;
        // The variables are joined only for the trace message, so a failure names the environment
        // it ran with.
        for (const auto& [name, value] : c.vars) vars += name + "=" + value + " ";
        SCOPED_TRACE(std::string(c.option) + " " + vars);
        // The environment is read through this lookup, so only the case's own map is seen; a name
        // missing from it reads as unset.
        const auto shard = mw::cli::resolveShard(c.option, c.count, [&](const char* name) {
            const auto it = c.vars.find(name);
            return it == c.vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        // Acceptance must match the case exactly; the reason is printed only when the shard was
        // refused.
        ASSERT_EQ(shard.isOk(), c.k > 0) << (shard ? "" : shard.reason());
        if (shard) {
            EXPECT_EQ(shard->index, c.k);
            EXPECT_EQ(shard->count, c.n);
        }
    }
    // K/N is refused while parsing, before any file is looked at.
    for (const char* bad : {"0/4", "5/4", "x/y", "-1/3", "1/", "/3"})
        EXPECT_FALSE(mw::cli::parseArguments({"--frame", "a/b", "--shard", bad, "p.jpg"}).options) << bad;
    // --shard-count is accepted with env but refused next to an explicit K/N.
    EXPECT_FALSE(mw::cli::parseArguments({"--frame", "a/b", "--shard", "1/2", "--shard-count", "2", "p.jpg"}).options);
    EXPECT_TRUE(mw::cli::parseArguments({"--frame", "a/b", "--shard", "env", "--shard-count", "2", "p.jpg"}).options);
}

class Shards : public mwtest::CliFixture {
protected:
    // The inputs of a run's report lines, in the order written.
    static std::vector<std::string> inputs(const std::string& report) {
        std::vector<std::string> found;
        // Each report line starts with the 9-character prefix {"input":, so start skips it and
        // keeps the quoted name up to ,"output":, the same form jsonString gives; ++at moves the
        // search past the match just taken.
        for (size_t at = 0; (at = report.find("{\"input\":", at)) != std::string::npos; ++at) {
            const size_t start = at + 9, end = report.find(",\"output\":", start);
            found.push_back(report.substr(start, end - start));
        }
        return found;
    }
};

// N runs over the same list, given partly as arguments and partly by --files-from, frame
// every photo exactly once, each the photos at its own places in the whole list.
TEST_F(Shards, NRunsFrameEveryPhotoOnce) {
    for (const int total : {1, 7}) {
        std::vector<std::string> photos;
        for (int i = 0; i < total; ++i) photos.push_back(photo("s" + std::to_string(i) + ".png", 40 + i, 30).string());
        // At least one photo always goes into the list file: with 1 photo none is on the command
        // line, with 7 the first 3 are and 4 go in the list.
        const size_t onCommandLine = std::min<size_t>(3, photos.size() - 1);
        const path list = dir / "list.txt";
        {
            std::ofstream l(list);
            for (size_t i = onCommandLine; i < photos.size(); ++i) l << photos[i] << "\n";
        }
        for (int n = 1; n <= 3; ++n) {
            std::map<std::string, int> framed;
            for (int k = 1; k <= n; ++k) {
                SCOPED_TRACE(std::to_string(total) + " photos, shard " + std::to_string(k) + "/" + std::to_string(n));
                // All k runs of one split share an output folder, and the whole test leaves
                // --skip-existing off, so every summary must show 0 skipped.
                const path out = dir / ("out" + std::to_string(total) + "_" + std::to_string(n));
                std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box", "--report", "json",
                                                 "--shard", std::to_string(k) + "/" + std::to_string(n),
                                                 "-o", out.string() + "/", "--files-from", list.string()};
                // The expected sets below number the command-line photos first and the list file's
                // after them, so the tool must join them in that order.
                args.insert(args.end(), photos.begin(), photos.begin() + long(onCommandLine));
                const ToolRun r = mwtest::runProgram(MW_CLI_EXE, args);
                ASSERT_EQ(r.status, 0) << r.output;
                std::set<std::string> expected;
                // Shard k expects places k-1, k-1+n, k-1+2n and so on of the whole list.
                for (size_t i = size_t(k - 1); i < photos.size(); i += size_t(n))
                    expected.insert(mw::cli::jsonString(photos[i]));
                const std::vector<std::string> got = inputs(r.output);
                EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected) << r.output;
                for (const std::string& g : got) ++framed[g];
                EXPECT_NE(r.output.find("{\"summary\":{\"written\":" + std::to_string(expected.size()) +
                                        ",\"skipped\":0,\"failed\":0,"),
                          std::string::npos)
                    << r.output;
            }
            // Over all k of one n, every photo must have been reported and each exactly once.
            EXPECT_EQ(int(framed.size()), total);
            for (const auto& [photoName, times] : framed) EXPECT_EQ(times, 1) << photoName;
        }
    }
}

// A shard that cannot be told is a usage error before anything is touched.
TEST_F(Shards, BadShardsDoNothing) {
    const std::string p = photo("p.png").string();
    const path out = dir / "never";
    struct Case {
        std::vector<std::string> shard;
        const char* environment;
    };
    // The environment strings are shell commands run before the tool: no shard variable at all, a
    // Kubernetes index with no --shard-count, and a Slurm id with no count.
    const Case cases[] = {{{"--shard", "0/4"}, ""},
                          {{"--shard", "5/4"}, ""},
                          {{"--shard", "x/y"}, ""},
                          {{"--shard", "env"}, "unset SLURM_ARRAY_TASK_ID JOB_COMPLETION_INDEX; "},
                          {{"--shard", "env"}, "export JOB_COMPLETION_INDEX=1; unset SLURM_ARRAY_TASK_ID; "},
                          {{"--shard", "env"}, "export SLURM_ARRAY_TASK_ID=1; unset SLURM_ARRAY_TASK_COUNT; "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shard.back() + " " + c.environment);
        std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box", "-o", out.string() + "/"};
        args.insert(args.end(), c.shard.begin(), c.shard.end());
        args.push_back(p);
        const ToolRun r = mwtest::runProgram(MW_CLI_EXE, args, c.environment);
        // Status 2 is the usage error; the message must name --shard and the output folder must
        // not have been made.
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("--shard"), std::string::npos) << r.output;
        EXPECT_FALSE(mwtest::fs::exists(out));
    }
}

// Names as find -print0 gives them: a line break or a carriage return inside a name is part of it.
TEST_F(Shards, NulSeparatedNamesHoldLineBreaks) {
    // Names with a line break, a carriage return and outer spaces, each of which a line-based list
    // would split or trim.
    const std::vector<std::string> names = {"two\nlines.png", "plain.png", "ends in cr\r.png", " spaced .png"};
    const path list = dir / "list0";
    {
        // Binary mode keeps the bytes as written; each name ends with a NUL instead of a line
        // break.
        std::ofstream l(list, std::ios::binary);
        for (const std::string& n : names) l << photo(n).string() << '\0';
    }
    for (const char* option : {"-0", "--null"}) {
        const path out = dir / (std::string("out") + option);
        // --files-from reads "-" while the list file is passed as runProgram's last argument; both
        // spellings of the option must behave the same.
        const ToolRun r = mwtest::runProgram(MW_CLI_EXE,
                                             {"--library", library(), "--frame", "Tiny/box", option, "--report",
                                              "json", "--files-from", "-", "-o", out.string() + "/"},
                                             "", list.string());
        ASSERT_EQ(r.status, 0) << r.output;
        for (const std::string& n : names) {
            // The output name drops ".png" and adds "_framed.jpg", so "two\nlines.png" becomes
            // "two\nlines_framed.jpg", line break kept.
            const std::string framed = n.substr(0, n.size() - 4) + "_framed.jpg";
            EXPECT_TRUE(mwtest::fs::exists(out / framed)) << framed;
            EXPECT_NE(r.output.find(mw::cli::jsonString((dir / n).string())), std::string::npos) << r.output;
        }
        // All four names must have been written, none lost to a split.
        EXPECT_NE(r.output.find("\"written\":4,"), std::string::npos) << r.output;
    }
}

} // namespace
