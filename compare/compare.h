// boxbench compare: records of runs (--json) side by side, like x11perf's
// comparison of result files. docs/compare.md describes the table, the
// bootstrap and the exit status.
#pragma once

// The command with its arguments, those after "compare"; the exit status:
// 0 the table was printed, 2 a usage error or a file that is not a record
// this program compares (one line on standard error, nothing on standard
// output), 4 the page (--html) could not be written (the table was).
int compare_records(int argc, char** argv);
