/*
 * Decides which share of a batch this process handles. parseShard reads K/N. resolveShard takes
 * either that text or, for "env", an index read from SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX,
 * and turns it into the same 1-based Shard. shardPlaces then lists the positions that shard owns.
 * Variables are read through the EnvLookup passed in, so the caller decides where they come from.
 */
#include "cli/shard.h"

#include <charconv>

namespace mw::cli {
namespace {

std::optional<long long> wholeNumber(const std::string& text) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be a number with at most a leading minus sign, so "3x", " 3" and "+3"
    // all fail.
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

} // namespace

std::optional<Shard> parseShard(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto k = wholeNumber(text.substr(0, slash)), n = wholeNumber(text.substr(slash + 1));
    // N is capped at a billion so that both numbers fit in int; "2/4" gives Shard{2,4}, and "0/4"
    // and "5/4" fail.
    if (!k || !n || *n < 1 || *n > 1'000'000'000 || *k < 1 || *k > *n) return std::nullopt;
    return Shard{int(*k), int(*n)};
}

Result<Shard> resolveShard(const std::string& option, int shardCount, const EnvLookup& env) {
    // An empty option yields a default-built Shard without reading the environment.
    if (option.empty()) return Shard{};
    if (option != "env") {
        if (const auto shard = parseShard(option)) return *shard;
        return Status::fail("--shard must be K/N with 1 <= K <= N, or env, not \"" + option + "\"");
    }
    // A number from a variable, or why it cannot be one.
    auto number = [&](const char* name, long long& out) -> Status {
        const auto text = env(name);
        if (!text) return Status::fail(std::string("--shard env: ") + name + " is not set");
        const auto v = wholeNumber(*text);
        if (!v || *v < 0 || *v > 1'000'000'000)
            return Status::fail(std::string("--shard env: ") + name + " is not a whole number: \"" + *text + "\"");
        out = *v;
        return Status::ok();
    };
    // count starts at --shard-count; 0 means it was not given and must come from the environment.
    long long index = 0, count = shardCount;
    // Slurm is checked first, so when both variables are set the Slurm index is used.
    if (env("SLURM_ARRAY_TASK_ID")) {
        if (Status st = number("SLURM_ARRAY_TASK_ID", index); !st) return st;
        long long lowest = 0;
        if (env("SLURM_ARRAY_TASK_MIN"))
            if (Status st = number("SLURM_ARRAY_TASK_MIN", lowest); !st) return st;
        // Slurm array IDs need not start at 0: with IDs 5 to 8, TASK_ID 7 and TASK_MIN 5 give
        // index 2, which becomes shard 3 of 4.
        index -= lowest;
        if (shardCount == 0)
            if (Status st = number("SLURM_ARRAY_TASK_COUNT", count); !st) return st;
    } else if (env("JOB_COMPLETION_INDEX")) {
        if (Status st = number("JOB_COMPLETION_INDEX", index); !st) return st;
        if (shardCount == 0)
            return Status::fail("--shard env: JOB_COMPLETION_INDEX needs --shard-count (the Job's completions)");
    } else {
        return Status::fail("--shard env: neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set");
    }
    if (count < 1) return Status::fail("--shard env: the count of shards is 0");
    // Gaps in the IDs can push the index past the count: IDs 1, 3 and 5 give count 3, and ID 5
    // gives index 4, which is refused here.
    if (index < 0 || index >= count)
        return Status::fail("--shard env: shard " + std::to_string(index + 1) + " of " + std::to_string(count) +
                            " is outside 1.." + std::to_string(count) + " (use an array of consecutive indices)");
    // The zero-based index becomes the 1-based K that parseShard also produces.
    return Shard{int(index + 1), int(count)};
}

std::vector<size_t> shardPlaces(size_t total, const Shard& shard) {
    std::vector<size_t> places;
    // Round robin: shard 2 of 3 over 8 items gets places 1, 4 and 7, and a shard index above total
    // gets no places.
    for (size_t i = size_t(shard.index - 1); i < total; i += size_t(shard.count)) places.push_back(i);
    return places;
}

} // namespace mw::cli
