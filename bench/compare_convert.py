#!/usr/bin/env python3
"""compare_convert.py [PAGES] [ROUNDS] [BUILD_DIR]: times `lumaro --convert-to txt` against
`unrtf --text` on the benchmark RTF of ../shared/bench/genrtf.py (1,000 pages by default),
side by side in one run: each round runs both programs one after the other. Prints the
median wall and processor (user + system) time of each and the largest peak memory
(maximum resident set size), measured by the kernel for each child process."""
import os, resource, shutil, statistics, subprocess, sys, tempfile, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
pages = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
build = sys.argv[3] if len(sys.argv) > 3 else os.path.join(root, "build")
lumaro = os.path.join(build, "lumaro")
gen = os.path.join(root, "..", "shared", "bench", "genrtf.py")
for need in (lumaro, gen):
    if not os.path.exists(need):
        sys.exit(f"compare_convert: {need} is missing (build first)")
if not shutil.which("unrtf"):
    sys.exit("compare_convert: unrtf is not installed (bash scripts/setup.sh)")


def run(argv):
    """Wall seconds, processor seconds and peak memory (MB) of one run of argv."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = child.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.stderr.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"compare_convert: {argv[0]} failed: {err}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


with tempfile.TemporaryDirectory() as work:
    doc = os.path.join(work, "doc.rtf")
    subprocess.run([sys.executable, gen, str(pages), doc], check=True)
    print(f"input: {os.path.getsize(doc)} bytes ({pages} pages), {rounds} rounds, "
          f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}")
    results = {"lumaro": [], "unrtf": []}
    for _ in range(rounds):
        out = os.path.join(work, "out")
        shutil.rmtree(out, ignore_errors=True)
        results["lumaro"].append(run([lumaro, "--convert-to", "txt", "--outdir", out, doc]))
        results["unrtf"].append(run(["unrtf", "--text", doc]))
    summary = {}
    print(f"{'program':8} {'wall ms':>9} {'processor ms':>13} {'peak MB':>8}")
    for name, runs in results.items():
        wall = statistics.median(r[0] for r in runs) * 1000
        cpu = statistics.median(r[1] for r in runs) * 1000
        peak = max(r[2] for r in runs)
        summary[name] = (wall, cpu)
        print(f"{name:8} {wall:9.1f} {cpu:13.1f} {peak:8.1f}")
    (lw, lc), (uw, uc) = summary["lumaro"], summary["unrtf"]
    print(f"unrtf / lumaro: {uw / lw:.1f} times (wall), {uc / lc:.1f} times (processor)")
