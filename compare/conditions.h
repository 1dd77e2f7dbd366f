// The conditions a record's runs ran under, in words: what it ran on in
// short, and each condition by name, so that records can be set side by
// side and the ones that differ named.
#pragma once

#include <string>
#include <vector>

#include "fields.h"
#include "record_file.h"

// Fills record.ran_on and record.conditions from the record's "program"
// and "conditions"; throws NotARecord for a field of the wrong type.
void describe_conditions(const Field& top, ComparedRecord& record);

// The conditions that are not the same in every record, one line each:
// "window manager: Openbox / none".
std::vector<std::string> differing_conditions(const std::vector<ComparedRecord>& records);
