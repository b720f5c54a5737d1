#pragma once
// One marker of the scan graph and the keyed collection of the three markers.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace scangraph {

// A plain value object: a new marker holds zero and False everywhere.
class clsMarker {
public:
    bool Locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    int16_t Trace() const { return m_trace; }
    void setTrace(int16_t trace) { m_trace = trace; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool Coupled() const { return m_coupled; }
    void setCoupled(bool on) { m_coupled = on; }
    bool Delta() const { return m_delta; }
    void setDelta(bool on) { m_delta = on; }
    double level() const { return m_level; }
    void setLevel(double level) { m_level = level; }
    double Frequency() const { return m_frequency; }
    void setFrequency(double hertz) { m_frequency = hertz; }

private:
    bool m_locked = false;
    int16_t m_trace = 0;
    bool m_enabled = false;
    bool m_coupled = false;
    bool m_delta = false;
    double m_level = 0;
    double m_frequency = 0;
};

// Markers in insertion order, optionally under a key.  Item(position from 1
// or key) throws CorvanaError 9 (position) or 458 (key) when there is none.
class colMarkers {
public:
    clsMarker& Add(const QString& key = {});
    clsMarker& Item(int index);
    const clsMarker& Item(int index) const;
    clsMarker& Item(const QString& key);
    int count() const { return int(m_items.size()); }
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();

private:
    struct Entry {
        QString key;
        std::unique_ptr<clsMarker> marker;
    };
    int positionOf(const QString& key) const;
    std::vector<Entry> m_items;
};

} // namespace scangraph
