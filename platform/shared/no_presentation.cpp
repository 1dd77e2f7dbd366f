// What a window system without presentation feedback records (see no_presentation.h).
#include "no_presentation.h"

#include <nlohmann/json.hpp>

void read_no_presentation(Conditions& presentation) {
    presentation["available"] = false;
    presentation["note"] = "this window system does not tell how a drawing was shown";
}
