// An independent check of the resources a result document claims. It
// reads the document as XML only (no model class of the tool) and checks,
// for every mapping but "initial" and every scenario of it:
// - memory: per memory the largest actor need placed in it (needs do not
//   add up) plus the buffers placed in it, plus what other applications
//   use, is at most its size; actor needs lie in memories of their kind,
//   buffers in memories that fit their location;
// - TDMA wheel: the application's slice plus what others use is at most
//   the wheel size;
// - connections and bandwidth of every network interface, per direction,
//   with what others use;
// - every actor on exactly one processor of a type it supports, its needs
//   on that processor's tile; every channel's buffers on the tiles of its
//   actors and, between two tiles, on one connection that joins them and
//   its two interfaces;
// - every figure of the mapping's resource usage within its capacity.
// What other applications use is the usage of "initial" less what
// "initial" itself takes.
//
// Where the document leaves open which of an actor's several needs of one
// kind went to which memory, the check takes the smallest use that fits
// the document, so it never reports a use the result may not have.
#ifndef RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RESOURCE_CHECK_H
#define RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RESOURCE_CHECK_H

#include <string>
#include <vector>

namespace rescheck
{

// The violations in the result document at the path, one line each; empty
// when every stored mapping fits. A document that cannot be read gives one
// line saying so.
std::vector<std::string> resourceViolations(const std::string &resultPath);

} // namespace rescheck

#endif
