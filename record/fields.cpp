// Checked access to a record's fields (see fields.h).
#include "fields.h"

#include <cmath>

#include "record/text.h"

namespace {

// Being noreturn, it can stand as the last statement of integer_of with no return after it. Null
// gets its own branch so that the message reads "found null", without an article.
[[noreturn]] void wrong(const Field& field, const char* expected) {
    throw NotARecord("at " + field.place + ": " + expected + " expected, found " +
                     (field.value.is_null() ? std::string("null") : std::string("a ") + field.value.type_name()));
}

// Field keeps a reference, so an absent member needs a null that outlives the call; a local one
// would leave the returned Field dangling.
const Json null_value = nullptr;

}  // namespace

// The returned Field refers into the object's own JSON, so that document must outlive it. Only
// presence is checked here: a member that is there but null is returned like any other.
Field member(const Field& object, const char* key) {
    const Json& o = object_of(object);
    const auto found = o.find(key);
    if (found == o.end()) throw NotARecord("at " + object.place + ": no \"" + key + "\"");
    // The root's place is already "/", so "runs" under it becomes "/runs", while "median" under
    // "/summary" gets a slash between them.
    return {*found, object.place + (object.place == "/" ? "" : "/") + key};
}

// An absent member and one written as null look the same to the caller, and both carry the place
// the member would have. The object itself must still be an object, or object_of throws.
Field optional_member(const Field& object, const char* key) {
    const Json& o = object_of(object);
    const auto found = o.find(key);
    const std::string place = object.place + (object.place == "/" ? "" : "/") + key;
    return found == o.end() ? Field{null_value, place} : Field{*found, place};
}

const Json& object_of(const Field& field) {
    if (!field.value.is_object()) wrong(field, "an object");
    return field.value;
}

const Json& array_of(const Field& field) {
    if (!field.value.is_array()) wrong(field, "an array");
    return field.value;
}

std::string text_of(const Field& field) {
    if (!field.value.is_string()) wrong(field, "a string");
    return field.value.get<std::string>();
}

bool boolean_of(const Field& field) {
    if (!field.value.is_boolean()) wrong(field, "true or false");
    return field.value.get<bool>();
}

long long integer_of(const Field& field) {
    // A whole number written as 3.0 is still one.
    if (field.value.is_number_float()) {
        // 3.0 passes and gives 3, while 2.5 differs from its truncation and falls through to the
        // refusal below. The bound keeps the cast to long long within range.
        const double value = field.value.get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
            return static_cast<long long>(value);
    }
    // The library's integer test holds for unsigned values too, so a huge one is stopped here
    // before the conversion to long long could wrap it.
    if (field.value.is_number_integer() &&
        !(field.value.is_number_unsigned() && field.value.get<unsigned long long>() > 1000000000000000ull))
        return field.value.get<long long>();
    // A number, but no count: say which, not only that it is a number.
    if (field.value.is_number())
        throw NotARecord("at " + field.place + ": a whole number below 10^15 expected, found " + shown(field.value));
    // Only values that are no number at all get this far.
    wrong(field, "a whole number");
}

double number_of(const Field& field) {
    if (!field.value.is_number()) wrong(field, "a number");
    const double value = field.value.get<double>();
    // Zero passes. Callers that need more than 0, such as a rate, must check that themselves.
    if (!std::isfinite(value) || value < 0)
        throw NotARecord("at " + field.place + ": a number of 0 or more expected, found " + shown(field.value));
    return value;
}

std::optional<std::string> text_or_null(const Field& field) {
    if (field.value.is_null()) return std::nullopt;
    if (!field.value.is_string()) wrong(field, "a string or null");
    return field.value.get<std::string>();
}

std::optional<bool> boolean_or_null(const Field& field) {
    if (field.value.is_null()) return std::nullopt;
    if (!field.value.is_boolean()) wrong(field, "true, false or null");
    return field.value.get<bool>();
}

std::optional<long long> integer_or_null(const Field& field) {
    if (field.value.is_null()) return std::nullopt;
    // The type is checked here first so that the message mentions null as allowed; integer_of then
    // refuses fractions and numbers too large.
    if (!field.value.is_number()) wrong(field, "a whole number or null");
    return integer_of(field);
}

std::optional<double> number_or_null(const Field& field) {
    if (field.value.is_null()) return std::nullopt;
    if (!field.value.is_number()) wrong(field, "a number or null");
    return number_of(field);
}
