// The receiver settings and the device behind them.  Every family offered is
// served by the built-in simulation, which needs no driver and no address.
#include <algorithm>
#include <memory>

#include "CvCollections.h"
#include "CvInternal.h"
#include "CvReceiverModels.h"
#include "CvTextFormat.h"

namespace cvdata::detail {
namespace {

// The device class comes first and needs only this name; its functions that call into the receiver
// stand below the receiver class, where the type is complete.
class CvReceiver;

// Connection state of one receiver. The receiver owns its device through a shared pointer, so the
// device looks back through a weak one; two shared pointers would keep both alive for good.
class CvDevice final : public ICvDevice {
public:
    explicit CvDevice(std::weak_ptr<CvReceiver> receiver) : m_receiver(std::move(receiver)) {}
    bool Connected() const override { return m_connected; }
    void setConnected(bool on) override;
    // drop() leaves m_identity filled, so this check is what keeps an ended connection from
    // showing its old identity.
    QString Identity() const override { return m_connected ? m_identity : QString(); }
    CvPtr<ICvErrors> Errors() const override { return m_errors; }
    CvPtr<ICvReceiver> Receiver() const override;
    // The class name names the family, as callers look for one in it.
    QString TypeName() const override;
    // A receiver that is no longer connected is held by nobody: the run or
    // final measurement that held it ended with the connection, and the
    // options stay open to choose another.
    void drop();

private:
    std::weak_ptr<CvReceiver> m_receiver;
    bool m_connected = false;
    QString m_identity;
    CvPtr<CvErrors> m_errors = std::make_shared<CvErrors>();
};

// Family and model are taken from one row of ReceiverModels(), in the table's spelling, so model()
// finds that row again. A change of family, model or method ends the connection first, because the
// identity shown belongs to the old choice.
class CvReceiver final : public ICvReceiver, public std::enable_shared_from_this<CvReceiver> {
public:
    // A family stands in the table once per model; Exists lets the first through and skips the
    // rest, so TAMO with its two models gives one entry.
    CvPtr<ICvList> Families() const override {
        auto l = std::make_shared<CvList>();
        for (const auto& m : ReceiverModels())
            if (!l->Exists(m.family)) l->Add(m.family, m.family);
        return l;
    }
    CvPtr<ICvList> Models() const override {
        auto l = std::make_shared<CvList>();
        for (const auto& m : ReceiverModels())
            if (m.family.compare(m_family, Qt::CaseInsensitive) == 0) l->Add(m.model, m.model);
        return l;
    }
    // The methods the family's instruments are reached by.
    CvPtr<ICvList> CommunicationMethods() const override { return CvList::Of(model().methods); }

    QString Family() const override { return m_family; }
    // Looks the family up without regard to case and takes its first model in table order. An
    // unknown name is recorded as an error and changes nothing.
    void setFamily(const QString& family) override {
        const CvReceiverModel* first = nullptr;
        for (const auto& m : ReceiverModels())
            if (m.family.compare(family, Qt::CaseInsensitive) == 0) { first = &m; break; }
        if (!first) {
            addError(err::ReceiverUnknown, QStringLiteral("Family"), {family, m_model});
            return;
        }
        // Naming the current family again keeps the model and the connection: "tamo" while the
        // compact receiver is chosen leaves that one chosen.
        if (first->family == m_family) return;
        disconnect();
        m_family = first->family;
        m_model = first->model;
        // A method the new family does not offer gives way to its first.
        if (std::find(first->methods.begin(), first->methods.end(), m_method) == first->methods.end())
            m_method = first->methods.front();
    }
    QString Model() const override { return m_model; }
    // Searches the current family only, so a caller sets the family first. Case is ignored in the
    // search, but the table's spelling is stored.
    void setModel(const QString& model) override {
        for (const auto& m : ReceiverModels())
            if (m.family == m_family && m.model.compare(model, Qt::CaseInsensitive) == 0) {
                if (m.model != m_model) { disconnect(); m_model = m.model; }
                return;
            }
        addError(err::ReceiverUnknown, QStringLiteral("Model"), {m_family, model});
    }
    int32_t Method() const override { return m_method; }
    void setMethod(int32_t method) override {
        // The codes offered depend on the family: computer name is taken for "Analyzer" but
        // refused for "TAMO", whose rows do not list it.
        auto l = CommunicationMethods();
        for (int32_t i = 1; i <= l->Count(); ++i)
            if (l->Item(i)->Value().toInt() == method) {
                if (method != m_method) { disconnect(); m_method = method; }
                return;
            }
        addError(err::ValueRefused, QStringLiteral("Method"), {QStringLiteral("method"), QString::number(method)});
    }
    int16_t GpibBoard() const override { return m_board; }
    void setGpibBoard(int16_t board) override {
        if (board < 0 || board > 9) {
            addError(err::ValueRefused, QStringLiteral("GpibBoard"), {QStringLiteral("GPIB board"), QString::number(board)});
            return;
        }
        m_board = board;
    }
    int16_t GpibAddress() const override { return m_address; }
    void setGpibAddress(int16_t address) override {
        if (address < 0 || address > 30) {
            addError(err::ValueRefused, QStringLiteral("GpibAddress"), {QStringLiteral("GPIB address"), QString::number(address)});
            return;
        }
        m_address = address;
    }
    QString IPAddress() const override { return m_ip; }
    void setIPAddress(const QString& a) override { m_ip = a.trimmed(); }
    QString ComputerName() const override { return m_computer; }
    void setComputerName(const QString& n) override { m_computer = n.trimmed(); }

    CvPtr<ICvDevice> Device() const override {
        // Created on first use and kept, so callers share one connection state. shared_from_this
        // needs the receiver to be owned by a shared pointer already; the cast drops the const
        // that this getter adds.
        if (!m_device) m_device = std::make_shared<CvDevice>(std::const_pointer_cast<CvReceiver>(shared_from_this()));
        return m_device;
    }
    bool Busy() const override { return m_busy; }
    void setBusy(bool busy) override { m_busy = busy; }
    CvPtr<ICvErrors> Errors() const override { return m_errors; }

    const CvReceiverModel& model() const { return FindReceiverModel(m_family, m_model); }
    // The method and the address the device is reached at, as an error names them.
    QString methodName() const {
        switch (m_method) {
        case method::Simulated: return QStringLiteral("simulation");
        case method::ComputerName: return QStringLiteral("computer name");
        case method::Gpib: return QStringLiteral("GPIB");
        case method::Network: return QStringLiteral("IP");
        }
        return QString::number(m_method);
    }
    // The simulation has no case of its own and gets the model name. GPIB with board 0 and address
    // 20 gives "GPIB0::20".
    QString address() const {
        switch (m_method) {
        case method::ComputerName: return m_computer;
        case method::Gpib: return QStringLiteral("GPIB%1::%2").arg(m_board).arg(m_address);
        case method::Network: return m_ip;
        }
        return m_model;
    }

private:
    void disconnect() {
        if (m_device) m_device->drop();
    }
    void addError(int32_t n, const QString& member, const QStringList& pieces) {
        QStringList p;
        for (const QString& s : pieces) p << Piece(s);
        m_errors->Add(n, QStringLiteral("XCvData.Receiver.") + member, p.join(QLatin1Char(',')));
    }

    QString m_family = ReceiverModels().front().family;
    QString m_model = ReceiverModels().front().model;
    int32_t m_method = method::Simulated;
    int16_t m_board = 0, m_address = 20;
    QString m_ip = QStringLiteral("127.0.0.1"), m_computer;
    bool m_busy = false;
    mutable CvPtr<CvDevice> m_device;
    CvPtr<CvErrors> m_errors = std::make_shared<CvErrors>();
};

void CvDevice::setConnected(bool on) {
    if (!on) {
        drop();
        return;
    }
    // The device's list tells of the latest attempt to connect, while a communication failure is
    // also appended to the receiver's list, which is not cleared here.
    m_errors->Clear();
    auto r = m_receiver.lock();
    if (!r) {
        m_errors->Add(err::ReceiverNotConnected, QStringLiteral("XCvData.Device.Connected"), QString());
        m_connected = false;
        return;
    }
    // The simulation answers on every method, unless it is switched to
    // unreachable; its identity names the model.
    if (!ReceiverReachable()) {
        m_connected = false;
        m_identity.clear();
        const QString source = QStringLiteral("XCvData.Device.Connected");
        // The cause comes first, with method and address, then the plain statement that no
        // receiver is connected.
        m_errors->Add(err::Communication, source, Piece(r->methodName()) + QLatin1Char(',') + Piece(r->address()));
        m_errors->Add(err::ReceiverNotConnected, source, QString());
        r->Errors()->Append(*m_errors);
        return;
    }
    m_identity = r->model().identity;
    m_connected = true;
}

// The busy flag lives in the receiver, so the end of a connection has to reach it there; when the
// receiver is already gone there is nothing to release.
void CvDevice::drop() {
    m_connected = false;
    if (auto r = m_receiver.lock()) r->setBusy(false);
}

CvPtr<ICvReceiver> CvDevice::Receiver() const { return m_receiver.lock(); }

QString CvDevice::TypeName() const {
    // TAMO gives "TAMOSimulatedDevice"; a device that outlived its receiver gives just
    // "SimulatedDevice".
    auto r = m_receiver.lock();
    return (r ? r->Family() : QString()) + QStringLiteral("SimulatedDevice");
}

} // namespace

CvPtr<ICvReceiver> makeReceiver() { return std::make_shared<CvReceiver>(); }

} // namespace cvdata::detail
