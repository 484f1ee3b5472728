// Text form of a max-plus time.
#include "base/maxplus/mptype.h"

namespace MaxPlus
{
CString timeToString(MPTime t)
{
    if (double(t) == double(MP_MINUSINFINITY))
        return CString("-mp_inf");
    return CString(double(t));
}
} // namespace MaxPlus
