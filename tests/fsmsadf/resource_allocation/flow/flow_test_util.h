// Helpers for the tests of the flow and its runs: counting a text's
// occurrences and cutting the design documents that the step prompt
// printed out of standard output.
#ifndef RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_FLOW_TEST_UTIL_H
#define RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_FLOW_TEST_UTIL_H

#include <string>
#include <vector>

namespace flowtest
{

// How often `word` occurs in `text` (overlapping occurrences count).
inline size_t count(const std::string &text, const std::string &word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        n++;
    return n;
}

// The complete design documents in `out`, in order.
inline std::vector<std::string> printedDocuments(const std::string &out)
{
    std::vector<std::string> docs;
    for (size_t at = out.find("<?xml"); at != std::string::npos; at = out.find("<?xml", at + 1))
    {
        size_t end = out.find("</ryvo>\n", at);
        if (end == std::string::npos)
            break;
        docs.push_back(out.substr(at, end + 8 - at));
    }
    return docs;
}

} // namespace flowtest

#endif
