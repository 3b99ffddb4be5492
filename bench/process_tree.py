"""CPU and memory of a process and all its descendants.

    process_tree.py PID SECONDS   prints "cpu_percent pss_mib" (the breakdown by process on stderr)

CPU is the share of one core used by the whole tree over the span; memory is the tree's PSS at its end.
"""
import os
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def tree(root):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    found, todo = {root}, [root]
    while todo:
        p = todo.pop()
        for child, parent in parents.items():
            if parent == p and child not in found:
                found.add(child)
                todo.append(child)
    return found


def cpu_ticks(pids):
    total = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total[p] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def pss_mib(pids):
    kib = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as rollup:
                kib += sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except OSError:
            pass
    return kib / 1024


def command(p):
    try:
        with open(f"/proc/{p}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def thread_figures(pid):
    """{thread id: (name, ns on a processor, voluntary context switches)} of one process."""
    figures = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return figures
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{base}/comm") as comm, open(f"{base}/schedstat") as schedstat, open(f"{base}/status") as status:
                name = comm.read().strip()
                ns = int(schedstat.read().split()[0])
                waits = next(int(line.split()[1]) for line in status if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            continue
        figures[tid] = (name, ns, waits)
    return figures


def thread_rates(before, after, span):
    """[(name, CPU % of one core, wakes a second)] between two thread_figures, threads of one name
    summed, busiest first. Threads that ended within the span are not there (the process's own total
    still holds them)."""
    sums = {}
    for tid, (name, ns, waits) in after.items():
        _, ns0, waits0 = before.get(tid, (name, 0, 0))
        total = sums.setdefault(name, [0, 0])
        total[0] += ns - ns0
        total[1] += waits - waits0
    rates = [(name, 100 * ns / 1e9 / span, waits / span) for name, (ns, waits) in sums.items()]
    return sorted(rates, key=lambda r: -r[1])


def measure(root, span):
    """(cpu percent of one core, PSS MiB, [(name, cpu percent, PSS MiB) per process]) over `span` s."""
    start, t0 = cpu_ticks(tree(root)), time.monotonic()
    time.sleep(span)
    pids = tree(root)
    end, t1 = cpu_ticks(pids), time.monotonic()
    span = t1 - t0
    used = sum(end[p] - start.get(p, 0) for p in end) / TICK
    breakdown = [(command(p), 100 * (end[p] - start.get(p, 0)) / TICK / span, pss_mib([p])) for p in sorted(end)]
    return 100 * used / span, pss_mib(pids), breakdown


if __name__ == "__main__":
    cpu, pss, parts = measure(int(sys.argv[1]), float(sys.argv[2]))
    for name, part_cpu, part_pss in parts:
        print(f"  {name:<16} {part_cpu:6.2f}% {part_pss:7.1f} MiB", file=sys.stderr)
    print(f"{cpu:.2f} {pss:.1f}")
