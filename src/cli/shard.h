#pragma once
// --shard: which part of the whole list of photos this run frames, so that N runs given the
// same list (GNU parallel, a Slurm job array, a Kubernetes Indexed Job) frame every photo
// exactly once without talking to each other.
#include "imaging/status.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mw::cli {

struct Shard {
    int index = 1;  // K, 1 <= K <= count
    int count = 1;  // N
};

// "K/N" with 1 <= K <= N; nothing for anything else ("0/4", "5/4", "x/y", "env").
std::optional<Shard> parseShard(const std::string& text);

// The variable's value, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// --shard as given ("" for the whole list, "K/N" or "env") with --shard-count (0 when not
// given). "env" takes SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN (0 when not set) out of
// SLURM_ARRAY_TASK_COUNT (or --shard-count), else JOB_COMPLETION_INDEX (from 0) out of
// --shard-count. The failure says what is missing or wrong; it is a usage error.
Result<Shard> resolveShard(const std::string& option, int shardCount, const EnvLookup& env);

// The places in a list of `total` photos that the shard frames: K-1, K-1+N, ...
std::vector<size_t> shardPlaces(size_t total, const Shard& shard);

} // namespace mw::cli
