#pragma once

#include <memory>

#include "output/Destination.h"
#include "relay/DestinationSink.h"

struct RelayContext;

// One sink per destination kind, made once for a relay.
class DestinationSinks {
public:
    explicit DestinationSinks(RelayContext& ctx);
    ~DestinationSinks();

    DestinationSink& forKind(Destination::Kind kind);

private:
    std::unique_ptr<DestinationSink> m_sinks[5];
};
