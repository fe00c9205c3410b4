/*
 * Makes one sink per destination kind and stores it in a fixed array indexed by the kind's numeric
 * value; forKind hands out the sink by reference. The constructor with a watch first builds the
 * full set, then replaces the printer sink.
 */
#include "relay/DestinationSinks.h"

#include "relay/MonitorSink.h"
#include "relay/OutputSinks.h"
#include "relay/RelayContext.h"

namespace {

int indexOf(Destination::Kind kind)
{
    return static_cast<int>(kind);
}

} // namespace

DestinationSinks::DestinationSinks(RelayContext& ctx)
{
    using K = Destination::Kind;
    m_sinks[indexOf(K::Printer)] = std::make_unique<PrinterSink>(ctx.outputs, ctx.notices, ctx.regional);
    m_sinks[indexOf(K::Port)] = std::make_unique<PortSink>(ctx.outputs);
    m_sinks[indexOf(K::Viewer)] = std::make_unique<ViewerSink>(ctx.outputs);
    m_sinks[indexOf(K::Monitor)] = std::make_unique<MonitorSink>(ctx.dbs, ctx.regional);
    m_sinks[indexOf(K::None)] = std::make_unique<NoSink>();
}

DestinationSinks::DestinationSinks(RelayContext& ctx, FallbackWatch& watch)
    : DestinationSinks(ctx)
{
    // Replaces the plain printer sink the delegated constructor made.
    m_sinks[indexOf(Destination::Kind::Printer)] = std::make_unique<PrinterSink>(ctx, watch);
}

DestinationSinks::~DestinationSinks() = default;

DestinationSink& DestinationSinks::forKind(Destination::Kind kind)
{
    return *m_sinks[indexOf(kind)];
}
