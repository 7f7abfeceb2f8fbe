#!/usr/bin/env python3
"""Checks what the Slurm stage's array left: every listed photo reported exactly once by the
shards' JSON reports, each report ending in a summary with nothing failed, one output file per
photo and nothing else beside them, every output decoding whole, and the photos the killed task
had written before the kill skipped (not framed again) after its requeue.

    slurm-stage-check.py PHOTOS_LIST OUT_DIR TASKS KILLED_REPORT KILLED_TASK
"""
import json
import os
import subprocess
import sys


def read_report(path):
    return [json.loads(line) for line in open(path, encoding="utf-8") if line.strip()]


def main(listed_path, out, tasks, killed_path, victim):
    listed = open(listed_path, encoding="utf-8").read().splitlines()
    faults = []
    reports = os.path.join(out, "reports")
    names = sorted(os.listdir(reports))
    if names != sorted(f"shard-{t}.jsonl" for t in range(1, int(tasks) + 1)):
        faults.append(f"reports: {names}")

    times, status, outputs = {}, {}, set()
    for name in names:
        lines = read_report(os.path.join(reports, name))
        if not lines or "summary" not in lines[-1]:
            faults.append(f"{name}: no summary line at its end")
        elif lines[-1]["summary"]["failed"] != 0:
            faults.append(f"{name}: {lines[-1]['summary']}")
        for r in lines:
            if "input" in r:
                times[r["input"]] = times.get(r["input"], 0) + 1
                status[r["input"]] = r["status"]
                outputs.add(os.path.realpath(r["output"]))
    faults += [f"{p}: reported {times.get(p, 0)} times" for p in listed if times.get(p, 0) != 1]
    faults += [f"{p}: reported but not listed" for p in times if p not in listed]

    for r in read_report(killed_path):
        if r.get("status") == "written" and status.get(r["input"]) != "skipped":
            faults.append(f"{r['input']}: written before the kill, {status.get(r['input'])} after the requeue")

    files = set()
    for e in os.scandir(out):
        if e.name == "reports" and e.is_dir():
            continue
        if not e.is_file():
            faults.append(f"{e.name}: not a file")
        files.add(os.path.realpath(e.path))
    if files != outputs or len(files) != len(listed):
        faults.append(f"{len(files)} files beside the reports, {len(outputs)} outputs reported, "
                      f"{len(listed)} photos; not reported: {sorted(files - outputs)[:5]}, "
                      f"not there: {sorted(outputs - files)[:5]}")
    for f in sorted(files & outputs):
        d = subprocess.run(["djpeg", "-outfile", os.devnull, f], capture_output=True, text=True)
        if d.returncode != 0 or d.stderr:
            faults.append(f"{f}: does not decode whole: {d.stderr.strip()}")

    for fault in faults:
        print("  " + fault, file=sys.stderr)
    if faults:
        return 1
    final = [r["status"] for r in read_report(os.path.join(reports, f"shard-{victim}.jsonl")) if "input" in r]
    print(f"slurm stage: {len(files)} outputs, each once and whole; task {victim} after its requeue: "
          f"{final.count('skipped')} skipped, {final.count('written')} written")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
