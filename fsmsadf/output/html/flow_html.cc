// RyvoFlowBase::writeHtml: the HTML pages of a flow. The member belongs to
// the flow but is defined with the pages, which read the flow: the flow's
// own library needs nothing of its output.
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

void RyvoFlowBase::writeHtml(const CString &directory, HtmlRun *run)
{
    HtmlOutput html;
    html.setOutputDirectory(directory);
    html.setRun(run);
    html.writeAll(*this);
}

} // namespace FSMSADF
