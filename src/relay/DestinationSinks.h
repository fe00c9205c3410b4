#pragma once

#include <memory>

#include "output/Destination.h"
#include "relay/DestinationSink.h"

struct RelayContext;
class FallbackWatch;

// One sink per destination kind, made once for a relay.
class DestinationSinks {
public:
    explicit DestinationSinks(RelayContext& ctx);
    // The printer sink hands the jobs of kitchen slots with a fallback
    // printer to watch.
    DestinationSinks(RelayContext& ctx, FallbackWatch& watch);
    ~DestinationSinks();

    DestinationSink& forKind(Destination::Kind kind);

private:
    std::unique_ptr<DestinationSink> m_sinks[5];
};
