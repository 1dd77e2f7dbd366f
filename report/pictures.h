// The pictures the page opens with, drawn here as inline SVG so that they
// stand without the page's script and load nothing: each configuration's
// latest median on each machine as a dot and bar, the machine x window
// system matrix as a heat map, and each history as a chart over its
// records. The tables after them hold the same numbers.
#pragma once

#include <string>
#include <vector>

#include "entry.h"
#include "views.h"

// A page of thousands of machines would spend megabytes on pictures no
// one reads: the pictures show this many machines (those of the most
// records), and this many histories (those with a marked step first); the
// tables below hold every one, and the page says what it leaves out.
constexpr std::size_t most_pictured_machines = 12;
constexpr std::size_t most_history_charts = 24;
constexpr std::size_t most_progress_charts = 24;

// Per machine, a row per configuration: its latest record's median (a
// dot) and 95 % interval (a bar) on one axis from 0, the fastest first,
// marked where the record is incomplete or no sound measurement.
std::string configuration_pictures(const std::vector<ReportedRecord>& records);

// A cell per machine and window system, coloured by its ratio to the
// first column on the same machine (page.js recolours it for the column
// chosen), its median, ratio and interval as text and on hover.
std::string matrix_heat_map(const std::vector<ReportedRecord>& records, const Matrix& matrix);

// A chart per history: the medians over the records in the order
// measured, each record's interval as a band, the marked steps as dots
// and listed under it.
std::string history_pictures(const std::vector<ReportedRecord>& records, const std::vector<History>& histories);

// A chart per record with traced runs (--trace): each run's frames over
// its milliseconds, one line a run, so that a stall is a flat step, its
// longest marked; empty where no record was traced.
std::string progress_pictures(const std::vector<ReportedRecord>& records);
