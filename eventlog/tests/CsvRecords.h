#pragma once
// An independent CSV reader for the event log's tests and fuzzer.
#include <QByteArray>
#include <QList>
#include <vector>

namespace quillet::test {

// The records of a CSV text as Python's csv module reads them (RFC 4180,
// not strict): a double quote at a field's start opens a quoted field, in
// which a doubled quote is a quote and line breaks are text; a single quote
// closes it; CR, LF or CR LF outside a quoted field ends the record.
inline std::vector<QList<QByteArray>> csvRecords(const QByteArray& text)
{
    enum { RecordStart, FieldStart, InField, InQuoted, QuoteInQuoted } state = RecordStart;
    std::vector<QList<QByteArray>> records;
    QList<QByteArray> record;
    QByteArray field;
    auto endField = [&] {
        record.append(field);
        field.clear();
    };
    auto endRecord = [&] {
        endField();
        records.push_back(record);
        record.clear();
        state = RecordStart;
    };
    for (const char c : text) {
        const bool lineBreak = c == '\r' || c == '\n';
        if (state == RecordStart) {
            if (lineBreak)
                continue;
            state = FieldStart;
        }
        switch (state) {
        case FieldStart:
        case InField:
        case QuoteInQuoted:
            if (lineBreak)
                endRecord();
            else if (c == ',') {
                endField();
                state = FieldStart;
            } else if (c == '"' && state == FieldStart)
                state = InQuoted;
            else if (c == '"' && state == QuoteInQuoted) {
                field.append('"');
                state = InQuoted;
            } else {
                field.append(c);
                state = InField;
            }
            break;
        case InQuoted:
            if (c == '"')
                state = QuoteInQuoted;
            else
                field.append(c);
            break;
        default:
            break;
        }
    }
    if (state != RecordStart)
        endRecord();
    return records;
}

} // namespace quillet::test
