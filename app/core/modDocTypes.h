#pragma once
// The eight document kinds: their names, file-dialog filters, extensions,
// the kind of a window from its tag, the counters that number new windows,
// and the helpers that take a file name apart.
#include <QString>
#include <cstdint>

namespace modUtility {

enum DocType : int32_t {
    dtNone = 0,
    dtReport = 1,
    dtMeasurement = 2,
    dtScanSetup = 3,
    dtFrequencyList = 4,
    dtLimitLine = 5,
    dtTransducerFactor = 6,
    dtTransducerSet = 7,
    dtReportTemplate = 8,
};

// The kind's display name; "" for kinds outside 1 to 8.
QString GetDocTypeName(int32_t kind);
// The kind's file-dialog text as the language file holds it
// ("Name (*.ext)|*.ext"); "" for kinds outside 1 to 8.
QString GetDocTypeFilter(int32_t kind);
// The same, in the form Qt's file dialogs take ("Name (*.ext)").
QString GetDocTypeQtFilter(int32_t kind);
// Converts "Name (*.a)|*.a|Other|*.b;*.c" to "Name (*.a);;Other (*.b *.c)".
QString ToQtFileFilter(const QString& filter);

// The extension without a point; "" for dtNone and unknown kinds.
QString GetDocTypeExtension(int32_t kind);
// "dat", "set", "pkl", "lim", "tdf", "tds" (any case) give 2 to 7; all
// else (reports and templates included) gives dtNone.
DocType GetDocTypeFromExtension(const QString& extension);
// The name a document of `kind` is saved under when the user chose
// `chosen`: kept when it ends in the kind's own extension, else with that
// extension added ("Run 1.2" becomes "Run 1.2.dat", so File > Open finds
// it).  Empty when it ends in another document kind's extension: such a
// file would be refused as that kind; `other` then names the kind.
QString DocumentSaveName(int32_t kind, const QString& chosen, DocType* other = nullptr);
// The kind of a window from the text id in its tag.
DocType GetDocTypeFromFormTag(const QString& tag);

// Counters of new documents per kind (0 to 8).  Throws CorvanaError 9 for a
// kind outside 0 to 8 and 6 when the counter would overflow.
void IncrementDocCounter(int32_t kind);
int32_t GetDocCounter(int32_t kind);
void ResetDocCountersForTests();

// The last element of a path up to its first "."; "" for a path ending in "/".
QString GetFileBaseName(const QString& path);
// The text after the last "." of the whole text; "" without a ".".
QString GetFileExtension(const QString& path);
// The path rebuilt in the spelling stored on disk, element by element: the
// exact name when it exists, else the one entry that matches without regard
// to case.  "." and ".." stay as written; a relative path is taken from the
// current folder.  "" when an element does not exist (or matches more than
// one entry only without regard to case).
QString GetProperPath(const QString& path);

} // namespace modUtility
