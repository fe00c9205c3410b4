#pragma once

#include "relay/DestinationSink.h"

class OutputChannels;
class RelayNotices;

// The destinations that go through the program's output channels.

// An installed printer (the default one when none has the name). Each job
// carries the entry's unique title, by which the print system is asked
// whether a job of an interrupted run was accepted.
class PrinterSink : public DestinationSink {
public:
    PrinterSink(OutputChannels& outputs, RelayNotices& notices)
        : m_outputs(outputs)
        , m_notices(notices)
    {
    }
    // Tells the notices of the accepted job, so that it is followed until
    // it has printed.
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery& delivery) override;

private:
    OutputChannels& m_outputs;
    RelayNotices& m_notices;
};

// A text file on the slot's port or share path, replaced by every ticket. A
// file that holds exactly the ticket's bytes was written.
class PortSink : public DestinationSink {
public:
    explicit PortSink(OutputChannels& outputs)
        : m_outputs(outputs)
    {
    }
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery& delivery) override;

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
