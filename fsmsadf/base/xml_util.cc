// Helpers over the XML layer shared by the model readers.
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

CString requireAttribute(CXmlNode *node, const CString &name, const CString &message)
{
    if (!CHasAttribute(node, name))
        throw CException(message);
    return CGetAttribute(node, name);
}

} // namespace FSMSADF
