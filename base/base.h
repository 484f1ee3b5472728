// base: the foundation: strings, errors, logging, timing, temp files, XML, fractions, max-plus, state machines.
//
// The foundation library in one include. The classes and the functions
// that the models and the flow are written against (CString, CException,
// the XML layer, the log, gcd and lcm, the CPU timer) are global; the
// library's own helpers (list look-ups, checked numbers and arithmetic,
// the process's resources, source positions) live in namespace Base.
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
