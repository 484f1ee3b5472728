// The text of a port direction, shared by the SDF and the application
// models, whose port classes each have an enumeration with the members In,
// Out and Undef. "in" and "out" read as In and Out, any other text as
// Undef; Undef is written as "undef".
#ifndef RYVO_BASE_MODEL_PORT_DIRECTION_H
#define RYVO_BASE_MODEL_PORT_DIRECTION_H

#include "base/string/cstring.h"

template <class Direction> Direction portDirectionFromText(const CString &text)
{
    if (text == "in")
        return Direction::In;
    if (text == "out")
        return Direction::Out;
    return Direction::Undef;
}

template <class Direction> const char *portDirectionText(Direction direction)
{
    if (direction == Direction::In)
        return "in";
    if (direction == Direction::Out)
        return "out";
    return "undef";
}

#endif
