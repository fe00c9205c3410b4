#pragma once

#include "relay/DestinationSink.h"
#include "text/RegionalSettings.h"

class OutputChannels;
class RelayNotices;
class FallbackWatch;
struct RelayContext;

// The destinations that go through the program's output channels.

// An installed printer (the default one when none has the name). Each job
// carries the entry's unique title, by which the print system is asked
// whether the job under way when a run stopped was accepted.
class PrinterSink : public DestinationSink {
public:
    PrinterSink(OutputChannels& outputs, RelayNotices& notices, const RegionalSettings& regional)
        : m_outputs(outputs)
        , m_notices(notices)
        , m_regional(regional)
    {
    }
    // A kitchen ticket's own job whose slot has a fallback printer (in
    // ctx.fallbacks) is handed to watch as well, from the ctx's clock's now.
    PrinterSink(RelayContext& ctx, FallbackWatch& watch);
    // Tells the notices of the accepted job, so that it is followed until
    // it has printed.
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery& delivery) override;
    bool recordsEachSend() const override { return true; }

private:
    OutputChannels& m_outputs;
    RelayNotices& m_notices;
    const RegionalSettings& m_regional;
    RelayContext* m_ctx = nullptr;
    FallbackWatch* m_watch = nullptr;
};

// A text file on the slot's port or share path, replaced by every ticket; or
// a device or share that cannot be read back. Whether a send reached it is
// never asked of the path: the journal's record of each send tells.
class PortSink : public DestinationSink {
public:
    explicit PortSink(OutputChannels& outputs)
        : m_outputs(outputs)
    {
    }
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery&) override { return false; }
    bool recordsEachSend() const override { return true; }

private:
    OutputChannels& m_outputs;
};

// The print viewer; the relay waits until the operator closes it. Showing a
// document again is harmless, so an interrupted show is shown again.
class ViewerSink : public DestinationSink {
public:
    explicit ViewerSink(OutputChannels& outputs)
        : m_outputs(outputs)
    {
    }
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery&) override { return false; }

private:
    OutputChannels& m_outputs;
};

// "Nao Imprimir": nothing leaves the program.
class NoSink : public DestinationSink {
public:
    void send(const Delivery&) override { }
    bool delivered(const Delivery&) override { return true; }
};
