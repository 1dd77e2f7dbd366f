// Numbers as the result line and the comparison write them.
#pragma once

#include <string>

// The value widened to double, in fixed-point notation with `digits` digits
// after the point, as printf's %.*f writes it.
std::string format_number(float value, int digits);
