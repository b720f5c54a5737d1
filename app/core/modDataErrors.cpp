/*
 * Turns the error items a scan setup has collected into readable text: an error number becomes a
 * text id, the language text of that id is filled in from the item's description, and the results
 * go into one message box.
 */
#include "modDataErrors.h"

#include "CorvanaError.h"
#include "MessageBoxService.h"
#include "modLanguage.h"
#include "modUtilityHelpers.h"

#include <QStringList>

#include <limits>

namespace modUtility {

std::optional<int32_t> DataErrorTextId(int32_t number)
{
    int64_t id = 0;
    if (number > 0) {
        id = int64_t(20000) + number;
        if (id > std::numeric_limits<int32_t>::max())
            throw corvana::CorvanaError(6, QStringLiteral("Overflow"), QStringLiteral("modUtility.GetDataErrorText"));
    } else {
        // Base + 1 gives 18000. No upper check is needed here: the largest result, for number 0,
        // is 2147239503 and fits in 32 bits. The id is zero or less from base - 17999 downwards.
        id = int64_t(17999) + (int64_t(number) - kObjectErrorBase);
    }
    // Numbers below the object error base (system errors) have no text of
    // their own; asking the language layer for them would only complain.
    if (id <= 0)
        return std::nullopt;
    return static_cast<int32_t>(id);
}

QString GetDataErrorText(const cvdata::ICvError& item)
{
    const QString description = item.Description();
    const std::optional<int32_t> id = DataErrorTextId(item.Number());
    if (!id)
        return description;
    QString text = LoadResText(*id, {}, false);
    if (text.isEmpty())
        return description;
    if (description.isEmpty())
        return text;
    // "10,20" turns "%1% to %2%" into "10 to 20". Pieces keep their blanks, each replaces only the
    // first match of its placeholder, and surplus pieces are dropped.
    const QStringList pieces = description.split(QLatin1Char(','));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString placeholder = QLatin1Char('%') + QString::number(i + 1) + QLatin1Char('%');
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0)
            text.replace(at, placeholder.size(), pieces[i]);
    }
    return text;
}

void ShowDataErrors(const QString& text, cvdata::ICvScanSetup& setup)
{
    const cvdata::CvPtr<cvdata::ICvErrors> errors = setup.Errors();
    if (!errors || errors->Count() == 0)
        return;
    // A throw while the texts are built leaves the collection as it was.
    QString message;
    const int32_t n = errors->Count();
    for (int32_t i = 1; i <= n; ++i)
        message += GetDataErrorText(*errors->Item(i)) + QLatin1Char('\n');
    // Emptied before the box, so the same errors are never shown twice.
    errors->Clear();
    if (!message.isEmpty())
        corvana::MsgBox(message, corvana::vbOKOnly | corvana::vbExclamation,
                        ProgramErrorTitle() + QStringLiteral(" - ") + text);
}

} // namespace modUtility
