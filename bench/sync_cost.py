#!/usr/bin/env python3
"""What making batch outputs durable costs on this disk: N files of SIZE bytes written under a
temporary name and renamed, (a) each synced with its folder before the rename is kept, as
commitDurably() does, against (b) none synced and one syncfs() of the file system at the end,
and (c) nothing synced. Usage: sync_cost.py FOLDER [N] [SIZE]"""
import ctypes, os, sys, time

libc = ctypes.CDLL(None, use_errno=True)
folder = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 300
size = int(sys.argv[3]) if len(sys.argv) > 3 else 60000
data = os.urandom(size)


def batch(tag, each, at_end):
    d = os.path.join(folder, tag)
    os.makedirs(d, exist_ok=True)
    start = time.perf_counter()
    for i in range(n):
        final = os.path.join(d, f"p{i}_framed.jpg")
        tmp = os.path.join(d, f".p{i}_framed.jpg.abcdef")
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.write(fd, data)
        if each:
            os.fsync(fd)
        os.close(fd)
        os.rename(tmp, final)
        if each:
            dfd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
            os.fsync(dfd)
            os.close(dfd)
    if at_end:
        dfd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
        libc.syncfs(dfd)
        os.close(dfd)
    return time.perf_counter() - start


for round_ in range(2):
    for tag, each, at_end in (("none", False, False), ("each", True, False), ("end", False, True)):
        t = batch(f"{tag}{round_}", each, at_end)
        print(f"{tag:5s} {n} files of {size} bytes: {t:.3f} s ({1000 * t / n:.2f} ms a file)")
