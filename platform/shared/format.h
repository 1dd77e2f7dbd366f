// Numbers as the result line, the usage and the readers of records write them.
#pragma once

#include <string>

// The value widened to double, in fixed-point notation with `digits` digits
// after the point, as printf's %.*f writes it.
std::string format_number(float value, int digits);

// A whole number with a comma between each three digits: 50001 as "50,001".
std::string with_thousands(long long number);
