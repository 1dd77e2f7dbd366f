// Checked access to the fields of a record's JSON: each call names the
// field's place ("/summary/median") and refuses, with NotARecord, a field
// that is missing or of another type than the record's format gives it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "record/read.h"

using Json = nlohmann::json;

// A field of an object, with its place for messages.
struct Field {
    const Json& value;
    std::string place;
};

// The member `key` of `object`, which must be present.
Field member(const Field& object, const char* key);
// The same where the member may be absent: then null.
Field optional_member(const Field& object, const char* key);

const Json& object_of(const Field& field);
const Json& array_of(const Field& field);
std::string text_of(const Field& field);
bool boolean_of(const Field& field);
long long integer_of(const Field& field);
double number_of(const Field& field);  // finite, at least 0

// The same, where null stands for "not known": none.
std::optional<std::string> text_or_null(const Field& field);
std::optional<bool> boolean_or_null(const Field& field);
std::optional<long long> integer_or_null(const Field& field);
std::optional<double> number_or_null(const Field& field);
