"""The bench behind `make bench`: boxbench beside a bare client of each window
system, in pairs, pinned, with intervals. Start reading at __main__.py, then
rows.py (what runs where), runs.py (one run), rates.py (what counts).

  processes.py  starting, ending and pinning processes
  servers.py    the X servers, compositors and Wine of the rows
  schedule.py   the order of the runs, and which make a pair
  callgrind.py  instructions per frame
  stopping.py   when a row has taken enough pairs
  stats.py      medians and the median's interval, honest at every look
  report.py     results.md and the README's table, from results.json
  chart.py      docs/bench.png, from results.json
"""
