// The batch recipes shipped under packaging/batch, run here as a user runs them: GNU parallel
// on this machine, a Slurm array task and a Kubernetes Indexed Job's pods played by setting
// the variables those engines set.
#include "fixture.h"

#include "cli/json_report.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using mwtest::fs::path;
using mwtest::ToolRun;

const std::string kRecipes = std::string(MW_SOURCE_DIR) + "/packaging/batch/";

std::string slurp(const path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class Recipes : public mwtest::CliFixture {
protected:
    // `n` small photos and the list naming them, one per line.
    path makeList(int n) {
        mwtest::fs::create_directories(dir / "photos");
        const path list = dir / "photos.list";
        std::ofstream l(list);
        for (int i = 0; i < n; ++i) {
            const path p = dir / "photos" / ("p" + std::to_string(i) + ".jpg");
            mwtest::writeOrFail(p, mw::Image(40 + i % 7, 30, false, mwtest::kPhotoRed));
            l << p.string() << "\n";
            listed.push_back(p.string());
        }
        return list;
    }
    // Every report line of the files in `reports`: photo inputs counted, summaries kept.
    struct Reports {
        std::map<std::string, int> inputs;  // JSON-quoted input -> times reported
        std::vector<std::string> summaries;
        int files = 0;
    };
    static Reports readReports(const path& reports) {
        Reports r;
        for (const auto& e : mwtest::fs::directory_iterator(reports)) {
            ++r.files;
            for (const std::string& l : lines(slurp(e.path()))) {
                if (l.rfind("{\"summary\":", 0) == 0) {
                    r.summaries.push_back(l);
                    continue;
                }
                EXPECT_EQ(l.rfind("{\"input\":", 0), 0u) << l;
                ++r.inputs[l.substr(9, l.find(",\"output\":") - 9)];
            }
        }
        return r;
    }
    void expectEveryPhotoOnce(const Reports& r, const path& out, const char* status) {
        EXPECT_EQ(r.inputs.size(), listed.size());
        for (const std::string& p : listed) EXPECT_EQ(r.inputs.count(mw::cli::jsonString(p)), 1u) << p;
        for (const auto& [input, times] : r.inputs) EXPECT_EQ(times, 1) << input;
        size_t outputs = 0;
        for (const auto& e : mwtest::fs::directory_iterator(out)) outputs += e.is_regular_file();
        EXPECT_EQ(outputs, listed.size());
        int counted = 0;
        for (const std::string& s : r.summaries) {
            const size_t at = s.find(std::string("\"") + status + "\":");
            ASSERT_NE(at, std::string::npos) << s;
            counted += std::stoi(s.substr(s.find(':', at) + 1));
            EXPECT_NE(s.find("\"failed\":0,"), std::string::npos) << s;
        }
        EXPECT_EQ(counted, int(listed.size())) << status;
    }
    std::string env() const {
        return "export MOUNTWELL_FRAME=" + mwtest::shellQuote(MW_CLI_EXE) + "; ";
    }
    std::vector<std::string> listed;
};

TEST_F(Recipes, GnuParallelFourJobsOver400Photos) {
    const path list = makeList(400), out = dir / "framed";
    const std::vector<std::string> args = {kRecipes + "frame-with-parallel.sh", list.string(), out.string(),
                                           "--library", library(), "--frame", "Tiny/box", "-j", "1"};
    const ToolRun first = mwtest::runProgram("/bin/bash", args, env() + "export SHARDS=4 JOBS=4; ");
    ASSERT_EQ(first.status, 0) << first.output;
    Reports r = readReports(out / "reports");
    EXPECT_EQ(r.files, 4);
    ASSERT_EQ(r.summaries.size(), 4u);
    expectEveryPhotoOnce(r, out, "written");
    // Run again, as after a crash: nothing is made twice.
    const ToolRun again = mwtest::runProgram("/bin/bash", args, env() + "export SHARDS=4 JOBS=4; ");
    ASSERT_EQ(again.status, 0) << again.output;
    expectEveryPhotoOnce(readReports(out / "reports"), out, "skipped");
}

// Over ssh the command is run by the remote machine's shell: played here by a stand-in for ssh
// that records the host and runs the command in a shell with the bare environment of a login.
// Folders with a space and a quote in their names show that every word reaches it whole.
TEST_F(Recipes, GnuParallelOverSshSpreadsTheShardsOverTheHosts) {
    const path fakeSsh = dir / "ssh";
    std::ofstream(fakeSsh) << "#!/bin/bash\n"
                              "while [[ $# -gt 0 && $1 == -* ]]; do shift; done\n"
                              "echo \"$1\" >> " << mwtest::shellQuote((dir / "hosts").string()) << "\n"
                              "shift; [[ ${1:-} == -- ]] && shift\n"
                              "exec env -i PATH=/usr/bin:/bin HOME=\"$HOME\" SHELL=/bin/bash bash -c \"$*\"\n";
    mwtest::fs::permissions(fakeSsh, mwtest::fs::perms::owner_all);
    const path list = makeList(40), out = dir / "framed photos, Mary's";
    const ToolRun r = mwtest::runProgram(
        "/bin/bash",
        {kRecipes + "frame-with-parallel.sh", list.string(), out.string(), "--library", library(), "--frame",
         "Tiny/box", "-j", "1"},
        env() + "export SHARDS=6 SSHLOGIN=2/alpha,2/beta PARALLEL_SSH=" + mwtest::shellQuote(fakeSsh.string()) + "; ");
    ASSERT_EQ(r.status, 0) << r.output;
    const Reports reports = readReports(out / "reports");
    EXPECT_EQ(reports.files, 6);
    expectEveryPhotoOnce(reports, out, "written");
    const std::vector<std::string> hosts = lines(slurp(dir / "hosts"));
    EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()), (std::set<std::string>{"alpha", "beta"}));
}

TEST_F(Recipes, SlurmArrayTasksPassTheirIndexThrough) {
    EXPECT_EQ(mwtest::runProgram("/bin/bash", {"-n", kRecipes + "mountwell-frame.slurm"}).status, 0);
    const path list = makeList(10), out = dir / "framed";
    // An array counted from 1, as the script's --array=1-16 is, here with three tasks.
    for (int task = 1; task <= 3; ++task) {
        const ToolRun r = mwtest::runProgram(
            "/bin/bash", {kRecipes + "mountwell-frame.slurm", "--library", library(), "--frame", "Tiny/box"},
            env() + "export LIST=" + mwtest::shellQuote(list.string()) + " OUT=" + mwtest::shellQuote(out.string()) +
                " SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                " SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_COUNT=3 SLURM_CPUS_PER_TASK=2; ");
        ASSERT_EQ(r.status, 0) << r.output;
        std::set<std::string> got, expected;
        for (const std::string& l : lines(slurp(out / "reports" / ("shard-" + std::to_string(task) + ".jsonl"))))
            if (l.rfind("{\"input\":", 0) == 0) got.insert(l.substr(9, l.find(",\"output\":") - 9));
        for (size_t i = size_t(task - 1); i < listed.size(); i += 3) expected.insert(mw::cli::jsonString(listed[i]));
        EXPECT_EQ(got, expected) << "task " << task;
    }
    expectEveryPhotoOnce(readReports(out / "reports"), out, "written");
}

// The manifest parses as YAML, is an Indexed Job whose shard count is its completions, and its
// command, run once per completion index with this test's folders for /data, frames the list.
TEST_F(Recipes, KubernetesIndexedJobPodsFrameTheListOnce) {
    const std::string script =
        "import sys, yaml\n"
        "job = yaml.safe_load(open(sys.argv[1]))\n"
        "spec = job['spec']\n"
        "assert job['kind'] == 'Job' and spec['completionMode'] == 'Indexed', 'not an Indexed Job'\n"
        "print(spec['completions'])\n"
        "for word in spec['template']['spec']['containers'][0]['command']: print(word)\n";
    std::ofstream(dir / "job.py") << script;
    const ToolRun parsed = mwtest::runProgram("python3", {(dir / "job.py").string(), kRecipes + "mountwell-frame-job.yaml"});
    ASSERT_EQ(parsed.status, 0) << parsed.output;
    std::vector<std::string> words = lines(parsed.output);
    ASSERT_GE(words.size(), 2u);
    const int completions = std::stoi(words[0]);
    words.erase(words.begin());
    EXPECT_EQ(words[0], "mountwell-frame");
    const auto after = [&](const std::string& option) {
        const auto it = std::find(words.begin(), words.end(), option);
        return it == words.end() || it + 1 == words.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("--shard"), "env");
    EXPECT_EQ(after("--shard-count"), std::to_string(completions));

    const path data = dir / "data";
    mwtest::fs::create_directories(data);
    mwtest::fs::rename(makeList(2 * completions + 3), data / "photos.list");
    std::vector<std::string> args;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string w = words[i];
        if (w.rfind("/data/", 0) == 0) w = (data / w.substr(6)).string();
        if (i > 1 && words[i - 1] == "--frame") w = "Tiny/box";
        args.push_back(w);
    }
    args.insert(args.end(), {"--library", library()});
    mwtest::fs::create_directories(dir / "logs");
    for (int index = 0; index < completions; ++index) {
        const ToolRun pod = mwtest::runProgram(MW_CLI_EXE, args,
                                               "unset SLURM_ARRAY_TASK_ID; export JOB_COMPLETION_INDEX=" +
                                                   std::to_string(index) + "; ");
        ASSERT_EQ(pod.status, 0) << pod.output;
        std::ofstream(dir / "logs" / ("pod-" + std::to_string(index))) << pod.output;
    }
    expectEveryPhotoOnce(readReports(dir / "logs"), data / "framed", "written");
}

} // namespace
