// An instrument that speaks QVIB: the peer of Qvib32 in tests and demos.
//
//   qvibsim::Simulator sim;
//   sim.startAnywhere();              // or sim.start("127.0.0.5")
//   ... QVDLLibfind(sim.address().c_str(), ...) ...
//   sim.setMisbehaviour({.splitReply = 3});
//   auto seen = sim.records();        // every header it received
//   sim.stop();                       // also done by the destructor
//
// It listens on port 2525 of one loopback address 127.0.0.N, so simulators
// of tests that run side by side use different N (startAnywhere picks a free
// one).  It answers "*IDN?" and a few commands of a test receiver, serial
// poll, SRQ query and wait, device clear and go to local, and can be told to
// misbehave for fault tests.  Commands of its own: "SIM:SRQ" raises a
// service request, "SIM:DATA? n" answers n bytes, "SIM:NUL?" answers
// "AB", a zero byte, "CD" and a line feed.
#pragma once

#include "QvibProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvibsim {

enum class RecordKind {
    DataMessage,     // a data message (header and payload)
    ControlMessage,  // a 7-byte control message
    DataClosed,      // the client closed (or half-closed) a data connection
    ControlClosed,   // ... a control connection
    // After late bytes (Misbehaviour::lateBytesAfterClose) on a data connection:
    LateBytesTaken,  // the client took them and closed in order
    DataReset,       // the client answered them with a reset
};

struct Record {
    RecordKind kind = RecordKind::DataMessage;
    int connection = 0;  // number of the accepted connection, from 1
    qvib::Header header;
    qvib::HeaderBytes bytes{};         // the header as it came
    std::vector<std::uint8_t> payload;  // data messages only
};

enum class Abort { None, Reset, Close };

// What the simulator does wrong, until changed.  The defaults behave.
struct Misbehaviour {
    int splitReply = 1;          // data messages a reply is split into (END on the last)
    bool missingEnd = false;     // the reply's last message carries no END
    int staleBefore = 0;         // messages with a wrong sequence number sent before the reply
    bool zeroLengthEnd = false;  // reply without END, then an empty message with END
    int replyDelayMs = 0;        // stall before a data reply
    Abort abortMidReply = Abort::None;  // reset or close the data connection halfway through a reply
    bool splitControlReply = false;     // control reply as 4 + 3 bytes
    int controlSplitPauseMs = 50;       // pause between the two pieces
    int controlReplyDelayMs = 0;        // late control reply
    bool controlReplyMissing = false;   // no control reply at all
    bool wrongHandshakeEcho = false;    // echo a different handshake value
    bool neverClose = false;            // ignore the client's close; keep connections open until stop
    int lateBytesAfterClose = 0;        // bytes sent on a data connection after the client closed its side
};

class Simulator {
public:
    static constexpr const char* kIdentity = "Brenmark,QVIB-SIM Test Receiver,100001,1.0";

    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Listens on address:port.  False (with a reason) when it cannot bind.
    bool start(const std::string& address, std::uint16_t port = qvib::kDefaultPort, std::string* error = nullptr);
    // Listens on the first free 127.0.0.N (N from 2 to 254, starting at a
    // point that depends on the process, so parallel tests spread out).
    bool startAnywhere(std::string* error = nullptr);
    void stop();
    bool running() const;
    std::string address() const;

    void setMisbehaviour(const Misbehaviour& m);
    Misbehaviour misbehaviour() const;
    // How long the server holds a wait-for-SRQ request when no SRQ comes
    // before it answers "no SRQ" (default 800 ms).  The next request on the
    // same control connection ends the hold at once: the wait is answered
    // first, then that request.
    void setSrqWaitHoldMs(int ms);

    // Raises a service request: the status byte gets RQS (0x40) and the SRQ
    // bit of control replies is set until a serial poll reads it.
    void raiseSrq(std::uint8_t statusBits = 0);

    // Recording is on by default; a long-running simulator (the qvibsim
    // program, benchmarks) turns it off so that memory does not grow.
    void setRecording(bool on);

    std::vector<Record> records() const;
    void clearRecords();
    // Waits until pred holds for the records (true) or the time is up.
    bool waitForRecords(const std::function<bool(const std::vector<Record>&)>& pred,
                        std::chrono::milliseconds timeout) const;
    // Device messages (payload bytes up to END) received on data connections.
    std::vector<std::string> deviceMessages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A loopback address where nothing listens on the QVIB port at the moment of
// the call: connections to it are refused (for "instrument not there" tests).
std::string refusingAddress();

}  // namespace qvibsim
