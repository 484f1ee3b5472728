// base: the foundation: strings, errors, logging, timing, temp files, XML, fractions, max-plus, state machines.
//
// The foundation library in one include.
#ifndef RYVO_BASE_BASE_H
#define RYVO_BASE_BASE_H

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/math/fraction.h"
#include "base/order/creation.h"
#include "base/string/cstring.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "base/xml/xml.h"

#endif
