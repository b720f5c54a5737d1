/*
 * Holds the shared window factory, neighbour services and event log in function-local statics,
 * which are built on first use. Window makers are looked up by document type and style together,
 * and an unknown pair gives nullptr instead of a window. While no log is set, eventLog() returns a
 * writer that drops its entries, so callers can append without a check.
 */
#include "WindowFactory.h"
#include "EventLogWriter.h"

namespace docwindow {

void DocumentWindowFactory::Register(int32_t docType, bool mdiStyle, WindowMaker maker)
{
    m_makers[{docType, mdiStyle}] = std::move(maker);
}

bool DocumentWindowFactory::Has(int32_t docType, bool mdiStyle) const
{
    return m_makers.count({docType, mdiStyle}) != 0;
}

IDocumentWindow* DocumentWindowFactory::Create(int32_t docType, bool mdiStyle, IMainWindow& main,
                                               QWidget* parent) const
{
    auto it = m_makers.find({docType, mdiStyle});
    return it == m_makers.end() ? nullptr : it->second(main, parent);
}

DocumentWindowFactory& windowFactory()
{
    static DocumentWindowFactory factory;
    return factory;
}

NeighbourServices& neighbourServices()
{
    static NeighbourServices services;
    return services;
}

namespace {
class DroppingEventLog : public IEventLogWriter {
public:
    void Append(int32_t, const QString&, const QString&, const std::optional<QVariant>&) override {}
};
std::shared_ptr<IEventLogWriter>& currentLog()
{
    static std::shared_ptr<IEventLogWriter> log;
    return log;
}
} // namespace

IEventLogWriter& eventLog()
{
    static DroppingEventLog dropping;
    auto& log = currentLog();
    return log ? *log : static_cast<IEventLogWriter&>(dropping);
}

std::shared_ptr<IEventLogWriter> setEventLog(std::shared_ptr<IEventLogWriter> writer)
{
    // The previous writer goes back to the caller, who can restore it later; setting null brings
    // the dropping log back.
    auto previous = std::move(currentLog());
    currentLog() = std::move(writer);
    return previous;
}

} // namespace docwindow
