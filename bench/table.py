# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""Turns Google Benchmark's JSON from scripts/bench into the table: nanoseconds per stereo
frame, the multiple of real time, chain / floor, each mode against the unchanged one (the
mode of a Dither value outside the six modes' ranges), and
(every stage active, double precision) the literal chain's time beside the engine's."""
import json
import sys


def main(raw_path, table_path):
    with open(raw_path) as f:
        raw = json.load(f)
    # Each case's fastest repetition: another tenant's load on this shared machine only ever
    # adds time, so the fastest is the closest to what the code itself costs. (A file with
    # aggregates only gives the median.)
    runs = {}
    repetitions = [b for b in raw["benchmarks"] if b.get("run_type") != "aggregate"]
    for b in repetitions or raw["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        ns_per_frame = b["cpu_time"] * unit_to_ns(b["time_unit"]) / b["frames"]
        if name in runs and runs[name]["ns_per_frame"] <= ns_per_frame:
            continue
        runs[name] = {"ns_per_frame": ns_per_frame, "rate": b["rate"], **counters(b)}

    rows = []
    for name, run in runs.items():
        parts = name.split("/")
        if parts[0] in ("floor", "literal", "calls", "silence"):
            continue
        precision, mode, settings, rate = parts
        floor = runs["/".join(["floor", settings, rate])]
        unchanged = runs["/".join([precision, "unchanged", settings, rate])]
        ns = run["ns_per_frame"]
        literal = runs.get("/".join(["literal", mode, settings, rate]))
        rows.append({
            "case": name,
            "precision": precision,
            "mode": mode_label(mode),
            "settings": settings,
            "rate": int(rate),
            "ns_per_frame": round(ns, 2),
            "realtime_multiple": round(1e9 / run["rate"] / ns, 1),
            "floor_ns_per_frame": round(floor["ns_per_frame"], 2),
            "chain_over_floor": round(ns / floor["ns_per_frame"], 3),
            "over_unchanged_mode": round(ns / unchanged["ns_per_frame"], 3),
            "literal_ns_per_frame": round(literal["ns_per_frame"], 2) if literal else None,
        })
    rows.sort(key=lambda r: (r["settings"], r["rate"], r["precision"], r["mode"] == "unchanged",
                             r["mode"]))
    floors = {n: r for n, r in runs.items() if n.startswith("floor/")}
    call_rows = call_size_rows(runs)
    context = raw.get("context", {})
    table = {"cpu": cpu_model(), "context": {k: context.get(k) for k in
                                             ("date", "num_cpus", "mhz_per_cpu")},
             "floors": floors, "rows": rows, "call_sizes": call_rows,
             "silence": silence_rows(runs)}
    with open(table_path, "w") as f:
        json.dump(table, f, indent=1)

    print(f"CPU: {table['cpu']}")
    for name, run in sorted(floors.items()):
        print(f"{name:24} {run['ns_per_frame']:8.2f} ns/frame  "
              f"({run.get('sines_per_frame', 0):.3f} sin + "
              f"{run.get('cosines_per_frame', 0):.3f} cos per frame, the library's calls the "
              f"chain makes)")
    print()
    header = (f"{'settings':10} {'rate':>6} {'prec':6} {'mode':>9} {'ns/frame':>9} "
              f"{'x realtime':>10} {'chain/floor':>11} {'vs unchanged':>12} {'literal':>8}")
    print(header)
    print("-" * len(header))
    for r in rows:
        print(f"{r['settings']:10} {r['rate']:>6} {r['precision']:6} {r['mode']:>9} "
              f"{r['ns_per_frame']:9.1f} {r['realtime_multiple']:10.0f} "
              f"{r['chain_over_floor']:11.2f} {r['over_unchanged_mode']:12.2f} "
              f"{literal_column(r):>8}")
    print_call_sizes(call_rows)
    print_silence(table["silence"])
    print(f"\nJSON: {table_path}")


def silence_rows(runs):
    # "silence/<precision>/<mode>/<settings>/44100" over the music case of the same mode.
    rows = []
    for name, run in sorted(runs.items()):
        parts = name.split("/")
        if parts[0] != "silence":
            continue
        music = runs.get("/".join(parts[1:]))
        rows.append({"settings": parts[3], "precision": parts[1], "mode": mode_label(parts[2]),
                     "ns_per_frame": round(run["ns_per_frame"], 2),
                     "over_music": round(run["ns_per_frame"] / music["ns_per_frame"], 3)
                     if music else None})
    return rows


def print_silence(rows):
    if not rows:
        return
    print("\ndigital silence (44100, 512 frames a call): ns/frame, and over music")
    for r in rows:
        ratio = f"{r['over_music']:4.2f}" if r["over_music"] is not None else "   -"
        print(f"{r['settings']:10} {r['precision']:6} {r['mode']:>9} {r['ns_per_frame']:7.1f} "
              f"({ratio})")


def call_size_rows(runs):
    # "calls/<precision>/<settings>/<frames per call>": each size's time per frame over the
    # time per frame at 512 frames per call of the same case.
    sizes = {}
    for name, run in runs.items():
        parts = name.split("/")
        if parts[0] == "calls":
            sizes.setdefault((parts[2], parts[1]), {})[int(parts[3])] = run["ns_per_frame"]
    rows = []
    for (settings, precision), by_size in sorted(sizes.items()):
        base = by_size.get(512)
        rows.append({"settings": settings, "precision": precision,
                     "ns_per_frame": {n: round(ns, 2) for n, ns in sorted(by_size.items())},
                     "over_512": {n: round(ns / base, 3) if base else None
                                  for n, ns in sorted(by_size.items())}})
    return rows


def print_call_sizes(rows):
    if not rows:
        return
    sizes = sorted({n for r in rows for n in r["ns_per_frame"]}, reverse=True)
    print("\nframes per call (mode 5, 44100): ns/frame, and over the cost at 512")
    header = f"{'settings':10} {'prec':6} " + " ".join(f"{n:>14}" for n in sizes)
    print(header)
    print("-" * len(header))
    for r in rows:
        cells = []
        for n in sizes:
            ns, ratio = r["ns_per_frame"].get(n), r["over_512"].get(n)
            cells.append(f"{ns:7.1f} ({ratio:4.2f})" if ns is not None else " " * 14)
        print(f"{r['settings']:10} {r['precision']:6} " + " ".join(f"{c:>14}" for c in cells))


def mode_label(name):
    # "mode0" to "mode5" as their numbers; the unchanged mode by its name.
    return name[4:] if name.startswith("mode") else name


def literal_column(row):
    # The literal chain's time per frame, shown beside the double-precision rows it matches.
    if row["precision"] != "double" or row["literal_ns_per_frame"] is None:
        return ""
    return f"{row['literal_ns_per_frame']:.1f}"


def unit_to_ns(unit):
    return {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


def counters(b):
    return {k: b[k] for k in ("sines_per_frame", "cosines_per_frame") if k in b}


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
