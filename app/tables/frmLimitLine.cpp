/*
 * Turns one set of ids into both the editor kind and the table configuration of a limit line, and
 * leaves all behaviour to the shared point-table window.
 */
#include "frmLimitLine.h"

#include <CvFactory.h>
#include <modDocTypes.h>

using namespace tables;

namespace {

LevelTableIds Ids()
{
    LevelTableIds ids;
    ids.docType = modUtility::dtLimitLine;
    ids.captionTextId = 10016;
    ids.saveQuestionTextId = 13515;
    ids.shiftLevel = true;
    ids.formName = QStringLiteral("frmLimitLine");
    ids.gridName = QStringLiteral("gexLimitLine");
    ids.freqCaptionId = 13504;
    ids.valueKey = QStringLiteral("Limit");
    ids.valueCaptionId = 13505;
    ids.dataLabelId = 13513;
    ids.titleLabelName = QStringLiteral("lblLimitLine");
    ids.titleLabelId = 13503;
    ids.unitLabelId = 13512;
    ids.interpolationLabelId = 13511;
    return ids;
}

} // namespace

// Ids() builds a fresh, equal value for each of the two calls, so they share no state.
// NewLimitLine is passed as a function, not called here.
frmLimitLine::frmLimitLine(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, LevelTableKind(Ids()), LevelTableConfig(Ids(), &cvdata::NewLimitLine), mdiChild, formName,
                       parent)
{
}
