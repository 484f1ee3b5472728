// TimedSDFchannel: an SDF channel with its storage in tokens, token size
// and type, and the minimal bandwidth and latency it needs.
#ifndef RYVO_SDF_BASE_TIMED_CHANNEL_H
#define RYVO_SDF_BASE_TIMED_CHANNEL_H

#include <ostream>

#include "sdf/base/channel.h"

class CXmlNode;

namespace SDF
{

class TimedSDFchannel : public SDFchannel
{
public:
    // Storage in tokens: the total and its parts per buffer location; -1
    // when not given.
    struct BufferSize
    {
        int sz = -1;
        int src = -1;
        int dst = -1;
        int mem = -1;
    };

    // Every property holds its "not given" value.
    TimedSDFchannel(const SDFcomponent &c);
    // The name, initial tokens and properties of other under no parent,
    // unconnected (see SDFchannel); createCopy places the copy.
    TimedSDFchannel(const TimedSDFchannel &other) = default;
    virtual ~TimedSDFchannel();

    TimedSDFchannel *create(const SDFcomponent &c) const override;
    // Name, buffer size, token size, token type, minimal bandwidth and
    // latency; unconnected, 0 initial tokens.
    TimedSDFchannel *createCopy(const SDFcomponent &c) const override;
    TimedSDFchannel *clone(const SDFcomponent &c) const override;

    BufferSize getBufferSize() const { return bufferSize; }
    void setBufferSize(const BufferSize &b) { bufferSize = b; }
    int getTokenSize() const { return tokenSize; }
    void setTokenSize(int s) { tokenSize = s; }
    CString getTokenType() const { return tokenType; }
    void setTokenType(const CString &t) { tokenType = t; }
    double getMinBandwidth() const { return minBandwidth; }
    void setMinBandwidth(double b) { minBandwidth = b; }
    int getMinLatency() const { return minLatency; }
    void setMinLatency(int l) { minLatency = l; }

    // Buffer size `sz` is -1 (not given).
    bool isBufferSizeUnset() const { return bufferSize.sz == -1; }
    bool isTokenSizeZero() const { return tokenSize == 0; }
    bool isTokenSizePositive() const { return tokenSize > 0; }

    // Reads a `channelProperties` element.
    // Defined in sdfxml.cc.
    void readPropertiesXML(CXmlNode *propertiesNode);
    std::ostream &print(std::ostream &out) const;

private:
    BufferSize bufferSize;
    CString tokenType;
    double minBandwidth;
    int tokenSize;
    int minLatency;
};

} // namespace SDF

#endif
