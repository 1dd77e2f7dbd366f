"""The chart (docs/bench.png), made from results.json with gnuplot.

Above: boxbench and its floor on each window system, median FPS with the
lowest and highest complete run, and the in-memory limit as a line. Below:
boxbench's paired ratio to its floor with its 95 % interval, against 1.0
and 0.97.
"""
import math
import os
import shutil
import subprocess

from bench import stats

MISSING = "?"


def label(row):
    # Two lines under each group, so that the labels do not run into each
    # other (gnuplot reads the \n in a quoted string).
    text = row["label"].replace(", emulated by qemu-i386", " (qemu)")
    # Lines end after these words.
    for word in (" on ", " under ", " in "):
        text = text.replace(word, word.rstrip() + "\\n")
    return text


def data_lines(results):
    lines = []
    for row in results["rows"]:
        s = row.get("statistics", {})
        program, floor, pairs = s.get("program", {}), s.get("floor", {}), s.get("pairs", {})
        if row["not_run"] or not program.get("median") or not floor.get("median"):
            continue
        ratio = [pairs["median"], *pairs["interval"]] if "interval" in pairs else [MISSING] * 3
        values = [program["median"], program["min"], program["max"], floor["median"], floor["min"], floor["max"]]
        lines.append(f"\"{label(row)}\" " + " ".join(f"{v:.1f}" for v in values) + " " +
                     " ".join(f"{v:.4f}" if v != MISSING else v for v in ratio))
    return lines


def limit_of(results):
    return stats.limit_median(results["rows"])


def script(data, png, rows, limit, ratios, bottom, top):
    """ratios: (lowest, highest) of the intervals, or None."""
    limit_plot = (f', \\\n     {limit:.1f} with lines dt 2 lw 1.5 lc rgb "#cc0000" '
                  f'title "in memory, no window system (pixman): {limit:,.0f} FPS"') if limit else ""
    return f"""
set terminal pngcairo size {max(960, 140 * rows)},{780 if ratios else 460} font "DejaVu Sans,10"
set output "{png}"
set datafile missing "{MISSING}"
set multiplot layout {2 if ratios else 1},1
set title "boxbench and its floor on each window system: median FPS, lowest to highest complete run (make bench)"
set style data histograms
set style histogram errorbars gap 1 lw 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set ylabel "FPS (logarithmic scale)"
set logscale y
set xrange [-0.5:{rows - 0.5}]
set yrange [{bottom:.0f}:{top:.0f}]
set grid ytics
set key top center horizontal
set xtics nomirror
set bmargin 5
plot "{data}" using 2:3:4:xtic(1) title "boxbench" lc rgb "#3465a4", \\
     "" using 5:6:7 title "its floor" lc rgb "#babdb6"{limit_plot}
{ratio_panel(data, *ratios) if ratios else ""}
unset multiplot
"""


def ratio_panel(data, low, high):
    """Both panels share the x positions 0 .. rows-1; the ratio axis
    holds every interval, 0.97 and 1.0, with a margin."""
    low, high = min(low, 0.97) - 0.01, max(high, 1.0) + 0.01
    return f"""
unset logscale y
set title "boxbench / its floor, paired: the median with its 95 % interval; 1.0 and 0.97 marked (make bench)"
set ylabel "ratio"
set yrange [{low:.3f}:{high:.3f}]
set style data yerrorbars
set arrow from graph 0, first 1 to graph 1, first 1 nohead lc rgb "#555753"
set arrow from graph 0, first 0.97 to graph 1, first 0.97 nohead dt 2 lc rgb "#cc0000"
unset key
plot "{data}" using 0:8:9:10:xtic(1) notitle pt 7 ps 1.2 lw 2 lc rgb "#3465a4"
"""


def draw(results, workdir, png):
    """Returns whether the chart was drawn."""
    lines = data_lines(results)
    if not lines or not shutil.which("gnuplot"):
        return False
    data = os.path.join(workdir, "chart.dat")
    with open(data, "w") as f:
        f.write("\n".join(lines) + "\n")
    script_file = os.path.join(workdir, "chart.gp")
    with open(script_file, "w") as f:
        limit = limit_of(results)
        rates = [float(v) for l in lines for v in l.rsplit('"', 1)[1].split()[:6]]
        # Room above the bars for the key; below, the slowest bar's decade.
        top = max(rates + [limit or 0]) * 4
        bottom = 10 ** min(3, math.floor(math.log10(min(rates))))
        bounds = [float(v) for l in lines for v in l.split()[-2:] if v != MISSING]
        f.write(script(data, png, len(lines), limit, (min(bounds), max(bounds)) if bounds else None, bottom,
                       top))
    return subprocess.run(["gnuplot", script_file], timeout=60).returncode == 0
