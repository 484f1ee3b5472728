#include "tools/process.h"

bool processInputs(std::ostream &)
{
    return true;
}
