// The list lookups of the models (findByName, findById, takeOut) under the
// names the application and platform models have always used; they live in
// base/lookup, where the SDF model shares them.
#ifndef RYVO_FSMSADF_BASE_LOOKUP_H
#define RYVO_FSMSADF_BASE_LOOKUP_H

#include "base/lookup/lookup.h"

namespace FSMSADF
{
using Base::findById;
using Base::findByName;
using Base::takeOut;
} // namespace FSMSADF

#endif
