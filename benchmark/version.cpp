// The program's version and commit (see version.h), from the build's
// configuration.
#include "version.h"

const char* const program_version = BOXBENCH_VERSION;
const char* const program_commit = BOXBENCH_COMMIT;
